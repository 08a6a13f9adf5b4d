/*
 * A dialog that edits one chart's series: two axis-title fields above a grid backed by a
 * QStandardItemModel, with one row per series plus hidden record and action columns. LoadChart
 * fills the model with loading_ set, and each row's action cell then tracks its state: 0 loaded, 1
 * new (set by the NewRow hook), 2 changed (set from itemChanged, but only after the delegate
 * reported an edit start). "确定" commits the open editor, stores the axis titles, checks the cell
 * texts with CheckSeriesForm, then Save writes the series count, inserts and updates in one
 * transaction. Only after the commit does it apply the same edits to the chart through
 * RxChartPages. A row with a stored record is deleted from the database at once, through
 * BeforeDelete.
 */
#include "EditChartSeriesForm.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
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
#include "SeriesStore.h"

using namespace series_editor;

namespace {
// Both axis titles use the same name mask at a fixed width of 121.
QLineEdit* AxisEdit(QWidget* parent, const QString& name, const QString& accessible) {
    QLineEdit* edit = MaskedEdit(parent, name, QString::fromLatin1(masks::kName), accessible);
    edit->setFixedWidth(121);
    return edit;
}

// The cells: masked edits, the type and format drop-downs and the colour drop-down.
GridCell CellOf(const QModelIndex& index) {
    // Picks each column's editor. The hidden record and action columns get a default-constructed
    // cell description.
    switch (index.column()) {
        case ColXDataType:
        case ColYDataType:
            return {GridCell::Kind::Choice, {}, DataTypes()};
        case ColXFormat:
        case ColYFormat:
            return {GridCell::Kind::Choice, {}, FrameFormats()};
        case ColColor:
            return {GridCell::Kind::Color, {}, {}};
        case ColSeriesInfo:
        case ColAction:
            return {};
        default:
            return {GridCell::Kind::Mask, ColumnMask(index.column()), {}};
    }
}
}  // namespace

