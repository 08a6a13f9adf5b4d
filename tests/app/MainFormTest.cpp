// The main window's start, design, switches, closing and start failures.

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

#include "AppFixture.h"
#include "CommSettingDlg.h"
#include "ConfigDatabase.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "RxArea.h"
#include "RxHandOver.h"
#include "SendEngine.h"
#include "StatusLamp.h"
#include "TestFrames.h"
#include "TxArea.h"
#include "WaitUntil.h"

namespace {

using MainFormTest = AppFixture;

// A prompter whose "发生错误！" box cannot be made (Message throws, as an out-of-memory box
// would) and whose error report runs code while it is open, as the real report's event loop
// runs the receive timer.
class NestedLoopPrompter : public ScriptedPrompter {
public:
    // Records the box through the base class before throwing, so `shown` still lists the attempted
    // box even though the call fails, while Reports() below leaves it out.
    void Message(const QString& title, const QString& text, Icon icon, const QString& detail = {}) override {
        ScriptedPrompter::Message(title, text, icon, detail);
        throw std::bad_alloc();
    }
    // Records the report, then tracks nesting: depth counts reports open right now and deepest
    // keeps the highest depth ever reached, which the test checks stays at 1 to prove that no
    // report opened inside another.
    void ErrorReport(const QString& what, const QString& systemText) override {
        ScriptedPrompter::ErrorReport(what, systemText);
        ++depth;
        deepest = std::max(deepest, depth);
        // Only the outermost report runs the loop, so a re-entering tick stays bounded.
        if (whileOpen && depth == 1) whileOpen();
        --depth;
    }
    // Counts only the ErrorReport entries in `shown`, so the Message entries left by the throwing
    // Message are ignored; one failed box plus one report gives 1.
    size_t Reports() const {
        return size_t(std::count_if(shown.begin(), shown.end(),
                                    [](const Shown& s) { return s.kind == Kind::ErrorReport; }));
    }
    int depth = 0;
    int deepest = 0;
    // Stands in for the report's event loop; when empty, the report returns at once.
    std::function<void()> whileOpen;
};

// Builds a seeded one-byte frame and passes its in-memory bytes, sizeof(CanMessage) of them, to
// the static receive callback with the hand-over as context, as if the adapter had delivered it;
// the last argument is a fixed timestamp.
void QueueDataFrame(RxHandOver& handOver, uint32_t id) {
    const CanMessage m = SeededFrame(id, 1);
    RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m, 1'700'000'000'000'000);
}

TEST_F(MainFormTest, FirstStartInAnEmptyFolderCreatesTheDatabaseAndShowsAClosedHealthyLink) {
    // The fixture's folder must start without the database, or the creation check below would
    // prove nothing.
    ASSERT_FALSE(QFileInfo::exists(DbPath()));
    auto form = MakeForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(QFileInfo(DbPath()).isFile());
    EXPECT_TRUE(form->Database()->IsOpen());
    // A healthy first start raises no prompt of any kind.
    EXPECT_TRUE(prompter.shown.empty());

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Varnel v2.0"));
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("串口已关闭"));
    // The default settings row: the first legacy port at 115200, used without the dialog.
    EXPECT_EQ(form->CommSettingDlg().SelectedPort, QStringLiteral("1"));
    EXPECT_EQ(form->CommSettingDlg().SelectedBaudRate, 115200);
    EXPECT_FALSE(form->CanLink().IsOpen());

