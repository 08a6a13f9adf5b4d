/*
 * Builds the transmit area's widgets and wires them to the send engine and the basic page's
 * storage. The constructor creates the tab, the basic grid with its store, send box and timer, and
 * connects their signals. BuildTxPages must follow to register the basic page with the engine and
 * load its rows. Every user action reaches the model, the store or the engine through the TxArea
 * handlers.
 */
#include "TxArea.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "SendEngine.h"
#include "TxGridModel.h"
#include "TxGridPanel.h"
#include "TxGridView.h"
#include "TxPageStore.h"
#include "WidgetSendBox.h"

// Holds the engine and the basic page's widgets behind the header; the widgets are parented to Qt
// objects, while the engine and the store are owned here.
struct TxArea::Impl {
    Impl(CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter)
        : engine(sender, pendingRemoteCount, prompter) {}

    SendEngine engine;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    TxGridModel* basicModel = nullptr;
    std::unique_ptr<TxPageStore> basicStore;
    TxGridPanel* basicPanel = nullptr;
    WidgetSendBox* basicBox = nullptr;
    QTimer* AutoSendTimerDefault = nullptr;
    bool built = false;
};

TxArea::TxArea(ConfigDatabase* db, CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter,
               QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(sender, pendingRemoteCount, prompter)) {
    Impl& d = *impl_;
    d.cxPageControl1 = new QTabWidget(this);
    d.cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d.cxPageControl1);

    d.cxTabSheet1 = new QWidget;
    d.cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    d.cxPageControl1->addTab(d.cxTabSheet1, QStringLiteral("基本数据发送"));

    d.basicModel = new TxGridModel(BasicTxColumns(), this);
    d.basicModel->setObjectName(QStringLiteral("cxGrid1TableView1"));
    d.basicStore = std::make_unique<TxPageStore>(db, prompter, *d.basicModel, kBasicTxPageId);
    // New rows get their defaults through FillNewRecord, and each posted row makes the store
    // rewrite the whole page, via the handlers below.
    d.basicModel->SetNewRecordHandler([this](int row) { cxGrid1TableView1DataControllerNewRecord(row); });
    connect(d.basicModel, &TxGridModel::RowPosted, this,
            [this] { cxGrid1TableViewDataControllerAfterPost(impl_->basicModel); });
    // The panel's delete goes through BeforeDelete, so a row whose database delete fails stays in
    // the grid.
    d.basicPanel = new TxGridPanel(
        QStringLiteral("cxGrid1"), *d.basicModel,
        [this](int row) { return cxGrid1TableView1DataControllerBeforeDelete(row); }, d.cxTabSheet1);
    d.basicBox = new WidgetSendBox(WidgetSendBox::BasicNames(), d.cxTabSheet1);
    auto* sheet = new QHBoxLayout(d.cxTabSheet1);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(2);
    sheet->addWidget(d.basicPanel, 1);
    sheet->addWidget(d.basicBox, 0);

    d.AutoSendTimerDefault = new QTimer(this);
    d.AutoSendTimerDefault->setObjectName(QStringLiteral("AutoSendTimerDefault"));
    // PreciseTimer asks Qt for millisecond accuracy instead of the coarse timer's tolerance of a
    // few percent of the interval.
    d.AutoSendTimerDefault->setTimerType(Qt::PreciseTimer);
    d.AutoSendTimerDefault->setInterval(1000);

    TxGridView* view = d.basicPanel->View();
    // After the engine's "ID不能为空" message, the focus goes to the offending cell of this grid's
    // view.
    d.basicBox->SetFocusCell([view](int row, int column) { view->FocusCell(row, column); });
    // Enter in the grid goes through the same key handler as a typed carriage return (code 13).
    connect(view, &TxGridView::EnterPressed, this, [this] { cxGrid1TableView1KeyPress(QChar(13)); });
    connect(d.basicBox->SendButton(), &QPushButton::clicked, this, &TxArea::cxButtonSendDefaultClick);
    connect(d.basicBox->AutoSendCheck(), &QCheckBox::clicked, this, &TxArea::cxCheckBoxAutoSendDefaultClick);
    connect(d.AutoSendTimerDefault, &QTimer::timeout, this, &TxArea::AutoSendTimerDefaultTimer);
}

TxArea::~TxArea() {
    // The engine's connections point into the widgets; stop the timers before they go.
    StopAllTimers();
}

void TxArea::StopAllTimers() {
    // Entries may be null or have no timer, and each is checked before stop.
    for (const auto& sc : impl_->engine.SendControls) {
        if (sc && sc->Timer) sc->Timer->stop();
    }
}

void TxArea::BuildTxPages() {
    Impl& d = *impl_;
    d.engine.RegisterBasicSendControl(d.cxTabSheet1, d.basicBox, d.AutoSendTimerDefault, d.basicModel);
    LoadBasicTxRecords();
    d.built = true;
}

void TxArea::SetPortOpen(bool open) {
    impl_->engine.SetPortOpen(open);
}

void TxArea::CommitOpenEditors() {
    // Only the basic grid's view has an editor to commit, as it is the only transmit grid built
    // here.
    impl_->basicPanel->View()->CommitOpenEditor();
}

SendEngine& TxArea::Engine() {
    return impl_->engine;
}

bool TxArea::LoadBasicTxRecords() {
    return impl_->basicStore->Load();
}

void TxArea::cxGrid1TableView1DataControllerNewRecord(int row) {
    impl_->basicModel->FillNewRecord(row);
}

void TxArea::cxGrid1TableViewDataControllerAfterPost(TxGridModel* grid) {
    // The basic grid is the only transmit grid so far.
    if (grid == impl_->basicModel) impl_->basicStore->RewriteTxPage();
}

bool TxArea::cxGrid1TableView1DataControllerBeforeDelete(int row) {
    return impl_->basicStore->BeforeDelete(row);
}

void TxArea::cxGrid1TableView1KeyPress(QChar key) {
    if (key != QChar(13)) return;
    Impl& d = *impl_;
    // The editor is committed first so that the value being typed is in the model when the engine
    // builds the frame.
    CommitOpenEditors();
    // The active tab, not always the basic page, decides which page is sent.
    d.engine.EnterPressed(d.cxPageControl1->currentWidget());
}

void TxArea::cxButtonSendDefaultClick() {
    // Each basic-page handler looks up its SendControl by the tab it was registered with and does
    // nothing when the engine gives null.
    if (SendControl* sc = impl_->engine.ControlOfPage(impl_->cxTabSheet1))
        impl_->engine.cxButtonSendDefaultClick(*sc);
}

void TxArea::cxCheckBoxAutoSendDefaultClick() {
    if (SendControl* sc = impl_->engine.ControlOfPage(impl_->cxTabSheet1))
        impl_->engine.cxCheckBoxAutoSendDefaultClick(*sc);
}

void TxArea::AutoSendTimerDefaultTimer() {
    if (SendControl* sc = impl_->engine.ControlOfPage(impl_->cxTabSheet1))
        impl_->engine.AutoSendTimerDefaultTimer(*sc);
}
