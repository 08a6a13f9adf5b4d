#pragma once
// "管理DBC…": the DBC files of the workspace with their counts, encoding, import time and
// whether they are in use; the selected one removed ("删除") or put out of or back in use
// ("停用" / "启用"). The dialog only shows and asks: DbcCommands stores each change and shows the
// list again. Opened with open().
//
// Threads: user-interface thread only.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QPushButton;
class QTableWidget;

class DbcManageDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { kName, kMessages, kSignals, kEncoding, kImported, kInUse, kColumns };

    struct Row {
        int64_t Id = 0;
        QString Name;
        int Messages = 0;
        int Signals = 0;
        QString Encoding;
        QDateTime Imported;
        bool InUse = true;
    };

    explicit DbcManageDialog(QWidget* parent = nullptr);

    // The list again; the row of the same file stays selected.
    void SetRows(const std::vector<Row>& rows);
    QTableWidget* Table() const { return table_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* UseButton() const { return use_; }
    // Reads the selected file with the other encoding (GB18030 or Windows-1252); disabled for a
    // UTF-8 file, which reads the same whatever is chosen.
    QPushButton* EncodingButton() const { return encoding_; }
    // The selected file's row id, 0 when none is selected.
    int64_t SelectedId() const;

signals:
    void RemoveRequested(int64_t id, const QString& name);
    void InUseRequested(int64_t id, bool inUse);
    void EncodingRequested(int64_t id, const QString& encoding);

private:
    void FollowSelection();

    QTableWidget* table_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* encoding_ = nullptr;
    std::vector<Row> rows_;
};