    // The slot is called by hand because the timer only fires in the event loop, which this test
    // never runs.
    form->StatusUpdateTimerTimer();
    EXPECT_EQ(Panel(*form, "StatusPanelCounters"),
              QStringLiteral("RxMsgs:0, TxMsgs:0, RxBytes:0, TxBytes:0"));
    StatusLamp* lamp = Find<StatusLamp>(form.get(), "StatusLamp");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->State(), LampState::Green);
    EXPECT_EQ(Panel(*form, "StatusPanelHealth"), QStringLiteral("正常"));
    // isVisibleTo is used because the form is never shown; it tells whether the label would appear
    // once the form is.
    EXPECT_FALSE(Find<QLabel>(form.get(), "StatusDroppedLines")->isVisibleTo(form.get()));
    EXPECT_EQ(Find<QLabel>(form.get(), "StatusPanelPort")->width(), 170);
    EXPECT_EQ(Find<QLabel>(form.get(), "StatusPanelCounters")->width(), 350);

    QGroupBox* tx = Find<QGroupBox>(form.get(), "GroupBoxTx");
    QGroupBox* rx = Find<QGroupBox>(form.get(), "GroupBoxRx");
    ASSERT_TRUE(tx && rx);
    EXPECT_EQ(tx->title(), QStringLiteral("发送区域"));
    EXPECT_EQ(tx->height(), 200);
    EXPECT_EQ(rx->title(), QStringLiteral("接收区域"));
    EXPECT_TRUE(tx->isAncestorOf(&form->Tx()));
    EXPECT_TRUE(rx->isAncestorOf(&form->Rx()));
    EXPECT_EQ(form->width(), 894);
    EXPECT_EQ(form->SkinNames.size(), 19);
    EXPECT_EQ(form->SkinNames.front(), QStringLiteral("Blue"));
    EXPECT_EQ(form->SkinNames.back(), QStringLiteral("Valentine"));

    // Both timers are armed; they fire only in the event loop.
    EXPECT_TRUE(form->StatusUpdateTimer()->isActive());
    EXPECT_EQ(form->StatusUpdateTimer()->interval(), 100);
    EXPECT_TRUE(form->RxPackageTimer()->isActive());
    // PreciseTimer keeps the 1 ms interval from being rounded by coarse timer handling, which may
    // shift a timeout by a few percent.
    EXPECT_EQ(form->RxPackageTimer()->interval(), 1);
    EXPECT_EQ(form->RxPackageTimer()->timerType(), Qt::PreciseTimer);
}

// Each check streams the object name, so a failure names the menu or item at fault.
TEST_F(MainFormTest, MenuHoldsEveryItemWithItsCaptionAndTick) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    const struct {
        const char* menu;
        const char* caption;
    } menus[] = {{"MenuFile", "文件"},     {"MenuOperate", "操作"},      {"MenuPort", "串口"},
                 {"MenuSettings", "设置"}, {"MenuView", "界面显示"},     {"N21", "发送设置"},
                 {"N22", "接收设置"},      {"MenuSkinKind", "显示风格"}, {"MenuSkins", "皮肤设定"},
                 {"MenuHelp", "帮助"}};
    for (const auto& m : menus) {
        QMenu* menu = Find<QMenu>(form.get(), m.menu);
        ASSERT_TRUE(menu) << m.menu;
        // The captions are UTF-8 literals, hence fromUtf8 rather than a Latin-1 conversion.
        EXPECT_EQ(menu->title(), QString::fromUtf8(m.caption)) << m.menu;
    }

    const struct {
        const char* parent;
        const char* item;
        const char* caption;
        bool checkable, checked;
    } items[] = {
        {"MenuFile", "MenuSaveRxLog", "保存接收记录…", false, false},
        {"MenuFile", "MenuOpenRxLog", "打开接收记录…", false, false},
        {"MenuFile", "MenuImportDbc", "导入DBC…", false, false},
        {"MenuFile", "MenuManageDbc", "管理DBC…", false, false},
        {"MenuFile", "MenuExit", "退出", false, false},
        {"MenuOperate", "MenuTextDisplay", "显示文本数据", true, true},
        {"MenuOperate", "MenuClearCounters", "清空计数", false, false},
        {"MenuOperate", "MenuClearText", "清空文本", false, false},
        {"MenuPort", "MenuPortSettings", "串口配置", false, false},
        {"MenuPort", "MenuOpenPort", "打开串口", false, false},
        {"MenuPort", "MenuClosePort", "关闭串口", false, false},
        // The look of a new workspace: the native look, skins on.
        {"MenuView", "MenuNativeStyle", "使用本地外观", true, true},
        {"MenuSkinKind", "MenuKindUseSkins", "使用皮肤", true, true},
        {"MenuSkinKind", "MenuKindFlat", "Flat", true, false},
        {"MenuSkinKind", "MenuKindStandard", "Standard", true, false},
        {"MenuSkinKind", "MenuKindUltraFlat", "UltraFlat", true, false},
        {"MenuSkinKind", "MenuKindOffice11", "Office11", true, false},
        {"MenuView", "MenuTxArea", "显示/隐藏发送区域", true, true},
        {"MenuView", "MenuRxArea", "显示/隐藏接收区域", true, true},
        {"MenuView", "MenuShowRxTime", "显示接收时间", true, false},
        {"MenuView", "MenuShowOverview", "显示ID概览", true, false},
        {"MenuView", "MenuShowSignals", "显示信号", true, false},
        {"MenuHelp", "MenuAbout", "关于", false, false},
    };
    // checkable and checked give the tick state a new workspace starts with; the last check also
    // proves each item sits in the listed menu.
    for (const auto& i : items) {
        QAction* action = Action(*form, i.item);
        ASSERT_TRUE(action) << i.item;
        EXPECT_EQ(action->text(), QString::fromUtf8(i.caption)) << i.item;
        EXPECT_EQ(action->isCheckable(), i.checkable) << i.item;
        EXPECT_EQ(action->isChecked(), i.checked) << i.item;
        EXPECT_TRUE(Find<QMenu>(form.get(), i.parent)->actions().contains(action)) << i.item;
    }
    // The order within the menus that have several entries.
    auto names = [&](const char* menu) {
        QStringList list;
        for (QAction* a : Find<QMenu>(form.get(), menu)->actions())
            list << a->objectName();
        return list;
    };
    EXPECT_EQ(names("MenuFile"), QStringList({"MenuSaveRxLog", "MenuOpenRxLog", "", "MenuImportDbc",
                                              "MenuManageDbc", "", "MenuExit"}));
    EXPECT_EQ(names("MenuOperate"), QStringList({"MenuTextDisplay", "MenuClearCounters", "MenuClearText"}));
    EXPECT_EQ(names("MenuPort"), QStringList({"MenuPortSettings", "MenuOpenPort", "MenuClosePort"}));
    // Submenus appear in their parent's list under item names such as N21Item, not the names Find
    // uses for the menus themselves.
    EXPECT_EQ(names("MenuSettings"), QStringList({"N21Item", "N22Item"}));
    EXPECT_EQ(names("MenuView"),
              QStringList({"MenuNativeStyle", "MenuSkinKindItem", "MenuSkinsItem", "MenuTxArea", "MenuRxArea",
                           "MenuShowRxTime", "MenuShowOverview", "MenuShowSignals"}));
}

