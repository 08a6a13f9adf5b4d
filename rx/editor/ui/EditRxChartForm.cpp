/*
 * A dialog that edits one receive page: its name and its width and height division counts, plus a
 * grid of its charts (type, axis names, position, size) with hidden record and action columns.
 * SetPage selects the tab by index. A tab with page info and a non-blank caption is edited in
 * place, with the name locked and "删除页面" shown; any other case puts the dialog in new-page mode.
 * Row actions work as 0 loaded, 1 new and 2 changed, set by the NewRow hook and by itemChanged
 * after an edit start. Save checks the page with CheckChartPage, then writes the page and its new
 * and changed charts in one transaction. Only after the commit does it update the tab through
 * RxChartPages. Deleting a chart row or the page goes to the database at once.
 */
#include "EditRxChartForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigTransaction.h"
#include "EditMasks.h"
#include "EditorGrid.h"
#include "GridCellDelegate.h"
#include "GridDialogFit.h"
#include "GridNavigator.h"
#include "GridView.h"
#include "MaskedEdit.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxPageInfo.h"
#include "RxStore.h"

using namespace chart_page_editor;

namespace {
// The cells: a fixed drop-down of the two kinds, masked edits for the rest.
GridCell CellOf(const QModelIndex& index) {
    // The type column is a fixed drop-down of "Y-T" and "X-Y". Columns from ColRecord on get a
    // default cell description.
    if (index.column() == ColType)
        return {GridCell::Kind::Choice, {}, {QStringLiteral("Y-T"), QStringLiteral("X-Y")}, true};
    if (index.column() >= ColRecord) return {};
    return {GridCell::Kind::Mask, ColumnMask(index.column()), {}};
}
}  // namespace

TEditRxChartForm::TEditRxChartForm(ConfigDatabase& db, Prompter& prompter, RxChartPages& pages,
                                   QWidget* parent)
    : QDialog(parent),
      db_(db),
      prompter_(prompter),
      pages_(pages),
      query_(std::make_unique<ConfigQuery>(db)) {
    setObjectName(QStringLiteral("EditRxChartForm"));
    setWindowTitle(QStringLiteral("增加接收Chart"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);

    top_ = new QGroupBox(this);
    top_->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* fields = new QHBoxLayout(top_);
    // The page name uses the name mask; both division counts use the count mask.
    name_ = MaskedEdit(top_, QStringLiteral("cxTextEditName"), QString::fromLatin1(masks::kName),
                       QStringLiteral("页名称"));
    width_ = MaskedEdit(top_, QStringLiteral("cxMaskEditWidth"), QString::fromLatin1(masks::kCount),
                        QStringLiteral("宽度份数"));
    height_ = MaskedEdit(top_, QStringLiteral("cxMaskEditHeight"), QString::fromLatin1(masks::kCount),
                         QStringLiteral("高度份数"));
    const std::pair<const char*, QLineEdit*> labelled[] = {
        {"页名称：", name_}, {"宽度份数：", width_}, {"高度份数：", height_}};
    for (const auto& [text, edit] : labelled) {
        // The label text is UTF-8 in the source, hence fromUtf8. The buddy links each label to its
        // edit.
        auto* label = new QLabel(QString::fromUtf8(text), top_);
        label->setBuddy(edit);
        fields->addWidget(label);
        fields->addWidget(edit);
    }
    layout->addWidget(top_);

    cells_ = new QStandardItemModel(0, ColumnCount, this);
    QStringList captions;
    for (const QString& c : Captions())
        captions << c;
    cells_->setHorizontalHeaderLabels(captions);
    grid_ = EditorGrid(cells_, this);
    grid_->setObjectName(QStringLiteral("cxGridRxConfigTableView1"));
    grid_->setAccessibleName(QStringLiteral("图表"));
    // The record and action columns hold bookkeeping only.
    grid_->setColumnHidden(ColRecord, true);
    grid_->setColumnHidden(ColAction, true);
    auto* delegate = new GridCellDelegate(CellOf, EditorCellOptions(), grid_);
    connect(delegate, &GridCellDelegate::EditingStarted, this,
            &TEditRxChartForm::cxGridRxConfigTableView1Editing);
    grid_->setItemDelegate(delegate);
    layout->addWidget(grid_, 1);
    FitDialogToGrid(*this, *grid_, QSize(552, 351));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new GridNavigator(grid_, QStringLiteral("cxGridRxConfigNavigator"), false, this));
    buttons->addStretch(1);
    save_ = new QPushButton(QStringLiteral("确      定"), this);
    save_->setObjectName(QStringLiteral("cxButtonSave"));
    save_->setDefault(true);
    delete_ = new QPushButton(QStringLiteral("删除页面"), this);
    delete_->setObjectName(QStringLiteral("cxButtonDelete"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cxButtonCancel"));
    buttons->addWidget(save_);
    buttons->addWidget(delete_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonSaveClick);
    connect(delete_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonDeleteClick);
    connect(cancel_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonCancelClick);
    grid_->NewRow = [this](int row) { cxGridRxConfigTableView1DataControllerNewRecord(row); };
    grid_->BeforeDelete = [this](int row) { return cxGridRxConfigTableView1DataControllerBeforeDelete(row); };
    // As in the series dialog, only visible columns below ColRecord mark a row, and nothing is
    // marked while loading_ is set.
    connect(cells_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!loading_ && item->column() < ColRecord)
            cxGridRxConfigTableView1DataControllerRecordChanged(item->row());
    });
}

