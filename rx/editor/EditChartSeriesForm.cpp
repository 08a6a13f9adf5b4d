/*
 * A dialog that edits one chart's axis titles and its series in a grid; LoadChart fills it before
 * it is shown. Two hidden columns in each row hold a pointer to the series record the row came
 * from and an action code: 0 unchanged, 1 added, 2 changed. New rows and user edits set that code,
 * and the loading_ guard keeps cells filled from code from counting as edits. Deleting a stored
 * row removes its series from the database and the chart at once. OK checks all rows, and Save
 * writes the added and changed ones in one transaction before updating the chart.
 */
#include "EditChartSeriesForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ConfigDatabase.h"
#include "GridDialogFit.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxPageInfo.h"
#include "SeriesGrid.h"
#include "SeriesStore.h"

using namespace series_editor;

namespace {
// The mask from NameMask is used as a regular expression, so the field refuses any text the
// pattern does not accept as it is typed.
QLineEdit* AxisEdit(QWidget* parent, const QString& name, const QString& accessible) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    QString ascii = NameMask();
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(ascii), edit));
    edit->setFixedWidth(121);
    return edit;
}

// An empty item text gives no list (nullopt) rather than an empty one; any other text goes through
// StrToList.
std::optional<ByteList> ListOf(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return StrToList(text.toStdString());
}
}  // namespace

// The dialog owns its query object, and the deletes and saves run through it against db_.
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

    QStringList captions;
    for (const QString& c : Captions())
        captions << c;
    grid_ = new EditorGridView(captions, this);
    grid_->setAccessibleName(QStringLiteral("曲线"));
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    delegate_ = new SeriesCellDelegate(grid_);
    grid_->setItemDelegate(delegate_);
    static const std::array<const char*, ColumnCount> names = {
        "cxGrid1TableView1ColumnName",       "cxGrid1TableView1ColumnXID",
        "cxGrid1TableView1ColumnXItems",     "cxGrid1TableView1ColumnXDataType",
        "cxGrid1TableView1ColumnXFormat",    "cxGrid1TableView1ColumnYID",
        "cxGrid1TableView1ColumnYItems",     "cxGrid1TableView1ColumnYDataType",
        "cxGrid1TableView1ColumnYFormat",    "cxGrid1TableView1ColumnK",
        "cxGrid1TableView1ColumnB",          "cxGrid1TableView1ColumnColor",
        "cxGrid1TableView1ColumnSeriesInfo", "cxGrid1TableView1ColumnAction"};
    for (int c = 0; c < ColumnCount; ++c)
        grid_->horizontalHeaderItem(c)->setData(Qt::UserRole, QString::fromLatin1(names[size_t(c)]));
    grid_->setColumnWidth(ColXID, 80);
    grid_->setColumnWidth(ColXItems, 93);
    grid_->setColumnWidth(ColYID, 82);
    grid_->setColumnWidth(ColYItems, 87);
    grid_->setColumnWidth(ColColor, 80);
    grid_->setColumnHidden(ColSeriesInfo, true);
    grid_->setColumnHidden(ColAction, true);
    grid_->horizontalHeader()->setSectionsMovable(false);
    layout->addWidget(grid_, 1);
    FitDialogToGrid(*this, *grid_, QSize(746, 282));

    auto* bottom = new QGroupBox(this);
    bottom->setObjectName(QStringLiteral("cxGroupBox1"));
    bottom->setFixedHeight(44);
    auto* bottomLayout = new QHBoxLayout(bottom);
    grid_->AddNavigator(bottomLayout, QStringLiteral("cxGrid1Navigator"));
    bottomLayout->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), bottom);
    ok_->setObjectName(QStringLiteral("cxButtonOK"));
    ok_->setFixedSize(116, 25);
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
    grid_->FirstColumn = ColName;
    // The connection is queued, so the move to the next cell happens after the delegate's Enter
    // handling has returned rather than inside it.
    connect(delegate_, &SeriesCellDelegate::EnterPressed, grid_, &EditorGridView::MoveToNextCell,
            Qt::QueuedConnection);
    connect(delegate_, &SeriesCellDelegate::EditingStarted, this,
            &TEditChartSeriesForm::cxGrid1TableView1Editing);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Changes in the hidden record and action columns, and any change made while loading_ is
        // set, are not edits of the series.
        if (!loading_ && item->column() < ColSeriesInfo)
            cxGrid1TableView1DataControllerRecordChanged(item->row());
    });
}