TEST_F(MainFormTest, ToolBarHoldsTheTwelveEntriesInOrderWithTheirHints) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // Twelve entries: nine tool actions and three separators.
    QToolBar* bar = Find<QToolBar>(form.get(), "RzToolbar1");
    ASSERT_TRUE(bar);
    const struct {
        const char* name;
        const char* hint;  // nullptr: a separator
    } expected[] = {{"ToolOpenPort", "打开串口"},
                    {"ToolClosePort", "关闭串口"},
                    {"ToolPortSettings", "串口设置"},
                    {nullptr, nullptr},
                    {"ToolTextDisplay", "开启/关闭文本显示"},
                    {"ToolClearText", "清空文本"},
                    {"ToolClearCounters", "清空计数器"},
                    {nullptr, nullptr},
                    {"ToolTxArea", "显示/隐藏发送区域"},
                    {"ToolRxArea", "显示/隐藏接收区域"},
                    {nullptr, nullptr},
                    {"ToolAbout", "关于"}};
    const QList<QAction*> actions = bar->actions();
    // The size is asserted first so that indexing `expected[i]` below stays in range.
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        // A null name marks a separator; only its separator flag is checked.
        if (!expected[i].name) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(actions[i]->objectName(), QLatin1String(expected[i].name)) << i;
        EXPECT_EQ(actions[i]->toolTip(), QString::fromUtf8(expected[i].hint)) << i;
        EXPECT_FALSE(actions[i]->icon().isNull()) << i;
        // An accessibility client reads each tool button by its hint.
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(bar->widgetForAction(actions[i]));
        ASSERT_TRUE(button) << i;
        EXPECT_EQ(button->text(QAccessible::Name), QString::fromUtf8(expected[i].hint)) << i;
    }
    // Nothing on the bar is nameless, the bar's own button for tools a narrow window hides included.
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(whole);
    // Walks every accessible child of the bar, including the extension button; separators are
    // skipped, and the role is printed so a nameless child can be identified.
    for (int i = 0; i < whole->childCount(); ++i) {
        QAccessibleInterface* part = whole->child(i);
        if (part->object() && part->object()->inherits("QToolBarSeparator")) continue;
        EXPECT_FALSE(part->text(QAccessible::Name).isEmpty()) << i << " " << int(part->role());
    }
}

