// The window and the adapter end to end: the port commands enable the send boxes, unanswered
// remote frames and received data drive the lamp, a peer that stops reading never holds the
// window, and a vanished peer is shown.

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "AppFixture.h"
#include "CommSettingDlg.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "LinkStatus.h"
#include "LoopGaps.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "StatusLamp.h"
#include "TestFrames.h"

namespace {

const QString kBroken = QStringLiteral("串口连接中断，请检查连接");
const QString kStalled = QStringLiteral("适配器未接收数据");

class LinkHealthTest : public AppFixture {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Ok()); }

    // Stores `count` ticked rows of the basic page, all of the given type ("数据帧", "远程帧"),
    // and the pseudo-terminal as the port, then makes the window over them. The status timer
    // is driven by the test alone.
    void MakeWindow(int count, const QString& type) {
        QString error;
        {
            std::unique_ptr<ConfigDatabase> db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
            ASSERT_TRUE(db) << error.toStdString();
            {
                ConfigQuery q(*db);
                WritePortSettings(q, QString::fromStdString(pty.SlavePath()), 115200);
                std::vector<TxRecordTexts> rows(static_cast<size_t>(count));
                for (size_t i = 0; i < rows.size(); ++i) {
                    TxRecordTexts& r = rows[i];
                    r.Checked = QStringLiteral("1");
                    r.MsgID = QString::number(0x100 + i, 16);
                    r.DataLen = QStringLiteral("8");
                    for (int b = 0; b < 8; ++b)
                        r.Data[size_t(b)] = QString::number(b + 1, 16);
                    r.Format = QStringLiteral("标准帧");
                    r.Type = type;
                    r.TxInterval = QStringLiteral("0");
                }
                RewriteTxPage(*db, q, kBasicTxPageId, rows);
            }
            db->Close();
        }
        form = MakeForm();
        ASSERT_TRUE(form);
        form->StatusUpdateTimer()->stop();
        form->show();
        lamp = Find<StatusLamp>(form.get(), "StatusLamp");
        send = Find<QPushButton>(form.get(), "cxButtonSendDefault");
        autoSend = Find<QCheckBox>(form.get(), "cxCheckBoxAutoSendDefault");
        interval = Find<QLineEdit>(form.get(), "cxMaskEditSendIntervalDefault");
        sendDropped = Find<QLabel>(form.get(), "StatusSendDropped");
        ASSERT_TRUE(lamp && send && autoSend && interval && sendDropped);
    }

    // One status tick; gives the lamp.
    LampState Tick() {
        form->StatusUpdateTimerTimer();
        return lamp->State();
    }
    QString HealthText() { return Panel(*form, "StatusPanelHealth"); }
    bool SendDroppedShown() { return sendDropped->isVisibleTo(form.get()); }

    PtyPair pty;
    std::unique_ptr<TMainForm> form;
    StatusLamp* lamp = nullptr;
    QPushButton* send = nullptr;
    QCheckBox* autoSend = nullptr;
    QLineEdit* interval = nullptr;
    QLabel* sendDropped = nullptr;
};

TEST_F(LinkHealthTest, PortCommandsSwitchTheSendBoxAndUnansweredRemoteFramesLightTheLamp) {
    MakeWindow(11, QStringLiteral("远程帧"));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(autoSend->isEnabled());

    Action(*form, "MenuOpenPort")->trigger();
    ASSERT_TRUE(form->CanLink().IsOpen());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(autoSend->isEnabled());

    // Eleven remote frames on the line, and nobody answers.
    send->click();
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetTxPackages() == 11; }, 5000, true));
    EXPECT_EQ(form->PendingRemoteCount(), 11);
    CanMessage first = SeededFrame(0x100, 1);
    first.Type = 1;
    const std::vector<uint8_t> expected = EncodeRecord(first);
    const std::vector<uint8_t> line = pty.Drain();
    ASSERT_GE(line.size(), 11 * expected.size());
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + long(expected.size())), expected);

    for (int i = 0; i < LinkStatus::kTimeoutTickLimit; ++i)
        ASSERT_EQ(Tick(), LampState::Green) << "tick " << i + 1;
    EXPECT_EQ(Tick(), LampState::Red);
    EXPECT_EQ(HealthText(), QStringLiteral("接收数据超时，请检查设置"));

    // A data frame from the adapter: green on the next tick.
    ASSERT_TRUE(pty.WriteFrame(SeededFrame(0x10, 1)));
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == 1; }));
    form->RxPackageTimerTimer();
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(HealthText(), QStringLiteral("正常"));

    Action(*form, "MenuClosePort")->trigger();
    EXPECT_FALSE(form->CanLink().IsOpen());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(autoSend->isEnabled());
}