TEditRxChartForm::~TEditRxChartForm() = default;

RxChartPage* TEditRxChartForm::EditedTab() const {
    // A negative tabIndex_ means no tab; otherwise RxChartPages resolves the index.
    return tabIndex_ < 0 ? nullptr : pages_.Page(tabIndex_);
}

void TEditRxChartForm::SetPage(int tabIndex) {
    tabIndex_ = tabIndex;
    RxChartPage* tab = EditedTab();
    QTabWidget* control = pages_.PageControl();
    // For an index with no tab, QTabWidget::tabText returns an empty string, which leads to
    // new-page mode below.
    const QString caption = control->tabText(tabIndex);
    loading_ = true;
    // Old rows are cleared first, so new-page mode always starts with an empty grid.
    cells_->setRowCount(0);
    if (tab && tab->Info && !caption.trimmed().isEmpty()) {
        name_->setText(caption);
        name_->setEnabled(false);
        newPageMode_ = false;
        delete_->setVisible(true);
        width_->setText(QString::number(tab->Info->ChartWidthDivNum));
        height_->setText(QString::number(tab->Info->ChartHeightDivNum));
        cellEdited_ = false;
        const auto& charts = tab->Info->Charts;
        cells_->setRowCount(int(charts.size()));
        for (int r = 0; r < int(charts.size()); ++r) {
            TRxChartInfo& c = *charts[size_t(r)];
            auto set = [&](int col, const QString& text) {
                cells_->setItem(r, col, new QStandardItem(text));
            };
            set(ColType, c.IsXY ? QStringLiteral("X-Y") : QStringLiteral("Y-T"));
            set(ColLeftAxis, c.Chart ? c.Chart->yAxis->label() : QString());
            set(ColBottomAxis, c.Chart ? c.Chart->xAxis->label() : QString());
            set(ColX, QString::number(c.Left));
            set(ColY, QString::number(c.Top));
            set(ColWidth, QString::number(c.Width));
            set(ColHeight, QString::number(c.Height));
            auto* record = new QStandardItem;
            // The record column keeps the address of the page's TRxChartInfo, which RecordOf casts
            // back.
            record->setData(QVariant::fromValue(quintptr(&c)), kRecordRole);
            cells_->setItem(r, ColRecord, record);
            set(ColAction, QStringLiteral("0"));
        }
    } else {
        name_->clear();
        name_->setEnabled(true);
        width_->clear();
        height_->clear();
        newPageMode_ = true;
        delete_->setVisible(false);
    }
    loading_ = false;
    // The flag is armed at the end, so the first change to a loaded row marks it as changed even
    // without a fresh edit start.
    cellEdited_ = true;
}

