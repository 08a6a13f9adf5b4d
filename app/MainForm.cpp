#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "AdapterFactory.h"
#include "AdapterLink.h"
#include "CommSettingDlg.h"
#include "ConfigDatabase.h"
#include "DbcCatalog.h"
#include "DbcCommands.h"
#include "LinkSender.h"
#include "LookAndFeelController.h"
#include "OverviewDock.h"
#include "PortCommands.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxArea.h"
#include "RxChartPages.h"
#include "RxHandOver.h"
#include "SignalDock.h"
#include "StatusLamp.h"
#include "ToolIcons.h"
#include "TxArea.h"
#include "TxPageOpeners.h"
#include "WindowLook.h"

namespace {
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu* AddSubMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
    return menu;
}
}  // namespace

std::unique_ptr<TMainForm> TMainForm::Create(const QString& programDir, Prompter& prompter, QString* error) {
    QString reason;
    std::unique_ptr<TMainForm> form(new TMainForm(programDir, prompter));
    try {
        if (!form->OpenDatabaseAndDialog(&reason)) {
            if (error) *error = reason;
            return nullptr;
        }
        form->PlaceAreas();
        form->FormCreate();
    } catch (const DatabaseError& e) {
        if (error) *error = e.What + QLatin1Char('\n') + e.DatabaseText;
        return nullptr;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
        return nullptr;
    }
    // They fire only once the event loop runs.
    form->statusUpdateTimer_->start();
    form->rxPackageTimer_->start();
    return form;
}

TMainForm::TMainForm(const QString& programDir, Prompter& prompter)
    : prompter_(prompter), programDir_(programDir) {
    // 1. The window from its design: controls, menus, timers (none runs yet).
    BuildWindow();
    // 2. The link and the empty receive queue.
    canLink_ = std::make_unique<AdapterLink>(&MakeAdapter);
    // The window never waits for the adapter: its sends only queue, the link's writer thread
    // puts them on the line.
    canLink_->SetSendMode(SendMode::Queued);
    handOver_ = std::make_unique<RxHandOver>();
    sender_ = std::make_unique<LinkSender>(*canLink_);
    catalog_ = std::make_unique<DbcCatalog>();
    // 3. Received packages go to the queue.
    handOver_->Attach(*canLink_);
    // 4. Page positions, the skin names; RxQueueLock lives with the queue, and the transmit
    // area keeps SendControls (empty until the pages are built).
    SkinNames = {QStringLiteral("Blue"),
                 QStringLiteral("Caramel"),
                 QStringLiteral("Coffee"),
                 QStringLiteral("DarkSide"),
                 QStringLiteral("GlassOceans"),
                 QStringLiteral("iMaginary"),
                 QStringLiteral("Lilian"),
                 QStringLiteral("LiquidSky"),
                 QStringLiteral("McSkin"),
                 QStringLiteral("MoneyTwins"),
                 QStringLiteral("Office2007Black"),
                 QStringLiteral("Office2007Blue"),
                 QStringLiteral("Office2007Green"),
                 QStringLiteral("Office2007Pink"),
                 QStringLiteral("Office2007Silver"),
                 QStringLiteral("Pumpkin"),
                 QStringLiteral("Silver"),
                 QStringLiteral("Stardust"),
                 QStringLiteral("Valentine")};
}

::CanLink& TMainForm::CanLink() {
    return *canLink_;
}

bool TMainForm::OpenDatabaseAndDialog(QString* error) {
    // 5. and 6. Locate data.mdb (written from the built-in default when missing) and open it.
    QString why;
    const QString path = LocateConfigDatabase(programDir_, &why);
    if (path.isEmpty()) {
        *error = QStringLiteral("找不到可用的配置数据库位置 (data.mdb)\n") + why;
        return false;
    }
    db_ = ConfigDatabase::OpenConfigDatabase(path, &why);
    if (!db_) {
        *error = QStringLiteral("无法打开配置数据库 ") + path + QLatin1Char('\n') + why;
        return false;
    }
    // 7. The port settings dialog reads the stored port and baud rate, which the open command
    // uses without the dialog being visited.
    commSettingDlg_ = new TCommSettingDlg(*db_, prompter_, this);
    return true;
}

