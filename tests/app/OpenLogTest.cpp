// "打开接收记录…" through the main window: the window's thread waits for the reader's batches
// instead of asking for them again and again, and the status bar says how many frames the open
// brought (the receive counters count the adapter's frames only).

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include "AppFixture.h"
#include "CaptureCommands.h"
#include "CaptureLoad.h"
#include "RxArea.h"

namespace {

class OpenLogTest : public AppFixture {};

// The progress dialogs on screen.
int VisibleProgressDialogs() {
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) != nullptr && w->isVisible()) ++visible;
    return visible;
}

TEST_F(OpenLogTest, TheWindowWaitsForTheReadersBatchesAndTheStatusBarSaysWhatTheOpenBrought) {
    constexpr uint64_t kBatches = 5;
    constexpr uint64_t kFrames = kBatches * CaptureLoad::kBatchFrames - 1000;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (uint64_t i = 0; i < kFrames; ++i) {
            if (i == 10) f.write("not a frame\n");
            f.write(QStringLiteral("(1700000000.%1) can0 %2#0102030405060708\n")
                        .arg(i % 1000000, 6, 10, QLatin1Char('0'))
                        .arg(i & 0x7FF, 3, 16, QLatin1Char('0'))
                        .toLatin1());
        }
    }
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // The window's own timers are stopped, so that every turn of the event loop counted is the
    // open's.
    form->RxPackageTimer()->stop();
    form->StatusUpdateTimer()->stop();
    EXPECT_TRUE(Find<QLabel>(form.get(), "StatusLogOpened")->isHidden());

    QEventLoop loop;
    uint64_t turns = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     [&] { ++turns; });
    QObject::connect(&form->Rx(), &RxArea::LogOpened, &loop, &QEventLoop::quit);
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    prompter.openFileAnswers.push_back(path);
    QElapsedTimer open;
    open.start();
    Action(*form, "MenuOpenRxLog")->trigger();
    loop.exec();
    const qint64 ms = open.elapsed();

    ASSERT_EQ(form->Rx().LineCount(), kFrames);
    // Asking for batches over and over turns the loop tens of thousands of times a second;
    // waiting for the reader's wake costs a few turns per batch and per repaint.
    EXPECT_LT(turns, 20 * kBatches + uint64_t(ms) / 10 + 100) << "in " << ms << " ms";
    QLabel* opened = Find<QLabel>(form.get(), "StatusLogOpened");
    EXPECT_FALSE(opened->isHidden());
    EXPECT_EQ(opened->text(), QStringLiteral("已打开 %1 帧").arg(kFrames));
    // The skipped line is reported as before.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.Texts().last(), QStringLiteral("接收记录中有 1 行无法读取，已跳过：第 11 行。"));
}

// A box that follows an open or a save is the only thing on screen: the finished progress dialog
// is gone before it shows and stays gone while the box waits for its answer, however quick the
// work was (a dialog coming back over the box would block the box's buttons).
TEST_F(OpenLogTest, TheProgressDialogIsGoneBeforeAndWhileTheBoxThatFollowsIsUp) {
    const QString badLines = dir.filePath(QStringLiteral("bad.log"));
    {
        QFile f(badLines);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("(1.000000) can0 123#11\n(1.000001) can0 43E# 00 90\n");
    }
    struct Case {
        const char* name;
        const char* action;
        QString path;
        ScriptedPrompter::Kind kind;
    };
    const Case cases[] = {
        {"lines skipped", "MenuOpenRxLog", badLines, ScriptedPrompter::Kind::Message},
        {"missing log", "MenuOpenRxLog", dir.filePath(QStringLiteral("missing.log")),
         ScriptedPrompter::Kind::ErrorReport},
        {"save that fails", "MenuSaveRxLog", dir.filePath(QStringLiteral("no-such-folder/saved.log")),
         ScriptedPrompter::Kind::ErrorReport},
    };
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    struct Seen {
        ScriptedPrompter::Kind kind;
        int whenShown;
        int whileUp;
    };
    std::vector<Seen> seen;
    prompter.whileShown = [&](const ScriptedPrompter::Shown& box) {
        if (box.kind != ScriptedPrompter::Kind::Message && box.kind != ScriptedPrompter::Kind::ErrorReport)
            return;
        const int whenShown = VisibleProgressDialogs();
        // A real box runs the event loop until it is answered: this one for well past the
        // progress dialog's minimum duration.
        QEventLoop answer;
        QTimer::singleShot(1000, &answer, &QEventLoop::quit);
        answer.exec();
        seen.push_back({box.kind, whenShown, VisibleProgressDialogs()});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        if (QString(c.action) == QStringLiteral("MenuOpenRxLog"))
            prompter.openFileAnswers.push_back(c.path);
        else
            prompter.saveFileAnswers.push_back(c.path);
        Action(*form, c.action)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }, 20000, true));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, c.kind);
        EXPECT_EQ(seen[0].whenShown, 0);
        EXPECT_EQ(seen[0].whileUp, 0);
        EXPECT_TRUE(WaitFor([&] { return !form->Rx().Capture().Busy(); }, 5000, true));
    }
    prompter.whileShown = nullptr;
}

}  // namespace
