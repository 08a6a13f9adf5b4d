#pragma once
// The transmit page editor: the dialog in which the user adds a data-group page (opened on the
// new-page tab), changes the identifier and fields of an existing one, or deletes it.
// Saving checks what the dialog holds (TxPageCheck), stores the page in one transaction and only
// then rebuilds the page in the transmit area; a failed statement leaves file and window as they
// were. The dialog is opened with open() and deletes itself when it closes.
//
// Threads: user-interface thread only.

#include <QDialog>
#include <QPointer>
#include <vector>

#include "TxPageCheck.h"
#include "TxStore.h"

class ConfigDatabase;
class Prompter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TxArea;
class TxGridModel;
class TxGridPanel;
class GridView;
class TxPage;

class TEditTxForm : public QDialog {
    Q_OBJECT
public:
    TEditTxForm(TxArea& area, ConfigDatabase* db, Prompter& prompter, QWidget* parent = nullptr);
    ~TEditTxForm() override;

    // Loads the dialog from a page of the transmit area: add mode on the new-page tab (no field
    // columns and a blank caption), edit mode on a data-group page.
    void SetTable(TxPage* page);
    bool AddMode() const { return addMode_; }
    TxPage* Page() const { return page_; }

    void cxButtonSaveClick();
    void cxButtonDeleteClick();
    void cxButtonCancelClick();

    // The field grid's rows as their cells show them.
    std::vector<TxFieldRow> FieldRows() const;
    TxGridModel* FieldGrid() const { return fields_; }
    GridView* FieldGridView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After closing: a dialog left in add mode brings back the tab that was active before.
    void FormClose();
    bool StorePage(const std::vector<TxDataGroupTexts>& fields, int64_t& pageId, bool& keepRows);
    bool FieldsUnchanged(const std::vector<TxDataGroupTexts>& fields) const;
    void NextCell();
    void ShowFailure(const TxPageCheckFailure& failure);

    TxArea& area_;
    ConfigDatabase* db_;
    Prompter& prompter_;
    QPointer<TxPage> page_;
    bool addMode_ = true;

    QGroupBox* cxGroupBox1_;
    QLabel* cxlbl3_;
    QLabel* cxlbl1_;
    QLineEdit* cxTextEditName_;
    QLineEdit* cxTextEditID_;
    TxGridModel* fields_;
    TxGridPanel* cxGridTxConfig1_;
    QGroupBox* cxGroupBox2_;
    QPushButton* cxButtonSave_;
    QPushButton* cxButtonDelete_;
    QPushButton* cxButtonCancel_;
};