TEditChartSeriesForm::TEditChartSeriesForm(ConfigDatabase& db, Prompter& prompter, RxChartPages& pages,
                                           QWidget* parent)
    : QDialog(parent),
      db_(db),
      prompter_(prompter),
      pages_(pages),
      query_(std::make_unique<ConfigQuery>(db)) {
    setObjectName(QStringLiteral("EditChartSeriesForm"));
    setWindowTitle(QStringLiteral("修改曲线属性"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QGroupBox(this);
    top->setObjectName(QStringLiteral("cxGroupBox2"));
    top->setFixedHeight(41);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addStretch(1);
    auto* label1 = new QLabel(QStringLiteral("横坐标："), top);
    label1->setObjectName(QStringLiteral("cxLabel1"));
    bottomAxis_ = AxisEdit(top, QStringLiteral("cxTextEditBottomAxis"), QStringLiteral("横坐标"));
    label1->setBuddy(bottomAxis_);
    auto* label2 = new QLabel(QStringLiteral("纵坐标："), top);
    label2->setObjectName(QStringLiteral("cxLabel2"));
    leftAxis_ = AxisEdit(top, QStringLiteral("cxTextEditLeftAxis"), QStringLiteral("纵坐标"));
    label2->setBuddy(leftAxis_);
    topLayout->addWidget(label1);
    topLayout->addWidget(bottomAxis_);
    topLayout->addSpacing(40);
    topLayout->addWidget(label2);
    topLayout->addWidget(leftAxis_);
    topLayout->addStretch(1);
    layout->addWidget(top);

    // The model starts with ColumnCount columns and no rows; LoadChart sets the row count.
    cells_ = new QStandardItemModel(0, ColumnCount, this);
    QStringList captions;
    for (const QString& c : Captions())
        captions << c;
    cells_->setHorizontalHeaderLabels(captions);
    grid_ = EditorGrid(cells_, this);
    grid_->setAccessibleName(QStringLiteral("曲线"));
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    auto* delegate = new GridCellDelegate(CellOf, EditorCellOptions(), grid_);
    connect(delegate, &GridCellDelegate::EditingStarted, this,
            &TEditChartSeriesForm::cxGrid1TableView1Editing);
    grid_->setItemDelegate(delegate);
    static const std::array<const char*, ColumnCount> names = {
        "cxGrid1TableView1ColumnName",       "cxGrid1TableView1ColumnXID",
        "cxGrid1TableView1ColumnXItems",     "cxGrid1TableView1ColumnXDataType",
        "cxGrid1TableView1ColumnXFormat",    "cxGrid1TableView1ColumnYID",
        "cxGrid1TableView1ColumnYItems",     "cxGrid1TableView1ColumnYDataType",
        "cxGrid1TableView1ColumnYFormat",    "cxGrid1TableView1ColumnK",
        "cxGrid1TableView1ColumnB",          "cxGrid1TableView1ColumnColor",
        "cxGrid1TableView1ColumnSeriesInfo", "cxGrid1TableView1ColumnAction"};
    // Each header item keeps its column's name under Qt::UserRole, taken from the names array in
    // column order.
    for (int c = 0; c < ColumnCount; ++c)
        cells_->horizontalHeaderItem(c)->setData(QString::fromLatin1(names[size_t(c)]), Qt::UserRole);
    grid_->setColumnWidth(ColXID, 80);
    grid_->setColumnWidth(ColXItems, 93);
    grid_->setColumnWidth(ColYID, 82);
    grid_->setColumnWidth(ColYItems, 87);
    grid_->setColumnWidth(ColColor, 80);
    // The record and action columns carry bookkeeping only and are never shown.
    grid_->setColumnHidden(ColSeriesInfo, true);
    grid_->setColumnHidden(ColAction, true);
    layout->addWidget(grid_, 1);
    FitDialogToGrid(*this, *grid_, QSize(746, 282));

    auto* bottom = new QGroupBox(this);
    bottom->setObjectName(QStringLiteral("cxGroupBox1"));
    bottom->setFixedHeight(44);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(new GridNavigator(grid_, QStringLiteral("cxGrid1Navigator"), false, bottom));
    bottomLayout->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), bottom);
    ok_->setObjectName(QStringLiteral("cxButtonOK"));
    ok_->setFixedSize(116, 25);
    // OK is the default button; the grid's own Enter handling keeps Enter inside the grid.
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), bottom);
    cancel_->setObjectName(QStringLiteral("cxButtonCancle"));
    cancel_->setFixedSize(72, 25);
    bottomLayout->addWidget(ok_);
    bottomLayout->addSpacing(41);
    bottomLayout->addWidget(cancel_);
    bottomLayout->addStretch(2);
    layout->addWidget(bottom);

    connect(ok_, &QPushButton::clicked, this, &TEditChartSeriesForm::cxButtonOKClick);
    connect(cancel_, &QPushButton::clicked, this, &TEditChartSeriesForm::cxButtonCancleClick);
    grid_->NewRow = [this](int row) { cxGrid1TableView1DataControllerNewRecord(row); };
    grid_->BeforeDelete = [this](int row) { return cxGrid1TableView1DataControllerBeforeDelete(row); };
    // Only user-visible columns below ColSeriesInfo mark a row, and nothing is marked while
    // loading_ is set. Writes to the record and action columns therefore never feed back into
    // RecordChanged.
    connect(cells_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!loading_ && item->column() < ColSeriesInfo)
            cxGrid1TableView1DataControllerRecordChanged(item->row());
    });
}

TEditChartSeriesForm::~TEditChartSeriesForm() = default;

