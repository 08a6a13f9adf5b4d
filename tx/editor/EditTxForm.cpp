/*
 * Implements the transmit page editor dialog: a name and ID strip, a three-column field grid
 * (name, type, byte list), and a strip with Save, Delete-page and Cancel. SetTable loads the
 * dialog from a page and chooses add or edit mode. Save commits any open cell editor and runs
 * CheckTxPage on the dialog's texts. It then stores the page through StorePage, and only after
 * that changes the transmit area by adding the page or renaming and rebuilding it. Delete asks
 * first, deletes the page in the database and then removes it from the area. When the dialog
 * finishes, FormClose may restore a tab and the dialog deletes itself later.
 */
#include "EditTxForm.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "EditMasks.h"
#include "FieldCodec.h"
#include "GridDialogFit.h"
#include "GridView.h"
#include "GroupColumns.h"
#include "MaskedEdit.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TxArea.h"
#include "TxGridModel.h"
#include "TxGridPanel.h"
#include "TxPage.h"

namespace {
const QString kWarning = QStringLiteral("警告");
const QString kGridName = QStringLiteral("cxGridTxConfig1");

// The name and byte-list columns are masked text, and the type column offers the names from
// FieldTypeNames. Component names are the grid name + "TableView1Column" + Name, Type or Item, and
// captions come from TxFieldCaptions in the same order.
std::vector<TxColumnSpec> FieldColumns() {
    QStringList types;
    for (std::string_view name : FieldTypeNames())
        types << QString::fromLatin1(name.data(), qsizetype(name.size()));
    const QStringList& captions = TxFieldCaptions();
    const QString prefix = kGridName + QStringLiteral("TableView1Column");
    std::vector<TxColumnSpec> columns(3);
    const TxColumnKind kinds[3] = {TxColumnKind::Mask, TxColumnKind::Choice, TxColumnKind::Mask};
    const char* suffixes[3] = {"Name", "Type", "Item"};
    for (int c = 0; c < 3; ++c) {
        TxColumnSpec& col = columns[size_t(c)];
        col.componentName = prefix + QLatin1String(suffixes[c]);
        col.caption = captions[c];
        col.kind = kinds[c];
        col.autoWidth = true;
        // Rows are loaded through the Data slots, so stored texts are shown as they are.
        col.field = TxStoredField::Data;
        // Column c reads and writes Data slot c, which SetTable fills as Data[0] to Data[2].
        col.dataIndex = c;
    }
    columns[0].mask = QString::fromLatin1(masks::kName);
    columns[1].choices = types;
    columns[2].mask = QString::fromLatin1(masks::kFieldByteList);
    return columns;
}

// Places the label so its right edge ends at x; for example, a label 50 wide with x = 100 starts
// at 50. The label becomes the buddy of the edit it names.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->adjustSize();
    label->move(x - label->width(), y);
    label->setBuddy(buddy);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}
}  // namespace