TEditChartSeriesForm::~TEditChartSeriesForm() = default;

// At load time the rows follow the chart's series in order. Later, rows and series are matched
// through the stored record pointer rather than the row number, since their positions need not
// stay equal once rows are added or deleted. A null chart is ignored and leaves the dialog as it
// was.
void TEditChartSeriesForm::LoadChart(RxChart* chart) {
    if (!chart) return;
    editedChart_ = chart;
    const ChartCore& core = chart->Core();
    const int n = int(core.SeriesCount());
    leftAxis_->setText(chart->yAxis->label());
    bottomAxis_->setText(chart->xAxis->label());
    cellEdited_ = false;
    loading_ = true;
    grid_->setRowCount(n);
    const bool xy = core.IsXY();
    // The four X columns show only for an XY chart. Their visibility is later handed to
    // CheckSeriesForm.
    for (int c = ColXID; c <= ColXFormat; ++c)
        grid_->setColumnHidden(c, !xy);
    for (int i = 0; i < n; ++i) {
        const ChartSeries& s = core.Series(size_t(i));
        const TSeriesInfo& r = s.Base();
        auto set = [&](int c, const QString& text) { grid_->setItem(i, c, new QTableWidgetItem(text)); };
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
        auto* color = new QTableWidgetItem;
        // A series without a colour gets a colour cell with no data, so CellText returns an empty
        // text for it.
        if (s.color != ChartSeries::kNoColor) {
            color->setData(kColorRole, QVariant::fromValue(s.color));
            color->setData(Qt::BackgroundRole, SeriesColorToQColor(s.color));
        }
        grid_->setItem(i, ColColor, color);
        auto* record = new QTableWidgetItem;
        // The record's address is stored as a number so RecordOf can find the series again. Rows
        // added later get an item without it.
        record->setData(kRecordRole, QVariant::fromValue(quintptr(&r)));
        grid_->setItem(i, ColSeriesInfo, record);
        set(ColAction, QStringLiteral("0"));
    }
    loading_ = false;
}

TSeriesInfo* TEditChartSeriesForm::RecordOf(int row) const {
    const QTableWidgetItem* item = grid_->item(row, ColSeriesInfo);
    if (!item) return nullptr;
    // For a row added in the dialog the item has no kRecordRole data, so the value is 0 and the
    // result is null.
    return reinterpret_cast<TSeriesInfo*>(item->data(kRecordRole).value<quintptr>());
}

QString TEditChartSeriesForm::CellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row, column);
    if (!item) return {};
    // The colour column is read from its colour data as a decimal number, not from the item's
    // text.
    if (column == ColColor) {
        const QVariant v = item->data(kColorRole);
        return v.isValid() ? QString::number(v.toUInt()) : QString();
    }
    return item->text();
}

// A missing or non-numeric action cell reads as 0, unchanged.
int TEditChartSeriesForm::RowAction(int row) const {
    return CellText(row, ColAction).toInt();
}

void TEditChartSeriesForm::SetRowAction(int row, int action) {
    // The previous guard is restored rather than cleared, so a call made while loading_ is already
    // set leaves it set.
    const bool was = loading_;
    loading_ = true;
    grid_->setItem(row, ColAction, new QTableWidgetItem(QString::number(action)));
    loading_ = was;
}

int TEditChartSeriesForm::SeriesIndexOf(const TSeriesInfo* record) const {
    if (!editedChart_ || !record) return -1;
    const ChartCore& core = editedChart_->Core();
    for (size_t i = 0; i < core.SeriesCount(); ++i)
        if (&core.Series(i).Base() == record) return int(i);
    return -1;
}

