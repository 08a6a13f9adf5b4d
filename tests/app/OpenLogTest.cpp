// "打开接收记录…" through the main window: the window's thread waits for the reader's batches
// instead of asking for them again and again, and the status bar says how many frames the open
// brought (the receive counters count the adapter's frames only).

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "AppFixture.h"
#include "CaptureLoad.h"
#include "RxArea.h"

namespace {

class OpenLogTest : public AppFixture {};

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

}  // namespace