TEST_F(MainFormTest, TextDisplaySwitchFlipsTheTickThePictureAndTheReceiveArea) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QAction* menu = Action(*form, "MenuTextDisplay");
    QAction* tool = Action(*form, "ToolTextDisplay");
    ASSERT_TRUE(menu && tool);
    // Comparing cache keys tells the icons apart; the next line makes sure the two states really
    // use different icons, or these checks would pass for any picture.
    EXPECT_EQ(tool->icon().cacheKey(), form->TextDisplayIcon(true).cacheKey());
    EXPECT_NE(form->TextDisplayIcon(true).cacheKey(), form->TextDisplayIcon(false).cacheKey());

    // The item starts checked, so one trigger turns text display off and the tool button's picture
    // follows.
    menu->trigger();
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(form->Rx().TextDisplayOn());
    EXPECT_EQ(tool->icon().cacheKey(), form->TextDisplayIcon(false).cacheKey());

    // The tool button turns it back on and the menu's tick follows, so both actions stay in step
    // whichever one is used.
    tool->trigger();
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(form->Rx().TextDisplayOn());
    EXPECT_EQ(tool->icon().cacheKey(), form->TextDisplayIcon(true).cacheKey());
}

TEST_F(MainFormTest, ExitClosesTheWindowTheSettingsDialogTheDatabaseAndTheLink) {
    // A pseudo-terminal pair gives a real serial device; storing its slave path as the port lets
    // OpenPortClick open an actual link.
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    ASSERT_TRUE(form->isVisible());
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    // Close through the tool button and reopen while the settings dialog is up, so exit meets an
    // open link and an open dialog together.
    Action(*form, "ToolClosePort")->trigger();
    Action(*form, "ToolPortSettings")->trigger();
    ASSERT_TRUE(form->CommSettingDlg().isVisible());
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());

    Action(*form, "MenuExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CommSettingDlg().isVisible());
    EXPECT_FALSE(form->Database()->IsOpen());
    EXPECT_FALSE(form->CanLink().IsOpen());
    // Exit stops both of the form's timers as well.
    EXPECT_FALSE(form->StatusUpdateTimer()->isActive());
    EXPECT_FALSE(form->RxPackageTimer()->isActive());
    EXPECT_TRUE(prompter.shown.empty());
    // The database is free again: another window can start on it.
    auto next = MakeForm();
    EXPECT_TRUE(next);
}

TEST_F(MainFormTest, ClosingStopsTheTimedSendOfEveryTransmitPage) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    std::vector<QTimer*> timers;
    for (const auto& sc : form->Tx().Engine().SendControls) {
        // Entries without a control or without a timer are skipped; only real timers are
        // collected.
        if (sc && sc->Timer) timers.push_back(sc->Timer);
    }
    ASSERT_FALSE(timers.empty());
    EXPECT_EQ(timers.front(), Find<QTimer>(form.get(), "AutoSendTimerDefault"));
    for (QTimer* timer : timers)
        timer->start();
    // close rather than reset keeps the form object alive, so its database and timers can still be
    // queried.
    form->close();
    EXPECT_FALSE(form->Database()->IsOpen());
    for (QTimer* timer : timers)
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
}

TEST_F(MainFormTest, AFailingReceiveTickIsReportedOnceAndDoesNotRunUnderItsReport) {
    NestedLoopPrompter boxes;
    QString error;
    // The form gets the nested prompter instead of the fixture's.
    auto form = TMainForm::Create(dir.path(), boxes, &error);
    ASSERT_TRUE(form) << error.toStdString();
    // Every frame fed to the chart pages throws, so each tick that takes a frame fails.
    form->Rx().SetFeedChartPages([](const CanMessage&) { throw std::runtime_error("chart"); });
    size_t waitingUnderReport = 0;
    boxes.whileOpen = [&] {
        // The 1 ms timer fires on under the report, with more failing frames arriving.
        for (uint32_t i = 0; i < 5; ++i) {
            QueueDataFrame(form->HandOver(), 0x200 + i);
            form->RxPackageTimerTimer();
        }
        // Read before the report closes; 5 means none of the five frames queued under the report
        // was taken.
        waitingUnderReport = form->HandOver().Size();
    };
    // One frame and one tick cause the first failure, whose report runs whileOpen.
    QueueDataFrame(form->HandOver(), 0x100);
    form->RxPackageTimerTimer();
    // Five more ticks ran under that report with failing frames waiting, yet there is still one
    // report.
    EXPECT_EQ(boxes.Reports(), 1u);
    EXPECT_EQ(boxes.deepest, 1);
    // The ticks under the report took nothing: the frames waited for it to close.
    EXPECT_EQ(waitingUnderReport, 5u);

    // Once it is closed the ticks run again, and a new failure is reported again.
    boxes.whileOpen = nullptr;
    // With whileOpen cleared, this tick drains the five waiting frames and fails once more, so the
    // queue empties and the count goes from 1 to 2.
    form->RxPackageTimerTimer();
    EXPECT_EQ(form->HandOver().Size(), 0u);
    EXPECT_EQ(boxes.Reports(), 2u);
    EXPECT_EQ(boxes.deepest, 1);
    form.reset();
}