void TEditChartSeriesForm::cxGrid1TableView1Editing() {
    cellEdited_ = true;
}

// The defaults K 1 and B 0 and the empty colour and record cells are set under the guard so they
// do not mark the row changed. The row is then marked added, and RecordChanged keeps that mark.
void TEditChartSeriesForm::cxGrid1TableView1DataControllerNewRecord(int row) {
    loading_ = true;
    grid_->setItem(row, ColK, new QTableWidgetItem(QStringLiteral("1")));
    grid_->setItem(row, ColB, new QTableWidgetItem(QStringLiteral("0")));
    grid_->setItem(row, ColColor, new QTableWidgetItem);
    grid_->setItem(row, ColSeriesInfo, new QTableWidgetItem);
    loading_ = false;
    SetRowAction(row, 1);
    cellEdited_ = false;
}

// Only a change made after an editor was opened counts: cellEdited_ is set by the delegate's
// EditingStarted and cleared once the row is marked, so one edit marks one row. Added rows stay 1
// so Save inserts them instead of updating.
void TEditChartSeriesForm::cxGrid1TableView1DataControllerRecordChanged(int row) {
    if (!cellEdited_) return;
    if (RowAction(row) != 1) {
        SetRowAction(row, 2);
        cellEdited_ = false;
    }
}

// A row with no record was never stored and is simply removed. For a stored row the database
// delete comes first, and if it fails the row stays (false). Otherwise the series leaves the chart
// and the feeding index is rebuilt, so no frame goes to the removed series.
bool TEditChartSeriesForm::cxGrid1TableView1DataControllerBeforeDelete(int row) {
    TSeriesInfo* record = RecordOf(row);
    if (!record) return true;
    const bool deleted = ReportFailure(prompter_, QStringLiteral("删除曲线失败"),
                                       [&] { DeleteRxSeries(*query_, record->ID); });
    if (!deleted) return false;
    const int index = SeriesIndexOf(record);
    if (index >= 0) {
        editedChart_->RemoveSeries(size_t(index));
        pages_.RebuildFeedIndex();
    }
    return true;
}

void TEditChartSeriesForm::cxButtonOKClick() {
    // An edit still open in the grid counts as typed.
    delegate_->CommitOpenEditor();
    if (editedChart_) {
        // The titles change before any check, so they change even when a check then fails.
        editedChart_->yAxis->setLabel(leftAxis_->text());
        editedChart_->xAxis->setLabel(bottomAxis_->text());
        editedChart_->replot(QCustomPlot::rpQueuedReplot);

        // Only the data columns up to the colour are gathered; the record and action columns are
        // left out.
        std::vector<std::array<QString, ColColor + 1>> cells(size_t(grid_->rowCount()));
        for (int r = 0; r < grid_->rowCount(); ++r)
            for (int c = 0; c <= ColColor; ++c)
                cells[size_t(r)][size_t(c)] = CellText(r, c);
        std::array<bool, ColumnCount> visible{};
        for (int c = 0; c < ColumnCount; ++c)
            visible[size_t(c)] = !grid_->isColumnHidden(c);
        if (const auto failure = CheckSeriesForm(bottomAxis_->text(), leftAxis_->text(), cells, visible)) {
            prompter_.Message(QStringLiteral("警告"), failure->message, Prompter::Icon::Information);
            checkFailed_ = true;
            // A row below 0 means an axis field failed: column 0 is the bottom axis, any other the
            // left one.
            if (failure->row < 0) {
                (failure->column == 0 ? bottomAxis_ : leftAxis_)->setFocus();
            } else {
                grid_->setCurrentCell(failure->row, failure->column);
                grid_->setFocus();
            }
            return;
        }
        checkFailed_ = false;
        // A save the database refused leaves the dialog open with everything as it was.
        if (!Save()) return;
    }
    if (!checkFailed_) accept();
}

