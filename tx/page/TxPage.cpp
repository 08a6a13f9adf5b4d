/*
 * Builds one transmit tab and wires it to its grid, store, send box and timer. CreateBasic
 * assembles the basic page in one pass. A data-group or new-page tab is built in steps:
 * CreateTxGrid makes its model and panel, SetDataGroupColumns gives it columns and a store, and
 * CreateSendControl lazily adds its box and timer. The store is bound to the model by reference,
 * so the model always exists first. WireGrid needs the panel's view and WireSendBox needs box_ and
 * timer_. control_ points into the engine, and every emitter checks it, so nothing is emitted
 * while the page is out of the engine.
 */
#include "TxPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "GridView.h"
#include "GroupColumns.h"
#include "RowFrame.h"
#include "SendEngine.h"
#include "TxGridModel.h"
#include "TxGridPanel.h"
#include "TxPageStore.h"
#include "WidgetSendBox.h"

namespace {
const QString kNewPageEmptyText = QStringLiteral("新页面");

// The layout is installed on the page by being given the page as parent. Later code gets it back
// with layout() and casts it to QHBoxLayout, so it must stay the page's only layout. The grid goes
// in at index 0 with stretch 1 and the box is appended with stretch 0, so spare width goes to the
// grid.
QHBoxLayout* PageLayout(QWidget* page) {
    auto* sheet = new QHBoxLayout(page);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(2);
    return sheet;
}
}  // namespace

TxPage* TxPage::CreateBasic(ConfigDatabase* db, Prompter& prompter) {
    // The constructor has already installed the horizontal layout, so the cast of layout() below
    // is not null.
    auto* page = new TxPage(Kind::Basic, QStringLiteral("cxTabSheet1"), db, prompter);
    page->pageId_ = kBasicTxPageId;
    page->model_ = new TxGridModel(BasicTxColumns(), page);
    page->model_->setObjectName(QStringLiteral("cxGrid1TableView1"));
    page->store_ = std::make_unique<TxPageStore>(db, prompter, *page->model_, kBasicTxPageId);
    TxGridPanel::Options options{QStringLiteral("cxGrid1"), TxTexts::kEmptyGrid, true};
    page->panel_ = new TxGridPanel(
        options, *page->model_, [page](int row) { return page->BeforeDelete(row); }, page);
    auto* layout = static_cast<QHBoxLayout*>(page->layout());
    layout->insertWidget(0, page->panel_, 1);
    // WireGrid runs only now because it connects to panel_->View(), which does not exist before
    // the panel.
    page->WireGrid();

    page->box_ = new WidgetSendBox(WidgetSendBox::BasicNames(), page);
    layout->addWidget(page->box_, 0);
    page->timer_ = new QTimer(page);
    page->timer_->setObjectName(QStringLiteral("AutoSendTimerDefault"));
    page->timer_->setTimerType(Qt::PreciseTimer);
    // The interval matches the box's initial interval text of 1000 ms.
    page->timer_->setInterval(1000);
    // This must come after box_ and timer_ are both set, because it connects to their signals.
    page->WireSendBox();
    return page;
}

TxPage::TxPage(Kind kind, const QString& tabName, ConfigDatabase* db, Prompter& prompter)
    : kind_(kind), db_(db), prompter_(prompter) {
    setObjectName(tabName);
    // The returned layout is not kept; it is reached later through layout().
    PageLayout(this);
}

TxPage::~TxPage() = default;

GridView* TxPage::View() const {
    // This stays null on a non-basic tab until CreateTxGrid runs, so callers such as the focus
    // callback check for null.
    return panel_ ? panel_->View() : nullptr;
}