void TMainForm::PlaceAreas() {
    txArea_ = new TxArea(db_.get(), *sender_, pendingRemoteCount_, prompter_, txBox_);
    txArea_->UseSettingsMenu(n21_);
    txBox_->layout()->addWidget(txArea_);
    rxArea_ = new RxArea(*handOver_, pendingRemoteCount_, prompter_, rxBox_);
    rxBox_->layout()->addWidget(rxArea_);
    connect(rxArea_, &RxArea::LogOpened, this, [this](quint64 frames) {
        logOpenedLabel_->setText(QStringLiteral("已打开 %1 帧").arg(frames));
        logOpenedLabel_->show();
    });

    overviewDock_ = new OverviewDock(db_.get(), *rxArea_, prompter_, menuShowOverview_, *this);
    // The overview names and decodes its rows with the files imported here.
    rxArea_->UseCatalog(*catalog_);
    dbcCommands_ = new DbcCommands(db_.get(), *catalog_, prompter_, this);
    signalDock_ = new SignalDock(db_.get(), *catalog_, prompter_, menuShowSignals_, *this);
    // rx and tx know nothing of each other: the overview's frame reaches the basic page here.
    connect(rxArea_, &RxArea::AddToBasicPageRequested, this, [this](const CanMessage& frame) {
        ReportFailure(prompter_, QStringLiteral("添加到基本数据发送失败"),
                      [&] { txArea_->AppendBasicRow(frame); });
    });

    PortCommands::Controls controls;
    controls.OpenAndSettings = {menuOpenPort_, toolOpenPort_, menuPortSettings_, toolPortSettings_};
    controls.PortStatePanel = panelPort_;
    portCommands_ = std::make_unique<PortCommands>(*canLink_, *commSettingDlg_, *txArea_, status_, prompter_,
                                                   std::move(controls));

    auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    auto menu = [this](const char* name) { return findChild<QMenu*>(QLatin1String(name)); };
    LookAndFeelController::Controls look;
    look.NativeSwitch = action("MenuNativeStyle");
    look.Kinds = menu("MenuSkinKind");
    look.Skins = menu("MenuSkins");
    look.MenuTxArea = action("MenuTxArea");
    look.ToolTxArea = action("ToolTxArea");
    look.MenuRxArea = action("MenuRxArea");
    look.ToolRxArea = action("ToolRxArea");
    look.ShowRxTime = action("MenuShowRxTime");
    look.MenuAbout = action("MenuAbout");
    look.ToolAbout = action("ToolAbout");
    look.TxBox = txBox_;
    look.RxBox = rxBox_;
    look.Column = qobject_cast<QBoxLayout*>(centralWidget()->layout());
    look.StatusBar = statusBar();
    look.ToolBar = toolBar_;
    look.ToolOpenPort = toolOpenPort_;
    look.ToolClosePort = action("ToolClosePort");
    look_ = new LookAndFeelController(db_.get(), *rxArea_, prompter_, SkinNames, look, this);
}

TMainForm::~TMainForm() {
    FormClose();
    // The areas and the dialog refer to the database, the link and the queue: they go first.
    delete look_;
    delete txArea_;
    delete rxArea_;
    delete commSettingDlg_;
    portCommands_.reset();
    db_.reset();
    // The adapter's receiving thread has ended (FormClose closed the link): the queue with any
    // records still in it, then the link.
    handOver_.reset();
    sender_.reset();
    canLink_.reset();
}

void TMainForm::FormCreate() {
    if (!db_ || !db_->IsOpen()) return;
    txArea_->BuildTxPages();
    // The transmit page editor's openers live with the area; the editor is created now, hidden.
    new TxPageOpeners(*txArea_, db_.get(), prompter_, this);
    RxChartPages& pages = rxArea_->ChartPages();
    // The charts' gradient follows the look: the Window colour of the default send box.
    pages.SampleSkinColor = [this] {
        const auto* box = txArea_->findChild<QWidget*>(QStringLiteral("cxGroupBoxDefault"));
        return (box ? box : static_cast<QWidget*>(this))->palette().color(QPalette::Window);
    };
    pages.ToolBarColor = [this](const QColor& color) {
        // A tool bar given a gradient keeps its own frame drawing unless its border is set, and
        // that paints the bar black; the gradient ends in the Window colour of the look now drawn
        // (a stop takes a colour, not a palette role).
        toolBar_->setStyleSheet(
            QStringLiteral("QToolBar#RzToolbar1 { border: none; background: qlineargradient(x1:0, y1:0, "
                           "x2:0, y2:1, stop:0 %1, stop:1 %2); }")
                .arg(color.name(), QApplication::palette().color(QPalette::Window).name()));
    };
    // The open command is available exactly while the port is closed.
    pages.PortOpen = [this] { return !menuOpenPort_->isEnabled(); };
    rxArea_->BuildRxPages(*db_, n22_);
    look_->LoadLookAndFeel();
    overviewDock_->Load();
    dbcCommands_->Load();
    signalDock_->Load();
    panelPort_->setText(QStringLiteral("串口已关闭"));
    look_->BuildSkinMenu();
}

void TMainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    statusUpdateTimer_->stop();
    rxPackageTimer_->stop();
    // A timed send must not run on while the window closes and the database goes away.
    if (txArea_) txArea_->StopAllTimers();
    // The settings dialog must not store anything once the database is closed.
    if (commSettingDlg_) commSettingDlg_->reject();
    // An edit still open in a grid is stored before the database goes away.
    if (txArea_ && db_ && db_->IsOpen())
        ReportFailure(prompter_, QStringLiteral("保存正在编辑的数据失败"),
                      [this] { txArea_->CommitOpenEditors(); });
    if (db_) db_->Close();
    // The adapter's receiving thread (a serial port's reader, the Qt SerialBus device thread)
    // ends here, before the queue and its lock can go away.
    if (canLink_) canLink_->Close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TMainForm::ExitClick() {
    close();
}

void TMainForm::TextDisplayClick() {
    const bool on = !rxArea_->TextDisplayOn();
    rxArea_->SetTextDisplayOn(on);
    menuTextDisplay_->setChecked(on);
    toolTextDisplay_->setIcon(TextDisplayIcon(on));
}

void TMainForm::ClearTextClick() {
    ReportFailure(prompter_, QStringLiteral("清空文本失败"), [this] { rxArea_->ClearText(); });
}

void TMainForm::ClearCountersClick() {
    portCommands_->ClearCounters();
    // The overview's counts start again with the link's.
    ReportFailure(prompter_, QStringLiteral("清空概览失败"), [this] { rxArea_->ClearOverview(); });
}

void TMainForm::ShowOverviewClick() {
    overviewDock_->ShowOverviewClick();
}

void TMainForm::ImportDbcClick() {
    dbcCommands_->ImportClick();
}

void TMainForm::ManageDbcClick() {
    dbcCommands_->ManageClick();
}

void TMainForm::ShowSignalsClick() {
    signalDock_->ShowSignalsClick();
}

void TMainForm::PortSettingsClick() {
    ReportFailure(prompter_, QStringLiteral("打开串口配置失败"), [this] { portCommands_->PortSettings(); });
}

void TMainForm::OpenPortClick() {
    ReportFailure(prompter_, QStringLiteral("打开串口失败"), [this] { portCommands_->OpenPort(); });
    // A saved capture log names the port its frames came from.
    if (canLink_->IsOpen()) {
        rxArea_->SetPortName(QString::fromStdString(canLink_->InterfaceName()));
    }
}

void TMainForm::ClosePortClick() {
    ReportFailure(prompter_, QStringLiteral("关闭串口失败"), [this] { portCommands_->ClosePort(); });
}

void TMainForm::StatusUpdateTimerTimer() {
    const ::CanLink& link = *canLink_;
    LinkCounters counters;
    counters.RxPackages = link.GetRxPackages();
    counters.TxPackages = link.GetTxPackages();
    counters.RxBytes = link.GetRxBytes();
    counters.TxBytes = link.GetTxBytes();
    counters.LostPackages = link.GetLostPackages();
    const LinkStatus::Shown shown = status_.Tick(counters, pendingRemoteCount_, link.Health(), link.Kind());
    LinkRates::Sample sample;
    sample.Micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    sample.RxFrames = counters.RxPackages;
    sample.TxFrames = counters.TxPackages;
    // Counted by the link where frames arrive and where they reach the line.
    sample.RxBits = canLink_->ReceivedBits();
    sample.TxBits = canLink_->SentBits();
    // The bus load needs the CAN bit rate, which only an open adapter can tell.
    const uint32_t bitrate = link.IsOpen() ? link.BusBitrate() : 0;
    ratesLabel_->setText(rates_.Tick(sample, bitrate).Text);

    lamp_->SetState(shown.Lamp, shown.HealthText);
    panelHealth_->setText(shown.HealthText);
    panelCounters_->setText(shown.CountersLine);
    if (!shown.SendDroppedText.isEmpty()) sendDroppedLabel_->setText(shown.SendDroppedText);
    sendDroppedLabel_->setVisible(!shown.SendDroppedText.isEmpty());
    if (!shown.CanErrorsText.isEmpty()) canErrorsLabel_->setText(shown.CanErrorsText);
    canErrorsLabel_->setVisible(!shown.CanErrorsText.isEmpty());
    const uint64_t dropped = rxArea_ ? rxArea_->DroppedLines() : 0;
    if (dropped > 0) droppedLabel_->setText(QStringLiteral("已丢弃接收记录：%1 行").arg(dropped));
    droppedLabel_->setVisible(dropped > 0);
    const uint64_t hidden = rxArea_ ? rxArea_->HiddenLines() : 0;
    if (hidden > 0) hiddenLabel_->setText(QStringLiteral("已隐藏 %1 行").arg(hidden));
    hiddenLabel_->setVisible(hidden > 0);
    statusBar()->repaint();
}