TEST_F(MainFormTest, AnUnusableDatabaseGivesNoWindowAndAReasonAndIsLeftAsItWas) {
    const QByteArray text = "this is a text file, not a database\n";
    {
        QFile file(DbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString error;
    auto form = TMainForm::Create(dir.path(), prompter, &error);
    EXPECT_FALSE(form);
    EXPECT_FALSE(error.isEmpty());
    QFile file(DbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are unchanged: the refused start neither truncated nor rewrote the file.
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(MainFormTest, ASecondWindowOnTheSameDatabaseIsRefusedWithAReason) {
    auto first = MakeForm();
    ASSERT_TRUE(first);
    QString error;
    // Same folder as the first window; the refusal comes back as a non-empty reason in `error`.
    auto second = TMainForm::Create(dir.path(), prompter, &error);
    EXPECT_FALSE(second);
    EXPECT_FALSE(error.isEmpty());
    // The first one is untouched by the refused start.
    EXPECT_TRUE(first->Database()->IsOpen());
}

TEST_F(MainFormTest, ClosingWhileFramesArriveEndsTheReaderBeforeTheQueueGoesAway) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());

    std::atomic<bool> stop{false};
    // Writes frames until stopped; `i & 0x7FF` keeps each identifier within 11 bits.
    std::thread writer([&] {
        for (uint32_t i = 0; !stop.load(); ++i) {
            // A full buffer after the port closed is waited out briefly, then the loop goes on.
            pty.WriteFrame(SeededFrame(i & 0x7FF, uint8_t(i)), std::chrono::milliseconds(50));
        }
    });
    // The event loop runs the receive timer meanwhile.
    EXPECT_TRUE(WaitFor([&] { return form->Rx().LineCount() > 100; }, 10000, true));
    // The close happens while the writer is still sending, so the link is shut under live input.
    form->close();
    EXPECT_FALSE(form->CanLink().IsOpen());
    // The form is destroyed before the writer stops, so teardown also runs with frames still
    // arriving.
    form.reset();
    stop.store(true);
    // The join must come before the thread object is destroyed; destroying a joinable std::thread
    // ends the program.
    writer.join();
}

}  // namespace

TEST_F(MainFormTest, TheStatusBarSaysHowManyLinesTheFilterHidesAndTheFilterOutlivesARestart) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QLabel* hidden = Find<QLabel>(form.get(), "StatusHiddenLines");
    ASSERT_TRUE(hidden);
    // Five frames, three of them with identifier 0x7DF.
    for (uint32_t id : {0x100u, 0x7DFu, 0x200u, 0x7DFu, 0x7DFu})
        QueueDataFrame(form->HandOver(), id);
    form->RxPackageTimerTimer();
    form->StatusUpdateTimerTimer();
    // With no filter set, nothing is hidden and the label stays out of view.
    EXPECT_FALSE(hidden->isVisibleTo(form.get()));

    // The filter hides identifier 7DF, which matches three of the five lines.
    form->Rx().SetDisplayFilterText(QStringLiteral("!7DF"));
    // The filter's scan of the lines held reports back through the view's refreshes.
    ASSERT_TRUE(WaitUntil([&] {
        // Events are processed on each poll so that the filter's scan can report back to the view.
        QCoreApplication::processEvents();
        return form->Rx().HiddenLines() == 3;
    }));
    form->StatusUpdateTimerTimer();
    EXPECT_TRUE(hidden->isVisibleTo(form.get()));
    EXPECT_EQ(hidden->text(), QStringLiteral("已隐藏 3 行"));
    // Hidden lines are kept, not removed: all five are still held.
    EXPECT_EQ(form->Rx().LineCount(), 5u);

    form.reset();
    // A new form on the same folder brings the filter text back.
    form = MakeForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Rx().DisplayFilterText(), QStringLiteral("!7DF"));
    // Clearing the filter and running one status tick hides the label again.
    form->Rx().SetDisplayFilterText(QString());
    form->StatusUpdateTimerTimer();
    EXPECT_FALSE(Find<QLabel>(form.get(), "StatusHiddenLines")->isVisibleTo(form.get()));
    EXPECT_TRUE(prompter.shown.empty());
}