void TEditChartSeriesForm::LoadChart(RxChart* chart) {
    // A null chart leaves the dialog and editedChart_ as they were.
    if (!chart) return;
    editedChart_ = chart;
    const ChartCore& core = chart->Core();
    const int n = int(core.SeriesCount());
    leftAxis_->setText(chart->yAxis->label());
    bottomAxis_->setText(chart->xAxis->label());
    cellEdited_ = false;
    // While loading_ is set, any itemChanged raised by filling the cells does not mark rows as
    // changed.
    loading_ = true;
    cells_->setRowCount(n);
    const bool xy = core.IsXY();
    // The X columns are shown only for X-Y charts. For Y-T charts their cells are never set, so
    // CellText reads them as empty.
    for (int c = ColXID; c <= ColXFormat; ++c)
        grid_->setColumnHidden(c, !xy);
    for (int i = 0; i < n; ++i) {
        const ChartSeries& s = core.Series(size_t(i));
        const TSeriesInfo& r = s.Base();
        auto set = [&](int c, const QString& text) { cells_->setItem(i, c, new QStandardItem(text)); };
        set(ColName, s.Name());
        if (xy) {
            set(ColXID, s.arrow->XID);
            set(ColXItems, s.arrow->XItems ? QString::fromStdString(ListToStr(*s.arrow->XItems)) : QString());
            set(ColXDataType, s.arrow->XDataType);
            set(ColXFormat, s.arrow->XFormat);
        }
        set(ColYID, r.YID);
        set(ColYItems, r.YItems ? QString::fromStdString(ListToStr(*r.YItems)) : QString());
        set(ColYDataType, r.YDataType);
        set(ColYFormat, r.YFormat);
        set(ColK, s.KText());
        set(ColB, s.BText());
        // The colour cell holds the raw value under kColorRole rather than text.
        cells_->setItem(i, ColColor, ColorCell(s.color));
        auto* record = new QStandardItem;
        // The record column stores the address of the series' TSeriesInfo as an integer, which
        // RecordOf casts back. It stays usable only while that record keeps its address.
        record->setData(QVariant::fromValue(quintptr(&r)), kRecordRole);
        cells_->setItem(i, ColSeriesInfo, record);
        set(ColAction, QStringLiteral("0"));
    }
    loading_ = false;
}

QStandardItem* TEditChartSeriesForm::ColorCell(uint32_t color) {
    auto* cell = new QStandardItem;
    // kNoColor yields an item with no kColorRole data, which CellText reports as an empty string.
    if (color != ChartSeries::kNoColor) {
        cell->setData(QVariant::fromValue(color), kColorRole);
        cell->setData(StoredColor(color), Qt::BackgroundRole);
        cell->setData(ColorName(color), Qt::AccessibleTextRole);
    }
    return cell;
}

uint32_t TEditChartSeriesForm::UnusedColor(int newRow) const {
    // The first standard colour no other row shows; once all are taken, the first of those
    // shown least often, so the colours go round again in the same order.
    const auto& standard = StandardSeriesColors();
    // One counter per standard colour. Colours outside the standard list are not counted.
    std::array<int, 16> uses{};
    for (int r = 0; r < cells_->rowCount(); ++r) {
        // The new row itself is skipped, so whatever its colour cell holds does not count as a
        // use.
        if (r == newRow) continue;
        const QStandardItem* cell = cells_->item(r, ColColor);
        const QVariant v = cell ? cell->data(kColorRole) : QVariant();
        if (!v.isValid()) continue;
        const auto at = std::find(standard.begin(), standard.end(), v.toUInt());
        if (at != standard.end()) ++uses[size_t(at - standard.begin())];
    }
    // min_element returns the first minimum, so ties go to the earliest standard colour. For
    // example, if colours 0 and 1 are each used once and the rest are unused, the result is colour
    // 2. If all are used once and colour 0 twice, the result is colour 1.
    return standard[size_t(std::min_element(uses.begin(), uses.end()) - uses.begin())];
}

TSeriesInfo* TEditChartSeriesForm::RecordOf(int row) const {
    const QStandardItem* item = cells_->item(row, ColSeriesInfo);
    if (!item) return nullptr;
    // A new row's record item has no kRecordRole data. The invalid QVariant converts to 0, so the
    // result is nullptr and Save inserts rather than updates.
    return reinterpret_cast<TSeriesInfo*>(item->data(kRecordRole).value<quintptr>());
}