void TMainForm::RxPackageTimerTimer() {
    // The report's own event loop keeps this 1 ms timer firing: while it is open the ticks wait,
    // so a failure that repeats cannot stack one report on another. Frames wait in the queue.
    if (rxReportOpen_) return;
    // The receive area reports its own failures; this only keeps anything else from reaching
    // the event loop.
    try {
        rxArea_->RxPackageTimerTimer();
    } catch (const DatabaseError& e) {
        ReportRxFailure(e.What, e.DatabaseText);
    } catch (const std::exception& e) {
        ReportRxFailure(QStringLiteral("接收数据处理失败"), QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::ReportRxFailure(const QString& what, const QString& systemText) {
    const QScopedValueRollback<bool> open(rxReportOpen_, true);
    prompter_.ErrorReport(what, systemText);
}

void TMainForm::BuildWindow() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varnel v2.0"));
    textOnIcon_ = toolicons::TextDisplay(true);
    textOffIcon_ = toolicons::TextDisplay(false);

    BuildMenu();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    txBox_ = new QGroupBox(QStringLiteral("发送区域"), central);
    txBox_->setObjectName(QStringLiteral("GroupBoxTx"));
    txBox_->setFixedHeight(LookAndFeel::kDesignTxHeight);
    (new QVBoxLayout(txBox_))->setContentsMargins(2, 2, 2, 2);
    rxBox_ = new QGroupBox(QStringLiteral("接收区域"), central);
    rxBox_->setObjectName(QStringLiteral("GroupBoxRx"));
    (new QVBoxLayout(rxBox_))->setContentsMargins(2, 2, 2, 2);
    column->addWidget(txBox_, 0);
    column->addWidget(rxBox_, 1);
    setCentralWidget(central);

    BuildStatusBar();

    statusUpdateTimer_ = new QTimer(this);
    statusUpdateTimer_->setObjectName(QStringLiteral("StatusUpdateTimer"));
    statusUpdateTimer_->setInterval(100);
    connect(statusUpdateTimer_, &QTimer::timeout, this, &TMainForm::StatusUpdateTimerTimer);
    rxPackageTimer_ = new QTimer(this);
    rxPackageTimer_->setObjectName(QStringLiteral("RxPackageTimer"));
    rxPackageTimer_->setTimerType(Qt::PreciseTimer);
    // Each tick drains the whole queue, so a late tick loses nothing and needs no catch-up.
    rxPackageTimer_->setInterval(1);
    connect(rxPackageTimer_, &QTimer::timeout, this, &TMainForm::RxPackageTimerTimer);

    // The client area (below the menu) is 894 x 697.
    resize(894, 697 + menuBar()->sizeHint().height());
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    auto addMenu = [bar](const char* name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        // An item given a tool tip (a greyed item saying why) shows it; the others show none.
        menu->setToolTipsVisible(true);
        return menu;
    };

    QMenu* file = addMenu("MenuFile", QStringLiteral("文件"));
    connect(AddMenuItem(file, "MenuSaveRxLog", QStringLiteral("保存接收记录…")), &QAction::triggered, this,
            [this] { rxArea_->SaveRxLogClick(); });
    connect(AddMenuItem(file, "MenuOpenRxLog", QStringLiteral("打开接收记录…")), &QAction::triggered, this,
            [this] { rxArea_->OpenRxLogClick(); });
    file->addSeparator();
    connect(AddMenuItem(file, "MenuImportDbc", QStringLiteral("导入DBC…")), &QAction::triggered, this,
            &TMainForm::ImportDbcClick);
    connect(AddMenuItem(file, "MenuManageDbc", QStringLiteral("管理DBC…")), &QAction::triggered, this,
            &TMainForm::ManageDbcClick);
    file->addSeparator();
    connect(AddMenuItem(file, "MenuExit", QStringLiteral("退出")), &QAction::triggered, this,
            &TMainForm::ExitClick);

    QMenu* operate = addMenu("MenuOperate", QStringLiteral("操作"));
    menuTextDisplay_ = AddMenuItem(operate, "MenuTextDisplay", QStringLiteral("显示文本数据"));
    menuTextDisplay_->setCheckable(true);
    menuTextDisplay_->setChecked(true);
    connect(menuTextDisplay_, &QAction::triggered, this, &TMainForm::TextDisplayClick);
    connect(AddMenuItem(operate, "MenuClearCounters", QStringLiteral("清空计数")), &QAction::triggered, this,
            &TMainForm::ClearCountersClick);
    connect(AddMenuItem(operate, "MenuClearText", QStringLiteral("清空文本")), &QAction::triggered, this,
            &TMainForm::ClearTextClick);

    QMenu* port = addMenu("MenuPort", QStringLiteral("串口"));
    menuPortSettings_ = AddMenuItem(port, "MenuPortSettings", QStringLiteral("串口配置"));
    connect(menuPortSettings_, &QAction::triggered, this, &TMainForm::PortSettingsClick);
    menuOpenPort_ = AddMenuItem(port, "MenuOpenPort", QStringLiteral("打开串口"));
    connect(menuOpenPort_, &QAction::triggered, this, &TMainForm::OpenPortClick);
    connect(AddMenuItem(port, "MenuClosePort", QStringLiteral("关闭串口")), &QAction::triggered, this,
            &TMainForm::ClosePortClick);

    // Filled at run time with one entry per transmit page and per chart page.
    QMenu* settings = addMenu("MenuSettings", QStringLiteral("设置"));
    n21_ = AddSubMenu(settings, "N21", QStringLiteral("发送设置"));
    n22_ = AddSubMenu(settings, "N22", QStringLiteral("接收设置"));

    QMenu* view = addMenu("MenuView", QStringLiteral("界面显示"));
    AddMenuItem(view, "MenuNativeStyle", QStringLiteral("使用本地外观"))->setCheckable(true);
    QMenu* kinds = AddSubMenu(view, "MenuSkinKind", QStringLiteral("显示风格"));
    const std::pair<const char*, const char*> kindItems[] = {{"MenuKindUseSkins", "使用皮肤"},
                                                             {"MenuKindFlat", "Flat"},
                                                             {"MenuKindStandard", "Standard"},
                                                             {"MenuKindUltraFlat", "UltraFlat"},
                                                             {"MenuKindOffice11", "Office11"}};
    for (const auto& [name, caption] : kindItems)
        AddMenuItem(kinds, name, QString::fromUtf8(caption))->setCheckable(true);
    // One item per skin name, built with the stored look at the end of FormCreate.
    AddSubMenu(view, "MenuSkins", QStringLiteral("皮肤设定"));
    QAction* txSwitch = AddMenuItem(view, "MenuTxArea", QStringLiteral("显示/隐藏发送区域"));
    QAction* rxSwitch = AddMenuItem(view, "MenuRxArea", QStringLiteral("显示/隐藏接收区域"));
    for (QAction* areaSwitch : {txSwitch, rxSwitch}) {
        areaSwitch->setCheckable(true);
        areaSwitch->setChecked(true);
    }
    // Ticked from the stored switch when the look is loaded.
    AddMenuItem(view, "MenuShowRxTime", QStringLiteral("显示接收时间"))->setCheckable(true);
    // Ticked from the stored switch at start-up (OverviewDock).
    menuShowOverview_ = AddMenuItem(view, "MenuShowOverview", QStringLiteral("显示ID概览"));
    menuShowOverview_->setCheckable(true);
    // Ticked from the stored switch at start-up (SignalDock).
    menuShowSignals_ = AddMenuItem(view, "MenuShowSignals", QStringLiteral("显示信号"));
    menuShowSignals_->setCheckable(true);

    QMenu* help = addMenu("MenuHelp", QStringLiteral("帮助"));
    AddMenuItem(help, "MenuAbout", QStringLiteral("关于"));
}

void TMainForm::BuildToolBar() {
    // Its title is what accessibility tools call it; RzToolbar1 stays its object name.
    toolBar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolBar_->setObjectName(QStringLiteral("RzToolbar1"));
    toolBar_->setAccessibleName(QStringLiteral("工具栏"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    auto addTool = [this](const char* name, const QIcon& icon, const QString& hint) {
        QAction* action = toolBar_->addAction(icon, hint);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        return action;
    };
    // A picture of the style's is taken again from every look drawn.
    auto addStandardTool = [&](const char* name, QStyle::StandardPixmap picture, const QString& hint) {
        QAction* action = addTool(name, style()->standardIcon(picture), hint);
        action->setProperty(kStandardPictureProperty, int(picture));
        return action;
    };

    // The port's pictures are drawn in the ink of each look drawn (WindowLook).
    toolOpenPort_ =
        addTool("ToolOpenPort", style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("打开串口"));
    connect(toolOpenPort_, &QAction::triggered, this, &TMainForm::OpenPortClick);
    connect(addTool("ToolClosePort", style()->standardIcon(QStyle::SP_MediaStop), QStringLiteral("关闭串口")),
            &QAction::triggered, this, &TMainForm::ClosePortClick);
    toolPortSettings_ =
        addStandardTool("ToolPortSettings", QStyle::SP_FileDialogDetailedView, QStringLiteral("串口设置"));
    connect(toolPortSettings_, &QAction::triggered, this, &TMainForm::PortSettingsClick);
    toolBar_->addSeparator();
    toolTextDisplay_ = addTool("ToolTextDisplay", textOnIcon_, QStringLiteral("开启/关闭文本显示"));
    connect(toolTextDisplay_, &QAction::triggered, this, &TMainForm::TextDisplayClick);
    connect(addStandardTool("ToolClearText", QStyle::SP_DialogResetButton, QStringLiteral("清空文本")),
            &QAction::triggered, this, &TMainForm::ClearTextClick);
    connect(addStandardTool("ToolClearCounters", QStyle::SP_BrowserReload, QStringLiteral("清空计数器")),
            &QAction::triggered, this, &TMainForm::ClearCountersClick);
    toolBar_->addSeparator();
    addStandardTool("ToolTxArea", QStyle::SP_ArrowUp, QStringLiteral("显示/隐藏发送区域"));
    addStandardTool("ToolRxArea", QStyle::SP_ArrowDown, QStringLiteral("显示/隐藏接收区域"));
    toolBar_->addSeparator();
    addStandardTool("ToolAbout", QStyle::SP_MessageBoxInformation, QStringLiteral("关于"));
    // The bar's own button for the tools a narrow window cannot show is a check box without a
    // caption: it is named like the tool buttons, by its hint.
    if (auto* more = toolBar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setToolTip(QStringLiteral("更多工具"));
        more->setAccessibleName(QStringLiteral("更多工具"));
    }
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("dxStatusBar1"));
    auto panel = [bar](const char* name, int width, int stretch) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(name));
        // The panels keep their designed widths and grow when a device path or a large counter
        // needs more room, so nothing the user must read is cut off.
        if (width > 0) label->setMinimumWidth(width);
        bar->addWidget(label, stretch);
        return label;
    };
    panelPort_ = panel("StatusPanelPort", 170, 0);
    panelCounters_ = panel("StatusPanelCounters", 350, 0);
    ratesLabel_ = panel("StatusRates", 0, 0);
    lamp_ = new StatusLamp(bar);
    bar->addWidget(lamp_, 0);
    panelHealth_ = panel("StatusPanelHealth", 0, 1);
    droppedLabel_ = new QLabel(bar);
    droppedLabel_->setObjectName(QStringLiteral("StatusDroppedLines"));
    bar->addPermanentWidget(droppedLabel_);
    droppedLabel_->hide();
    // Lines the display filter keeps from view: they are still held, saved and counted.
    hiddenLabel_ = new QLabel(bar);
    hiddenLabel_->setObjectName(QStringLiteral("StatusHiddenLines"));
    bar->addPermanentWidget(hiddenLabel_);
    hiddenLabel_->hide();
    sendDroppedLabel_ = new QLabel(bar);
    sendDroppedLabel_->setObjectName(QStringLiteral("StatusSendDropped"));
    bar->addPermanentWidget(sendDroppedLabel_);
    sendDroppedLabel_->hide();
    canErrorsLabel_ = new QLabel(bar);
    canErrorsLabel_->setObjectName(QStringLiteral("StatusCanErrors"));
    bar->addPermanentWidget(canErrorsLabel_);
    canErrorsLabel_->hide();
    // The receive counters count the adapter's frames only: an opened log says what it brought.
    logOpenedLabel_ = new QLabel(bar);
    logOpenedLabel_->setObjectName(QStringLiteral("StatusLogOpened"));
    bar->addPermanentWidget(logOpenedLabel_);
    logOpenedLabel_->hide();
}