GridView* TxPage::CreateTxGrid(int index, int32_t pageId, bool newPageTab) {
    // A second call returns the existing view and leaves pageId_, names and options as they were.
    if (panel_) return panel_->View();
    pageId_ = pageId;
    const QString prefix = QStringLiteral("TxPage") + QString::number(index);
    model_ = new TxGridModel({}, this);
    model_->setObjectName(prefix + QStringLiteral("TableView"));
    TxGridPanel::Options options{prefix + QStringLiteral("Level1"),
                                 newPageTab ? kNewPageEmptyText : TxTexts::kEmptyGrid, !newPageTab};
    panel_ = new TxGridPanel(
        options, *model_, [this](int row) { return BeforeDelete(row); }, this);
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, panel_, 1);
    // The store starts with 0 data columns until SetDataGroupColumns gives it the real count.
    if (!newPageTab) store_ = std::make_unique<TxPageStore>(db_, prompter_, *model_, pageId, 0);
    WireGrid();
    return panel_->View();
}

void TxPage::SetDataGroupColumns(int32_t pageId, const QString& msgId,
                                 const std::vector<TxDataGroupTexts>& fields) {
    // This does nothing until CreateTxGrid has made the model and panel.
    if (!model_) return;
    kind_ = Kind::DataGroup;
    pageId_ = pageId;
    // Only the store's column count is clamped; DataGroupTxColumns still receives the full field
    // list.
    const int dataColumns = std::min(int(fields.size()), kMaxTxFields);
    // A page configured again keeps its store, while a new-page tab, which had none, gets one
    // here.
    if (store_) {
        store_->SetPage(pageId, dataColumns);
    } else {
        store_ = std::make_unique<TxPageStore>(db_, prompter_, *model_, pageId, dataColumns);
    }
    panel_->SetEmptyText(TxTexts::kEmptyGrid);
    panel_->SetRowsEditable(true);
    model_->SetColumns(DataGroupTxColumns(msgId, fields));
}

void TxPage::WireGrid() {
    // The grid's own handlers: new rows get this page's defaults, a posted row stores this page.
    wired_ = true;
    model_->SetNewRecordHandler([this](int row) { FillNewRecord(row); });
    // connect ignores the bool that RewriteTxPage returns.
    connect(model_, &TxGridModel::RowPosted, this, &TxPage::RewriteTxPage);
    connect(panel_->View(), &GridView::EnterPressed, this, &TxPage::EnterPressed);
}

void TxPage::WireSendBox() {
    box_->SetFocusCell([this](int row, int column) {
        if (GridView* view = View()) view->FocusCell(row, column);
    });
    connect(box_->SendButton(), &QPushButton::clicked, this, [this] {
        if (control_) emit SendClicked(*control_);
    });
    // Every toggle runs the handler once, however it came: a click, the space key, or an
    // accessibility client's toggle action (which toggles without a click).
    connect(box_->AutoSendCheck(), &QCheckBox::toggled, this, [this] {
        if (control_) emit AutoSendClicked(*control_);
    });
    connect(timer_, &QTimer::timeout, this, [this] {
        if (control_) emit TimerFired(*control_);
    });
}

std::unique_ptr<SendControl> TxPage::BuildSendControl() {
    // The encoder is fixed from kind_ when the control is built. A tab becomes DataGroup in
    // SetDataGroupColumns, and it gets GroupRowFrame only if that happens before
    // CreateSendControl.
    RowEncoder encode = kind_ == Kind::Basic ? RowEncoder(BasicRowFrame) : RowEncoder(GroupRowFrame);
    return std::make_unique<SendControl>(this, box_, timer_, model_, std::move(encode));
}

SendControl& TxPage::RegisterBasicSendControl(SendEngine& engine) {
    // The engine owns the control; control_ only refers to it.
    control_ = &engine.RegisterBasicSendControl(BuildSendControl());
    return *control_;
}