QString TEditChartSeriesForm::CellText(int row, int column) const {
    const QStandardItem* item = cells_->item(row, column);
    if (!item) return {};
    // The colour column reads as the stored value in decimal, or as empty for no colour. Every
    // other column reads as the item's text, and a missing item reads as empty.
    if (column == ColColor) {
        const QVariant v = item->data(kColorRole);
        return v.isValid() ? QString::number(v.toUInt()) : QString();
    }
    return item->text();
}

int TEditChartSeriesForm::RowAction(int row) const {
    // An empty or non-numeric action cell counts as 0, i.e. loaded and unchanged.
    return CellText(row, ColAction).toInt();
}

void TEditChartSeriesForm::SetRowAction(int row, int action) {
    // loading_ is saved and restored rather than cleared, so a call made while loading keeps
    // loading_ set afterwards.
    const bool was = loading_;
    loading_ = true;
    cells_->setItem(row, ColAction, new QStandardItem(QString::number(action)));
    loading_ = was;
}

void TEditChartSeriesForm::cxGrid1TableView1Editing() {
    // The delegate's edit start arms cellEdited_. The next change to a loaded row then marks it as
    // changed.
    cellEdited_ = true;
}

void TEditChartSeriesForm::cxGrid1TableView1DataControllerNewRecord(int row) {
    // The default K of 1, B of 0 and colour are written with loading_ set, so they don't count as
    // user changes.
    loading_ = true;
    cells_->setItem(row, ColK, new QStandardItem(QStringLiteral("1")));
    cells_->setItem(row, ColB, new QStandardItem(QStringLiteral("0")));
    // A new series stands out from the chart's others at once, and "确定" takes it as it is.
    cells_->setItem(row, ColColor, ColorCell(UnusedColor(row)));
    // An empty record item makes RecordOf return null for this row, so a delete removes it from
    // the grid only and Save inserts it.
    cells_->setItem(row, ColSeriesInfo, new QStandardItem);
    loading_ = false;
    SetRowAction(row, 1);
    // Clears the flag so writing the defaults doesn't arm a change.
    cellEdited_ = false;
}

void TEditChartSeriesForm::cxGrid1TableView1DataControllerRecordChanged(int row) {
    if (!cellEdited_) return;
    // A new row stays 1. A loaded row becomes 2 and the flag is cleared, so later changes to any
    // row need another edit start before they mark it. For a new row the flag stays set.
    if (RowAction(row) != 1) {
        SetRowAction(row, 2);
        cellEdited_ = false;
    }
}

bool TEditChartSeriesForm::cxGrid1TableView1DataControllerBeforeDelete(int row) {
    TSeriesInfo* record = RecordOf(row);
    // A row never stored has nothing to delete in the database.
    if (!record) return true;
    // The database delete runs at once, outside any save transaction, and a later "取消" does not
    // undo it. When ReportFailure reports a failure, the row is kept.
    const bool deleted = ReportFailure(prompter_, QStringLiteral("删除曲线失败"),
                                       [&] { DeleteRxSeries(*query_, record->ID); });
    if (!deleted) return false;
    pages_.RemoveSeries(editedChart_, record);
    return true;
}

void TEditChartSeriesForm::cxButtonOKClick() {
    // An edit still open in the grid counts as typed.
    grid_->CommitOpenEditor();
    // Without a loaded chart, OK only accepts. checkFailed_ is still false then, since it is set
    // only inside this branch.
    if (editedChart_) {
        // The titles change before any check, so they change even when a check then fails.
        pages_.SetAxisTitles(editedChart_, bottomAxis_->text(), leftAxis_->text());

        // The cell texts are snapshotted for columns up to ColColor, with the colour as its
        // decimal value.
        std::vector<std::array<QString, ColColor + 1>> cells(size_t(cells_->rowCount()));
        for (int r = 0; r < cells_->rowCount(); ++r)
            for (int c = 0; c <= ColColor; ++c)
                cells[size_t(r)][size_t(c)] = CellText(r, c);
        // Column visibility goes to the checks so they can tell whether the X columns are shown.
        std::array<bool, ColumnCount> visible{};
        for (int c = 0; c < ColumnCount; ++c)
            visible[size_t(c)] = !grid_->isColumnHidden(c);
        if (const auto failure = CheckSeriesForm(bottomAxis_->text(), leftAxis_->text(), cells, visible)) {
            prompter_.Message(QStringLiteral("警告"), failure->message, Prompter::Icon::Information);
            checkFailed_ = true;
            // A negative row points at an axis field: column 0 means the bottom axis, anything
            // else the left axis.
            if (failure->row < 0) {
                (failure->column == 0 ? bottomAxis_ : leftAxis_)->setFocus();
            } else {
                grid_->FocusCell(failure->row, failure->column);
            }
            return;
        }
        checkFailed_ = false;
        // A save the database refused leaves the dialog open with everything as it was.
        if (!Save()) return;
    }
    if (!checkFailed_) accept();
}

