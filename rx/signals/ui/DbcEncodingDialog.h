#pragma once
// The choice of a DBC file's encoding, asked when its bytes are not UTF-8: GB18030 (chosen at
// first) or Windows-1252, with the file's first lines of non-ASCII text shown as each choice
// reads them, so the user sees which one is right. Opened with open(); its finished() runs the
// import.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;

class DbcEncodingDialog : public QDialog {
    Q_OBJECT
public:
    explicit DbcEncodingDialog(QWidget* parent = nullptr);

    // Prepares the dialog for a file: its name and bytes, GB18030 chosen.
    void SetFile(const QString& name, const QByteArray& bytes);
    QString FileName() const { return name_; }
    const QByteArray& Bytes() const { return bytes_; }
    // "GB18030" or "Windows-1252".
    QString Encoding() const;
    QComboBox* Choice() const { return choice_; }
    QPlainTextEdit* Preview() const { return preview_; }

private:
    void ShowPreview();

    QString name_;
    QByteArray bytes_;
    QLabel* question_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
};