// The series count stored for the chart is the grid's row count, and rows marked 0 are not
// written. New IDs come back from the inserts and are kept in pending for the records built
// afterwards.
bool TEditChartSeriesForm::Save() {
    RxChart* chart = editedChart_;
    const bool xy = chart->Core().IsXY();
    const int n = grid_->rowCount();
    // A chart or page without Info is stored with ID 0.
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
        if (action != 1 && action != 2) continue;
        RxSeriesRow v;
        v.SeriesName = CellText(r, ColName);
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
        UpdateRxChartSeriesNum(*query_, chartId, n);
        for (Pending& p : pending) {
            if (p.action == 1) {
                p.id = xy ? InsertRxSeriesXY(*query_, chartId, pageId, p.values)
                          : InsertRxSeriesYT(*query_, chartId, pageId, p.values);
            } else if (TSeriesInfo* record = RecordOf(p.row)) {
                if (xy)
                    UpdateRxSeriesXY(*query_, record->ID, p.values);
                else
                    UpdateRxSeriesYT(*query_, record->ID, p.values);
            }
        }
        transaction.Commit();
    });
    if (!stored) return false;

    // Committed: now the chart and its records follow.
    QStringList problems;
    for (const Pending& p : pending) {
        const RxSeriesRow& v = p.values;
        // The colour cell's decimal text is turned back into a number; an empty cell gives 0.
        const uint32_t color = v.Color.toUInt();
        // These Y fields are common to both record kinds.
        auto fill = [&](TSeriesInfo& base) {
            base.YID = v.YID;
            base.YItems = ListOf(v.YItem);
            base.YDataType = v.YDataType;
            base.YFormat = v.YFormat;
        };
        if (p.action == 1) {
            if (xy) {
                auto r = std::make_unique<TArrowSeriesInfo>();
                r->ID = int32_t(p.id);
                fill(*r);
                r->SeriesName = v.SeriesName;
                r->XID = v.XID;
                r->XItems = ListOf(v.XItem);
                r->XDataType = v.XDataType;
                r->XFormat = v.XFormat;
                r->K = v.K;
                r->B = v.B;
                // Whatever AddSeries and SeriesEdited return is gathered into problems, which are
                // reported once at the end if there are any.
                problems << chart->AddSeries(std::move(r), color);
            } else {
                auto r = std::make_unique<TSeriesInfo>();
                r->ID = int32_t(p.id);
                fill(*r);
                r->SeriesName = v.SeriesName;
                r->K = v.K;
                r->B = v.B;
                problems << chart->AddSeries(std::move(r), color);
            }
            continue;
        }
        // A changed row whose series is no longer on the chart is skipped.
        const int index = SeriesIndexOf(RecordOf(p.row));
        if (index < 0) continue;
        ChartSeries& s = chart->Core().Series(size_t(index));
        // A series with an arrow record is an XY one and also takes the X fields; otherwise its yt
        // record is filled.
        if (s.arrow) {
            fill(*s.arrow);
            s.arrow->SeriesName = v.SeriesName;
            s.arrow->XID = v.XID;
            s.arrow->XItems = ListOf(v.XItem);
            s.arrow->XDataType = v.XDataType;
            s.arrow->XFormat = v.XFormat;
            s.arrow->K = v.K;
            s.arrow->B = v.B;
        } else {
            fill(*s.yt);
            s.yt->SeriesName = v.SeriesName;
            s.yt->K = v.K;
            s.yt->B = v.B;
        }
        problems << chart->SeriesEdited(size_t(index), color);
    }
    // Once all rows are applied, the top axis title and the feeding index follow the new set of
    // series. Then one error report lists every series left unfed.
    chart->UpdateTopAxisTitle();
    pages_.RebuildFeedIndex();
    if (!problems.isEmpty())
        prompter_.ErrorReport(QStringLiteral("曲线的设置无法使用，这些曲线暂不接收数据"),
                              problems.join(QLatin1Char('\n')));
    return true;
}

// Nothing is written here, but series already deleted from the grid stay deleted from the database
// and the chart.
void TEditChartSeriesForm::cxButtonCancleClick() {
    reject();
}