// The adapter stops taking bytes while a timed send runs flat out: the window goes on serving
// events, shows the stall and the refused frames, and the timed send and the port can be
// stopped at once.
TEST_F(LinkHealthTest, AStoppedAdapterNeverHoldsTheWindow) {
    MakeWindow(20, QStringLiteral("数据帧"));
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    interval->setText(QStringLiteral("0"));
    autoSend->click();
    ASSERT_TRUE(autoSend->isChecked());

    LoopGaps gaps(10000);
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { gaps.Tick(); });
    probe.start();
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRefusedSends() > 0; }, 20000, true))
        << "the send queue never filled";
    // Keep sending into the full queue for a while.
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    ASSERT_GT(gaps.Count(), 200u);
    // A window that waited for the adapter would stop for over a minute at the first full line.
    // The bound is on the bulk of the gaps: on a busy shared machine the scheduler alone now and
    // then holds an idle window for 50-100 ms.
    EXPECT_LE(gaps.PercentileMs(0.99), 50.0) << "the event loop was held";
    EXPECT_LE(gaps.MaxMs(), 1000.0) << "the event loop was held";

    EXPECT_EQ(Tick(), LampState::Red);
    EXPECT_EQ(HealthText(), kStalled);
    EXPECT_TRUE(SendDroppedShown());
    EXPECT_EQ(sendDropped->text(),
              QStringLiteral("发送丢弃:") + QString::number(form->CanLink().GetRefusedSends()));

    // The timed send stops with one click, and the port closes at once.
    autoSend->click();
    EXPECT_FALSE(autoSend->isChecked());
    QElapsedTimer closing;
    closing.start();
    Action(*form, "ToolClosePort")->trigger();
    EXPECT_LE(closing.elapsed(), 100);
    EXPECT_FALSE(form->CanLink().IsOpen());
    const CanLink& link = form->CanLink();
    EXPECT_GT(link.GetDroppedSends(), 0u);

    // Closed: the lamp returns to the receive rules; the count stays until cleared.
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(sendDropped->text(),
              QStringLiteral("发送丢弃:") + QString::number(link.GetRefusedSends() + link.GetDroppedSends()));
    Action(*form, "MenuClearCounters")->trigger();
    Tick();
    EXPECT_FALSE(SendDroppedShown());
}

// The peer goes away while the port is open (the simulator killed, the adapter unplugged).
TEST_F(LinkHealthTest, AVanishedAdapterIsShownAndItsSendsAreCounted) {
    MakeWindow(1, QStringLiteral("数据帧"));
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_FALSE(SendDroppedShown());

    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().Health().HungUp; }));
    EXPECT_EQ(Tick(), LampState::Red);
    EXPECT_EQ(HealthText(), kBroken);
    // It wins over the receive rules' own red.
    form->PendingRemoteCount() = 11;
    for (int i = 0; i <= LinkStatus::kTimeoutTickLimit; ++i)
        Tick();
    EXPECT_EQ(HealthText(), kBroken);
    form->PendingRemoteCount() = 0;

    for (uint64_t clicks = 1; clicks <= 2; ++clicks) {
        send->click();
        ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRefusedSends() == clicks; }, 5000, true));
    }
    Tick();
    EXPECT_TRUE(SendDroppedShown());
    EXPECT_EQ(sendDropped->text(), QStringLiteral("发送丢弃:2"));

    // Closing ends it; panel 0 keeps its text.
    const QString portPanel = Panel(*form, "StatusPanelPort");
    form->ClosePortClick();
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(HealthText(), QStringLiteral("正常"));
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), portPanel);

    // A new adapter: data flows and the lamp stays green.
    PtyPair fresh;
    ASSERT_TRUE(fresh.Ok());
    form->CommSettingDlg().SelectedPort = QString::fromStdString(fresh.SlavePath());
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    ASSERT_TRUE(fresh.WriteFrame(SeededFrame(0x20, 2)));
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == 1; }));
    EXPECT_EQ(Tick(), LampState::Green);
    send->click();
    const std::vector<uint8_t> expected = EncodeRecord(SeededFrame(0x100, 1));
    std::vector<uint8_t> got;
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto more = fresh.ReadAvailable(4096);
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= expected.size();
        },
        5000, true));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Tick(), LampState::Green);
}

}  // namespace