SendControl& TxPage::CreateSendControl(SendEngine& engine, bool portOpen) {
    // The box and timer are made on the first call only and take their names from the tab's
    // current objectName. Later calls reuse them and only re-enable the box and register again.
    if (!box_) {
        box_ = new WidgetSendBox(WidgetSendBox::PageNames(objectName()), this);
        layout()->addWidget(box_);
        timer_ = new QTimer(this);
        timer_->setObjectName(objectName() + QStringLiteral("AutoSendTimer"));
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(1000);
        WireSendBox();
    }
    // This enables or disables both the send button and the timed-send check box.
    box_->SetSendEnabled(portOpen);
    control_ = &engine.AddSendControl(BuildSendControl());
    return *control_;
}

// Only the tab, the box and the timer are renamed; the model and panel keep their names.
void TxPage::RenameSendControl(const QString& prefix) {
    setObjectName(prefix);
    if (box_) box_->Rename(prefix);
    if (timer_) timer_->setObjectName(prefix + QStringLiteral("AutoSendTimer"));
}

void TxPage::RemoveFromEngine(SendEngine& engine) {
    // Only the model's and view's connections to this page and the new-record handler are removed;
    // the panel's before-delete callback is left in place.
    if (wired_ && model_) {
        model_->SetNewRecordHandler(nullptr);
        disconnect(model_, nullptr, this, nullptr);
        disconnect(panel_->View(), nullptr, this, nullptr);
        wired_ = false;
    }
    if (timer_) timer_->stop();
    if (control_) engine.RemoveSendControl(*control_);
    // Clearing control_ silences the box's button, its check box and the timer, since each emitter
    // checks it.
    control_ = nullptr;
}

bool TxPage::Load() {
    return store_ ? store_->Load() : false;
}

void TxPage::FillNewRecord(int row) {
    if (model_) model_->FillNewRecord(row);
}

bool TxPage::RewriteTxPage() {
    return store_ ? store_->RewriteTxPage() : false;
}

// Without a store, a delete is allowed only for an existing row. For example, with 3 rows, rows 0
// to 2 pass and rows -1 and 3 are refused.
bool TxPage::BeforeDelete(int row) {
    if (store_) return store_->BeforeDelete(row);
    return model_ && row >= 0 && row < model_->RowCount();
}

void TxPage::CommitOpenEditor() {
    if (GridView* view = View()) view->CommitOpenEditor();
}

bool TxPage::AppendBasicFrame(const CanMessage& frame) {
    // The identifier is padded to 8 hex digits for an extended frame (Format non-zero) and to 3
    // otherwise, so MsgID 0x1A gives "01A". Data bytes are written only for a data frame (Type 0);
    // a remote frame keeps its length cell but gets no data cells. The length cell shows the
    // original DataLen, while the loop reads at most 8 bytes.
    if (kind_ != Kind::Basic || !model_) return false;
    // Written as the overview writes them; a data byte without its leading zero, as the data
    // cells take it.
    const int len = frame.DataLen < 8 ? frame.DataLen : 8;
    std::vector<std::pair<int, QString>> cells;
    cells.emplace_back(
        BasicColumn::kId,
        QStringLiteral("%1").arg(frame.MsgID, frame.Format ? 8 : 3, 16, QLatin1Char('0')).toUpper());
    cells.emplace_back(BasicColumn::kLen, QString::number(frame.DataLen));
    if (frame.Type == 0) {
        for (int i = 0; i < len; ++i)
            cells.emplace_back(BasicColumn::kData0 + i, QString::number(frame.Data[i], 16).toUpper());
    }
    cells.emplace_back(BasicColumn::kFormat,
                       frame.Format ? TxTexts::kExtendedFrame : TxTexts::kStandardFrame);
    cells.emplace_back(BasicColumn::kType, frame.Type ? TxTexts::kRemoteFrame : TxTexts::kDataFrame);
    cells.emplace_back(BasicColumn::kCheck, QStringLiteral("0"));
    cells.emplace_back(BasicColumn::kDelay, QStringLiteral("0"));
    model_->AppendRow(cells);
    return true;
}