bool TEditChartSeriesForm::Save() {
    RxChart* chart = editedChart_;
    const bool xy = chart->Core().IsXY();
    const int n = cells_->rowCount();
    // The chart id falls back to 0 when the chart has no Info. The page id falls back to 0 when
    // the parent is not an RxChartPage or has no Info.
    const int32_t chartId = chart->Info ? chart->Info->ID : 0;
    auto* page = qobject_cast<RxChartPage*>(chart->parentWidget());
    const int32_t pageId = page && page->Info ? page->Info->ID : 0;

    struct Pending {
        int row;
        int action;
        RxSeriesRow values;
        int64_t id = 0;
    };
    std::vector<Pending> pending;
    for (int r = 0; r < n; ++r) {
        const int action = RowAction(r);
        // Only new (1) and changed (2) rows are written; loaded rows with 0 are left out.
        if (action != 1 && action != 2) continue;
        RxSeriesRow v;
        v.SeriesName = CellText(r, ColName);
        // The X fields are read for Y-T charts as well, where their cells are empty.
        v.XID = NormalizeId(CellText(r, ColXID));
        v.XItem = CellText(r, ColXItems);
        v.XDataType = CellText(r, ColXDataType);
        v.XFormat = CellText(r, ColXFormat);
        v.YID = NormalizeId(CellText(r, ColYID));
        v.YItem = CellText(r, ColYItems);
        v.YDataType = CellText(r, ColYDataType);
        v.YFormat = CellText(r, ColYFormat);
        v.K = CellText(r, ColK);
        v.B = CellText(r, ColB);
        v.Color = CellText(r, ColColor);
        pending.push_back({r, action, std::move(v)});
    }

    const bool stored = ReportFailure(prompter_, QStringLiteral("保存曲线失败"), [&] {
        ConfigTransaction transaction(db_);
        // The stored series count is the grid's full row count.
        UpdateRxChartSeriesNum(*query_, chartId, n);
        for (Pending& p : pending) {
            if (p.action == 1) {
                // Inserts return the new row id, which is kept for ApplySeries.
                p.id = xy ? InsertRxSeriesXY(*query_, chartId, pageId, p.values)
                          : InsertRxSeriesYT(*query_, chartId, pageId, p.values);
            } else if (TSeriesInfo* record = RecordOf(p.row)) {
                if (xy)
                    UpdateRxSeriesXY(*query_, record->ID, p.values);
                else
                    UpdateRxSeriesYT(*query_, record->ID, p.values);
            }
        }
        // Commit is reached only after every statement above has run.
        transaction.Commit();
    });
    if (!stored) return false;

    // Committed: now the chart and its records follow.
    std::vector<RxChartPages::SeriesEdit> edits;
    for (const Pending& p : pending)
        edits.push_back({p.action == 1, p.action == 1 ? nullptr : RecordOf(p.row), int32_t(p.id), p.values});
    const QStringList problems = pages_.ApplySeries(chart, edits);
    // Problems reported by ApplySeries are shown joined by newlines, but the save still counts as
    // done and the dialog closes.
    if (!problems.isEmpty())
        prompter_.ErrorReport(QStringLiteral("曲线的设置无法使用，这些曲线暂不接收数据"),
                              problems.join(QLatin1Char('\n')));
    return true;
}

void TEditChartSeriesForm::cxButtonCancleClick() {
    reject();
}