TRxChartInfo* TEditRxChartForm::RecordOf(int row) const {
    const QStandardItem* item = cells_->item(row, ColRecord);
    return item ? reinterpret_cast<TRxChartInfo*>(item->data(kRecordRole).value<quintptr>()) : nullptr;
}

QString TEditRxChartForm::CellText(int row, int column) const {
    const QStandardItem* item = cells_->item(row, column);
    return item ? item->text() : QString();
}

int TEditRxChartForm::RowAction(int row) const {
    return CellText(row, ColAction).toInt();
}

void TEditRxChartForm::SetRowAction(int row, int action) {
    const bool was = loading_;
    loading_ = true;
    cells_->setItem(row, ColAction, new QStandardItem(QString::number(action)));
    loading_ = was;
}

void TEditRxChartForm::cxGridRxConfigTableView1Editing() {
    cellEdited_ = true;
}

void TEditRxChartForm::cxGridRxConfigTableView1DataControllerNewRecord(int row) {
    loading_ = true;
    // A new row gets only an empty record item and action 1. Its other cells start empty, with no
    // defaults.
    cells_->setItem(row, ColRecord, new QStandardItem);
    loading_ = false;
    SetRowAction(row, 1);
    cellEdited_ = false;
}

void TEditRxChartForm::cxGridRxConfigTableView1DataControllerRecordChanged(int row) {
    // Same rule as the series dialog: a new row stays 1, and a loaded row becomes 2 once per armed
    // edit.
    if (RowAction(row) != 1 && cellEdited_) {
        cellEdited_ = false;
        SetRowAction(row, 2);
    }
}

bool TEditRxChartForm::cxGridRxConfigTableView1DataControllerBeforeDelete(int row) {
    TRxChartInfo* record = RecordOf(row);
    RxChartPage* tab = EditedTab();
    // With no record, or no edited tab with page info, the row leaves the grid without a database
    // call.
    if (!record || !tab || !tab->Info) return true;
    // The chart is deleted from the database at once. A reported failure keeps the row, and a
    // success removes the chart from the tab.
    if (!ReportFailure(prompter_, QStringLiteral("删除图表失败"),
                       [&] { DeleteRxChart(db_, *query_, record->ID); }))
        return false;
    pages_.RemoveChart(tabIndex_, record);
    return true;
}

void TEditRxChartForm::cxButtonSaveClick() {
    grid_->CommitOpenEditor();
    RxChartPage* tab = EditedTab();
    // Without an edited tab that has page info, nothing is stored and the dialog just accepts.
    if (!tab || !tab->Info) {
        accept();
        return;
    }
    QTabWidget* control = pages_.PageControl();
    PageInput in;
    in.name = name_->text();
    in.newPageMode = newPageMode_;
    in.width = width_->text();
    in.height = height_->text();
    const QString rxName = QStringLiteral("Rx") + in.name;
    // The name counts as taken when any other tab from index 1 on has the object name "Rx" plus
    // the entered name.
    for (int i = 1; i < control->count(); ++i) {
        if (i == tabIndex_) continue;
        if (control->widget(i)->objectName() == rxName) in.nameTaken = true;
    }
    // The caption counts as taken when any visible tab other than this one, before the last tab,
    // shows the same text.
    for (int i = 0; i < control->count() - 1; ++i)
        if (control->isTabVisible(i) && i != tabIndex_ && control->tabText(i) == in.name)
            in.captionTaken = true;
    // Each row snapshot covers columns 0 up to, but not including, ColRecord.
    for (int r = 0; r < cells_->rowCount(); ++r) {
        std::array<QString, ColRecord> row;
        for (int c = 0; c < ColRecord; ++c)
            row[size_t(c)] = CellText(r, c);
        in.rows.push_back(row);
    }
    if (const auto failure = CheckChartPage(in)) {
        prompter_.Message(QStringLiteral("警告"), failure->message, Prompter::Icon::Information);
        switch (failure->focus) {
            case Focus::Name:
                name_->setFocus();
                break;
            case Focus::Width:
                width_->setFocus();
                break;
            case Focus::Height:
                height_->setFocus();
                break;
            case Focus::Grid:
                grid_->FocusCell(failure->row, failure->column);
                break;
            case Focus::None:
                break;
        }
        return;
    }
    if (Save()) accept();
}