TEditTxForm::TEditTxForm(TxArea& area, ConfigDatabase* db, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      area_(area),
      db_(db),
      prompter_(prompter) {
    setObjectName(QStringLiteral("EditTxForm"));
    setWindowTitle(QStringLiteral("增加发送属性"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cxGroupBox1_ = new QGroupBox(this);
    cxGroupBox1_->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1_->setFixedHeight(49);
    cxTextEditName_ = MaskedEdit(cxGroupBox1_, QStringLiteral("cxTextEditName"),
                                 QString::fromLatin1(masks::kName), QStringLiteral("页名称"));
    cxTextEditName_->setGeometry(104, 16, 121, 21);
    cxTextEditID_ = MaskedEdit(cxGroupBox1_, QStringLiteral("cxTextEditID"),
                               QString::fromLatin1(masks::kHexId8), QStringLiteral("ID"));
    cxTextEditID_->setGeometry(296, 16, 121, 21);
    cxlbl3_ = Label(cxGroupBox1_, "cxlbl3", QStringLiteral("页名称："), 100, 19, cxTextEditName_);
    cxlbl1_ = Label(cxGroupBox1_, "cxlbl1", QStringLiteral("ID："), 292, 19, cxTextEditID_);
    layout->addWidget(cxGroupBox1_);

    fields_ = new TxGridModel(FieldColumns(), this);
    fields_->setObjectName(kGridName + QStringLiteral("TableView1"));
    // Deleting a field row asks nothing and touches no database.
    cxGridTxConfig1_ = new TxGridPanel({kGridName, QString(), true}, *fields_, nullptr, this);
    // The Post button is hidden because field rows are stored only by Save. It is found by the
    // navigator's naming rule, gridName + "NavigatorPost".
    if (auto* post = cxGridTxConfig1_->findChild<QToolButton*>(kGridName + QStringLiteral("NavigatorPost")))
        post->hide();
    FieldGridView()->setAccessibleName(QStringLiteral("字段"));
    // The filter lets eventFilter swallow Enter while a cell editor is open.
    FieldGridView()->installEventFilter(this);
    layout->addWidget(cxGridTxConfig1_, 1);
    FitDialogToGrid(*this, *FieldGridView(), QSize(477, 254));

    cxGroupBox2_ = new QGroupBox(this);
    cxGroupBox2_->setObjectName(QStringLiteral("cxGroupBox2"));
    cxGroupBox2_->setFixedHeight(52);
    cxButtonSave_ = Button(cxGroupBox2_, "cxButtonSave", QStringLiteral("确      定"), {56, 14, 129, 25});
    // Save is the default button, so an Enter that reaches the dialog saves. eventFilter and the
    // EnterPressed connection keep Enter inside the grid.
    cxButtonSave_->setDefault(true);
    cxButtonDelete_ = Button(cxGroupBox2_, "cxButtonDelete", QStringLiteral("删除页面"), {216, 14, 75, 25});
    cxButtonCancel_ = Button(cxGroupBox2_, "cxButtonCancel", QStringLiteral("取消"), {324, 14, 75, 25});
    layout->addWidget(cxGroupBox2_);

    setTabOrder(cxTextEditName_, cxTextEditID_);
    setTabOrder(cxTextEditID_, FieldGridView());
    setTabOrder(FieldGridView(), cxButtonSave_);
    setTabOrder(cxButtonSave_, cxButtonDelete_);
    setTabOrder(cxButtonDelete_, cxButtonCancel_);

    connect(cxButtonSave_, &QPushButton::clicked, this, &TEditTxForm::cxButtonSaveClick);
    connect(cxButtonDelete_, &QPushButton::clicked, this, &TEditTxForm::cxButtonDeleteClick);
    connect(cxButtonCancel_, &QPushButton::clicked, this, &TEditTxForm::cxButtonCancelClick);
    // Enter in the field grid (also inside a cell editor) goes on to the next cell.
    connect(FieldGridView(), &GridView::EnterPressed, this, &TEditTxForm::NextCell);
    // finished is emitted on accept, reject and close alike. deleteLater waits for the event loop,
    // so other receivers of finished, such as the opener, still see a live dialog.
    connect(this, &QDialog::finished, this, [this] {
        FormClose();
        deleteLater();
    });
}

TEditTxForm::~TEditTxForm() = default;

GridView* TEditTxForm::FieldGridView() const {
    return cxGridTxConfig1_->View();
}

bool TEditTxForm::eventFilter(QObject* watched, QEvent* event) {
    // An Enter that reaches the grid itself while a cell editor is open is passed on by the view;
    // it must stop here, or the dialog's default button would save.
    if (watched == FieldGridView() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            FieldGridView()->indexWidget(FieldGridView()->currentIndex())) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Moves to the cell on the right, wrapping to column 0 of the next row. With 3 columns, (0,2) goes
// to (1,0), while the last cell of the last row stays put because no row is appended.
void TEditTxForm::NextCell() {
    GridView* view = FieldGridView();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return;
    int row = current.row();
    int column = current.column() + 1;
    if (column >= fields_->columnCount()) {
        column = 0;
        ++row;
    }
    if (row >= fields_->RowCount()) return;
    view->setCurrentIndex(fields_->index(row, column));
}

void TEditTxForm::SetTable(TxPage* page) {
    TxGridModel* model = page ? page->Model() : nullptr;
    // A page without a model counts as no page.
    page_ = model ? page : nullptr;
    // The grid and both edits are cleared before a mode is chosen, so nothing of a previously
    // loaded page remains, even when page is null.
    fields_->LoadRows({});
    cxTextEditName_->clear();
    cxTextEditID_->clear();
    if (!page_) return;
    // Columns past the first 6 are the fields; for example, 9 columns give n = 3.
    const int n = model->columnCount() - 6;
    QTabWidget* pages = area_.PageControl();
    const QString caption = pages->tabText(pages->indexOf(page_));
    // Add mode needs both no field columns and a blank caption. Any other page is edited with the
    // name edit disabled.
    if (n <= 0 && caption.trimmed().isEmpty()) {
        cxTextEditName_->setEnabled(true);
        addMode_ = true;
        cxButtonDelete_->hide();
        return;
    }
    addMode_ = false;
    cxTextEditName_->setEnabled(false);
    cxButtonDelete_->show();
    cxTextEditName_->setText(caption);
    cxTextEditID_->setText(PageMsgId(*model));
    std::vector<StoredTxRecord> rows;
    for (int i = 0; i < n; ++i) {
        const TxColumnSpec& col = model->Columns()[size_t(GroupColumn::kFirstField + i)];
        StoredTxRecord row;
        row.Data[0] = col.caption;
        // A field column without a data group shows empty type and byte-list cells, which
        // CheckTxPage reports as empty on save.
        row.Data[1] = col.dataGroup ? col.dataGroup->DataType : QString();
        row.Data[2] = col.dataGroup ? QString::fromStdString(ListToStr(col.dataGroup->Positions)) : QString();
        rows.push_back(row);
    }
    fields_->LoadRows(rows);
}

// Cells are read in column order: 0 name, 1 type, 2 byte list.
std::vector<TxFieldRow> TEditTxForm::FieldRows() const {
    std::vector<TxFieldRow> rows;
    for (int r = 0; r < fields_->RowCount(); ++r)
        rows.push_back({fields_->CellText(r, 0), fields_->CellText(r, 1), fields_->CellText(r, 2)});
    return rows;
}

void TEditTxForm::ShowFailure(const TxPageCheckFailure& failure) {
    prompter_.Message(kWarning, failure.message, Prompter::Icon::Information);
    // A Name failure focuses the name edit. A Cell failure goes to the grid's FocusCell; for
    // example, nine fields give row 8, column 0.
    if (failure.focus == TxPageCheckFailure::Focus::Name) {
        cxTextEditName_->setFocus(Qt::OtherFocusReason);
    } else {
        FieldGridView()->FocusCell(failure.row, failure.column);
    }
}

// True only when the page's grid has as many fields as the new list and each field column matches
// in caption, data type and position-list text, in order. A column without a data group counts as
// changed.
bool TEditTxForm::FieldsUnchanged(const std::vector<TxDataGroupTexts>& fields) const {
    const TxGridModel* grid = page_->Model();
    if (!grid || FieldCount(*grid) != int(fields.size())) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TxColumnSpec& col = grid->Columns()[size_t(GroupColumn::kFirstField) + i];
        if (!col.dataGroup || col.caption != fields[i].DataGroupName ||
            col.dataGroup->DataType != fields[i].DataGroupType ||
            QString::fromStdString(ListToStr(col.dataGroup->Positions)) != fields[i].DataGroupItem)
            return false;
    }
    return true;
}

// The database work runs inside ReportFailure under the given failure title, and its result
// decides whether Save changes the window. pageId and keepRows are set only inside the lambda, so
// the caller starts them at -1 and false.
bool TEditTxForm::StorePage(const std::vector<TxDataGroupTexts>& fields, int64_t& pageId, bool& keepRows) {
    const QString name = cxTextEditName_->text();
    const QString msgId = cxTextEditID_->text();
    return ReportFailure(prompter_, QStringLiteral("保存发送页失败"), [&] {
        // A null database is thrown as a DatabaseError, so it is reported like a failed statement.
        if (!db_) throw DatabaseError(QStringLiteral("保存发送页失败：配置数据库没有打开"), QString());
        ConfigQuery q(*db_);
        if (addMode_) {
            // In add mode the insert returns the new page's ID.
            pageId = InsertTxPage(*db_, q, name, msgId, fields);
            return;
        }
        pageId = page_->PageId();
        // Unchanged fields update only the name and ID, so the stored rows remain. Changed fields
        // replace the page's field definitions.
        keepRows = FieldsUnchanged(fields);
        if (keepRows) {
            UpdateTxPage(q, int32_t(pageId), name, msgId);
        } else {
            ReplaceTxPageFields(*db_, q, int32_t(pageId), name, msgId, fields);
        }
    });
}

void TEditTxForm::cxButtonSaveClick() {
    // With no page loaded there is nothing to store, so the dialog just closes.
    if (!page_) {
        close();
        return;
    }
    // The open cell editor is committed first, so the check and the store see its text.
    FieldGridView()->CommitOpenEditor();
    QTabWidget* pages = area_.PageControl();
    QStringList otherCaptions;
    // Stops before the last tab, the new-page tab, and includes hidden tabs. For example, tabs A,
    // B and the new-page tab give A and B.
    for (int i = 0; i + 1 < pages->count(); ++i)
        otherCaptions << pages->tabText(i);
    const std::vector<TxFieldRow> rows = FieldRows();
    if (const auto failure = CheckTxPage(cxTextEditName_->text(), addMode_, otherCaptions, rows)) {
        ShowFailure(*failure);
        return;
    }
    std::vector<TxDataGroupTexts> fields;
    for (const TxFieldRow& row : rows)
        fields.push_back({row.type, row.name, row.list});
    // The database work is finished (or rolled back) before the window changes.
    int64_t pageId = -1;
    bool keepRows = false;
    if (!StorePage(fields, pageId, keepRows)) return;
    const QString name = cxTextEditName_->text();
    const QString msgId = cxTextEditID_->text();
    if (addMode_) {
        // The new page takes the ID from the insert. Clearing addMode_ before accept keeps
        // FormClose from switching back, and the area's page-change handler runs for the new tab.
        TxPage& page = area_.AddTxPage(int32_t(pageId), name, msgId, fields);
        addMode_ = false;
        area_.cxPageControl1Change(pages->indexOf(&page));
    } else {
        const int tab = pages->indexOf(page_);
        // The object name follows the "Tx" + name rule that TxPageNameUsable checks.
        page_->setObjectName(QStringLiteral("Tx") + name);
        pages->setTabText(tab, name);
        // Unchanged fields: the rows stay stored and are read back into the rebuilt grid.
        area_.RebuildTxPage(*page_, msgId, fields);
    }
    accept();
}

void TEditTxForm::cxButtonDeleteClick() {
    // Nothing to delete in add mode or without a page.
    if (!page_ || addMode_) return;
    if (!prompter_.Question(kWarning, QStringLiteral("确定删除该页面？"), Prompter::Icon::Information))
        return;
    const int32_t pageId = page_->PageId();
    const bool deleted = ReportFailure(prompter_, QStringLiteral("删除发送页失败"), [&] {
        if (!db_) throw DatabaseError(QStringLiteral("删除发送页失败：配置数据库没有打开"), QString());
        ConfigQuery q(*db_);
        DeleteTxPage(*db_, q, pageId);
    });
    // When the database delete fails, the page stays in the area and the dialog stays open.
    if (!deleted) return;
    area_.RemoveTxPage(*page_);
    addMode_ = false;
    accept();
}

void TEditTxForm::cxButtonCancelClick() {
    reject();
}

// Acts only in add mode. The active tab goes back to LastTxPageIndex when that index is in range
// and visible, otherwise to tab 0. A successful add has cleared addMode_, so the new page stays
// active.
void TEditTxForm::FormClose() {
    if (!addMode_) return;
    QTabWidget* pages = area_.PageControl();
    const int last = area_.LastTxPageIndex();
    pages->setCurrentIndex(last >= 0 && last < pages->count() && pages->isTabVisible(last) ? last : 0);
}