bool TEditRxChartForm::Save() {
    // Requires EditedTab() and its Info to be non-null, which cxButtonSaveClick checks before the
    // checks run.
    const TRxPageInfo& page = *EditedTab()->Info;
    const int n = cells_->rowCount();
    const QString name = name_->text();
    RxPageRow pageRow{width_->text(), height_->text(), name, n};
    std::vector<RxChartRow> rows(static_cast<size_t>(n));
    std::vector<int64_t> newIds(size_t(n), 0);
    // In new-page mode pageId is replaced by the inserted page's id, so the chart inserts below
    // refer to the new page.
    int64_t pageId = page.ID;
    for (int r = 0; r < n; ++r)
        rows[size_t(r)] = RxChartRow{
            CellText(r, ColType), CellText(r, ColBottomAxis), CellText(r, ColLeftAxis), CellText(r, ColX),
            CellText(r, ColY),    CellText(r, ColWidth),      CellText(r, ColHeight)};
    const bool stored = ReportFailure(prompter_, QStringLiteral("保存接收页失败"), [&] {
        ConfigTransaction transaction(db_);
        if (newPageMode_)
            pageId = InsertRxPage(*query_, pageRow);
        else
            UpdateRxPage(*query_, page.ID, pageRow);
        for (int r = 0; r < n; ++r) {
            const int action = RowAction(r);
            if (action == 1) {
                newIds[size_t(r)] = InsertRxChart(*query_, pageId, rows[size_t(r)]);
            } else if (action == 2) {
                // A changed row without a record is skipped; loaded rows with action 0 are not
                // written.
                if (TRxChartInfo* record = RecordOf(r)) UpdateRxChart(*query_, record->ID, rows[size_t(r)]);
            }
        }
        transaction.Commit();
    });
    if (!stored) return false;

    // Committed: the tab, its charts and the menu follow.
    RxChartPages::PageEdit edit;
    edit.id = int32_t(pageId);
    edit.name = name;
    // A division count below 1 becomes 1.
    edit.across = std::max(1, CellNumber(width_->text()));
    edit.down = std::max(1, CellNumber(height_->text()));
    for (int r = 0; r < n; ++r) {
        const RxChartRow& row = rows[size_t(r)];
        // Every row goes to ApplyPage, including unchanged ones, with its action, its record (null
        // for new rows) and its new id narrowed to int32_t.
        edit.charts.push_back({RowAction(r), RecordOf(r), int32_t(newIds[size_t(r)]),
                               row.ChartType == QStringLiteral("X-Y"), row.LeftAxisName, row.BottomAxisName,
                               CellNumber(row.Left), CellNumber(row.Top), CellNumber(row.Width),
                               CellNumber(row.Height)});
    }
    pages_.ApplyPage(tabIndex_, edit, newPageMode_);
    // Once stored, the page exists, so a later save from the same dialog updates instead of
    // inserting.
    newPageMode_ = false;
    return true;
}

void TEditRxChartForm::cxButtonDeleteClick() {
    RxChartPage* tab = EditedTab();
    // Deleting needs an edited tab with page info, and the user must confirm the question.
    if (!tab || !tab->Info) return;
    if (!prompter_.Question(QStringLiteral("警告"), QStringLiteral("确定删除该页面？"),
                            Prompter::Icon::Information))
        return;
    const int32_t pageId = tab->Info->ID;
    // The page is deleted in the database first. When ReportFailure reports a failure, the tab is
    // kept and the dialog stays open.
    if (!ReportFailure(prompter_, QStringLiteral("删除接收页失败"),
                       [&] { DeleteRxPage(db_, *query_, pageId); }))
        return;
    newPageMode_ = false;
    // Only after the database delete does the tab go, and the dialog closes as accepted.
    pages_.DeletePage(tabIndex_);
    accept();
}

void TEditRxChartForm::cxButtonCancelClick() {
    reject();
}
