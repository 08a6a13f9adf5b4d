// The window end to end on the adapters that speak to the bus themselves: SLCAN on a
// pseudo-terminal with the simulator's engine in-process, and Qt SerialBus on Qt's virtualcan bus
// and on the fake plugin. The port settings choose the adapter, the open and close commands drive
// it, its frames reach the text display and a chart, the basic page's timed send reaches the bus,
// and the status bar shows what the bus does.

#include <QCanBusFrame>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "AppFixture.h"
#include "CanBusTestKit.h"
#include "CommSettingDlg.h"
#include "ConfigQuery.h"
#include "FakeCanCommands.h"
#include "PseudoTerminal.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPages.h"
#include "SlcanAdapter.h"
#include "StatusLamp.h"
#include "TestFrames.h"
#include "TraceStore.h"
#include "TxArea.h"
#include "TxStore.h"

namespace {

// The chart plots this identifier's bytes 0-1 as s16.
constexpr uint32_t kChartId = 0x321;
// The basic page's one ticked row: extended, eight data bytes 01 02 .. 08.
constexpr uint32_t kRowId = 0x18FF50E5;

const char* const kOpenAndSettings[] = {"MenuOpenPort", "ToolOpenPort", "MenuPortSettings",
                                        "ToolPortSettings"};

class AdapterWindowTest : public AppFixture {
protected:
    // Stores the basic page's row and a chart page with one Y-T chart over kChartId, then makes
    // the window over them; the status timer is driven by the test alone.
    void MakeWindow() {
        Store([](ConfigDatabase& db, ConfigQuery& q) {
            TxRecordTexts row;
            row.Checked = QStringLiteral("1");
            row.MsgID = QString::number(kRowId, 16).toUpper();
            row.DataLen = QStringLiteral("8");
            for (int b = 0; b < 8; ++b)
                row.Data[size_t(b)] = QString::number(b + 1, 16);
            row.Format = QStringLiteral("扩展帧");
            row.Type = QStringLiteral("数据帧");
            row.TxInterval = QStringLiteral("0");
            RewriteTxPage(db, q, kBasicTxPageId, {row});

            q.ExecuteSql(
                QStringLiteral("INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, "
                               "ChartNum) VALUES ('1', '1', 'P', 1)"));
            const qint64 page = q.LastInsertId();
            q.ExecuteSql(QStringLiteral("INSERT INTO VLRxChart (PageID, ChartType, SeriesNum, [Top], [Left], "
                                        "[Width], [Height]) VALUES (?, 'Y-T', '1', '0', '0', '1', '1')"),
                         {page});
            const qint64 chart = q.LastInsertId();
            q.ExecuteSql(
                QStringLiteral("INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, XID, XItem, "
                               "XDataType, XFormat, YID, YItem, YDataType, YFormat, K, B, Color) VALUES "
                               "(?, ?, 'S', '00000321', '0,1', 's16', '标准帧', '00000321', '0,1', "
                               "'s16', '标准帧', '1', '0', '255')"),
                {chart, page});
        });
        form = MakeForm();
        ASSERT_TRUE(form);
        form->StatusUpdateTimer()->stop();
        form->show();
        ASSERT_EQ(form->Rx().ChartPages().Charts().size(), 1u);
    }

    // The records the text display holds with this identifier, in order.
    std::vector<CanMessage> Shown(uint32_t id) {
        std::vector<CanMessage> found;
        const TraceStore& trace = form->Rx().Trace();
        for (uint64_t i = 0; i < trace.Count(); ++i) {
            const std::optional<RxFrame> f = trace.At(i);
            if (f && f->Msg.MsgID == id) found.push_back(f->Msg);
        }
        return found;
    }
    // What the frames of kChartId shown so far decode to, and what the chart plotted.
    std::vector<double> Decoded() {
        std::vector<double> values;
        for (const CanMessage& m : Shown(kChartId))
            values.push_back(int16_t(uint16_t(m.Data[0]) | uint16_t(m.Data[1]) << 8));
        return values;
    }
    std::vector<double> Plotted() {
        std::vector<double> values;
        form->Rx().ChartPages().Charts().at(0)->Core().Series(0).ytPoints.ForEach(
            [&](uint64_t, double y) { values.push_back(y); });
        return values;
    }

    // "定时发送" of the basic page every 20 ms, on or off.
    void TimedSend(bool on) {
        auto* autoSend = Find<QCheckBox>(form.get(), "cxCheckBoxAutoSendDefault");
        ASSERT_TRUE(autoSend && autoSend->isEnabled());
        Find<QLineEdit>(form.get(), "cxMaskEditSendIntervalDefault")->setText(QStringLiteral("20"));
        if (autoSend->isChecked() != on) autoSend->click();
        ASSERT_EQ(autoSend->isChecked(), on);
    }

    // One status tick; gives the lamp.
    LampState Tick() {
        form->StatusUpdateTimerTimer();
        return Find<StatusLamp>(form.get(), "StatusLamp")->State();
    }
    // Ticks until the lamp shows `lamp` with `health`.
    bool TicksTo(LampState lamp, const QString& health) {
        return WaitFor([&] { return Tick() == lamp && Panel(*form, "StatusPanelHealth") == health; }, 5000,
                       true);
    }
    QString CanErrors() {
        auto* label = Find<QLabel>(form.get(), "StatusCanErrors");
        return label->isVisibleTo(form.get()) ? label->text() : QString();
    }

    // Open and settings enabled exactly while the port is closed.
    void ExpectPortOpen(bool open) {
        EXPECT_EQ(form->CanLink().IsOpen(), open);
        for (const char* name : kOpenAndSettings)
            EXPECT_EQ(Action(*form, name)->isEnabled(), !open) << name;
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(AdapterWindowTest, SlcanChosenInTheSettingsRunsOnTheSimulatorEndToEnd) {
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    const QString path = QString::fromStdString(pty.SlavePath());
    AdapterConfig config;
    config.refuseBitrate = 250000;
    config.generators.push_back({kChartId, 0, 5, GeneratorPattern::Sine});
    SlcanAdapter adapter(pty.Master(), config);
    MakeWindow();

    // SLCAN on the pseudo-terminal at a CAN bit rate, through the dialog's controls.
    auto choose = [&](uint32_t bitrate) {
        TCommSettingDlg& dlg = form->CommSettingDlg();
        dlg.SetPortLister([] { return std::vector<std::string>{}; });
        dlg.SetCanInterfaceLister([] { return std::vector<CanInterfaceEntry>{}; });
        Action(*form, "ToolPortSettings")->trigger();
        ASSERT_TRUE(dlg.isVisible());
        auto* adapters = Find<QComboBox>(&dlg, "ComboBoxAdapter");
        adapters->setCurrentIndex(adapters->findData(static_cast<int>(AdapterKind::Slcan)));
        Find<QComboBox>(&dlg, "ComboBoxPort")->setEditText(path);
        Find<QLineEdit>(&dlg, "EditBaudRate")->setText(QStringLiteral("115200"));
        auto* rates = Find<QComboBox>(&dlg, "ComboBoxCanBitrate");
        rates->setCurrentIndex(rates->findData(bitrate));
        Find<QPushButton>(&dlg, "cxButtonOK")->click();
        ASSERT_FALSE(dlg.isVisible());
    };

    // The simulator refuses 250 kbit/s: the open fails with the command and the answer.
    choose(250000);
    Action(*form, "MenuOpenPort")->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("串口打开失败！"));
    EXPECT_EQ(prompter.shown[0].detail,
              QStringLiteral("适配器不接受 250 kbit/s（命令 S5 得到 BEL）：请选择适配器支持的波特率。"));
    ExpectPortOpen(false);
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("串口已关闭"));
    // The port closes with the channel closed.
    EXPECT_TRUE(WaitFor(
        [&] {
            return adapter.Commands() == std::vector<std::string>{"C", "S5", "C"};
        },
        5000, true))
        << adapter.Commands().size();

    // 500 kbit/s opens: the channel closed, the rate, the channel opened.
    choose(500000);
    Action(*form, "MenuOpenPort")->trigger();
    ExpectPortOpen(true);
    EXPECT_EQ(prompter.shown.size(), 1u);
    const std::vector<std::string> commands = adapter.Commands();
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 3, commands.begin() + 6),
              (std::vector<std::string>{"C", "S6", "O"}));
    EXPECT_EQ(Panel(*form, "StatusPanelPort"),
              QStringLiteral("串口打开成功,SLCAN, ") + path + QStringLiteral(", 500 kbit/s"));

    // The simulator's sine reaches the text display and the chart, point for frame.
    ASSERT_TRUE(WaitFor([&] { return Shown(kChartId).size() >= 40; }, 5000, true));
    EXPECT_EQ(Plotted(), Decoded());

    // The basic page's timed send reaches the simulator, exactly the row.
    TimedSend(true);
    ASSERT_TRUE(WaitFor([&] { return adapter.Frames().size() >= 3; }, 5000, true));
    TimedSend(false);
    for (const SlcanAdapter::Arrival& a : adapter.Frames())
        EXPECT_TRUE(SameRecord(a.message, SeededFrame(kRowId, 1, 1)));

    // Closing closes the channel.
    Action(*form, "ToolClosePort")->trigger();
    ExpectPortOpen(false);
    EXPECT_TRUE(WaitFor([&] { return adapter.Commands().back() == "C"; }, 5000, true))
        << adapter.Commands().back() << " after " << adapter.Commands().size() << " commands";
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(AdapterWindowTest, AVirtualCanBusCarriesFramesBothWaysThroughTheWindow) {
    // Qt starts one virtualcan server per process: a test run again in this process finds it
    // on the same port.
    static const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    const QString url = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
    // The peer comes first: its server is the bus the window joins.
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), url));
    const QString interface = QStringLiteral("virtualcan:") + url;
    StoreAdapter({static_cast<int32_t>(AdapterKind::CanBus), 0, false, interface});
    MakeWindow();

    Action(*form, "MenuOpenPort")->trigger();
    ExpectPortOpen(true);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("CAN接口打开成功,") + interface);

    // The server takes the window's device in when this thread's event loop runs: a frame written
    // before that reaches nobody, so the peer probes until one is shown.
    const QCanBusFrame probe(0x7F0, QByteArray(1, '\0'));
    ASSERT_TRUE(WaitFor(
        [&] {
            peer.device->writeFrame(probe);
            return WaitFor([&] { return !Shown(0x7F0).empty(); }, 20, true);
        },
        5000, true));

    const int16_t values[] = {0, 1000, -1000, 12345, -32768, 32767};
    for (const int16_t v : values) {
        QByteArray payload;
        payload.append(char(uint16_t(v) & 0xFF)).append(char(uint16_t(v) >> 8));
        ASSERT_TRUE(peer.device->writeFrame(QCanBusFrame(kChartId, payload)));
    }
    ASSERT_TRUE(WaitFor([&] { return Shown(kChartId).size() == std::size(values); }, 5000, true));
    const std::vector<double> expected(std::begin(values), std::end(values));
    EXPECT_EQ(Decoded(), expected);
    EXPECT_EQ(Plotted(), expected);
    for (const CanMessage& m : Shown(kChartId)) {
        EXPECT_EQ(m.DataLen, 2);
        EXPECT_EQ(m.Format, 0);
        EXPECT_EQ(m.Type, 0);
    }

    // The basic page's timed send reaches the peer, exactly the row.
    auto sentToPeer = [&] {
        std::vector<QCanBusFrame> frames;
        for (const PeerDevice::Seen& s : peer.seen)
            if (s.frame.frameId() == kRowId) frames.push_back(s.frame);
        return frames;
    };
    TimedSend(true);
    ASSERT_TRUE(WaitFor([&] { return sentToPeer().size() >= 3; }, 5000, true));
    TimedSend(false);
    for (const QCanBusFrame& f : sentToPeer()) {
        EXPECT_TRUE(f.hasExtendedFrameFormat());
        EXPECT_EQ(f.frameType(), QCanBusFrame::DataFrame);
        EXPECT_EQ(f.payload(), QByteArray::fromHex("0102030405060708"));
    }

    Action(*form, "ToolClosePort")->trigger();
    ExpectPortOpen(false);
    EXPECT_TRUE(prompter.shown.empty());
}

// The fake plugin plays what a real interface does only now and then: a refused bit rate, error
// frames, bus-off and recovery, and an interface that goes away.
TEST_F(AdapterWindowTest, TheBusEventsOfAQtSerialBusInterfaceReachTheStatusBar) {
    StoreAdapter(
        {static_cast<int32_t>(AdapterKind::CanBus), 250000, false, QStringLiteral("fakecan:fake-bitrate")});
    MakeWindow();

    Action(*form, "MenuOpenPort")->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("CAN接口打开失败！"));
    const QString detail = prompter.shown[0].detail;
    EXPECT_TRUE(detail.startsWith(QStringLiteral("CAN接口“fake-bitrate”不接受 250 kbit/s：")))
        << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("ip link set fake-bitrate type can bitrate 250000")))
        << detail.toStdString();
    // The plugin's own words follow as a quoted detail.
    EXPECT_TRUE(detail.endsWith(QStringLiteral("（系统信息：“Cannot set bitrate to 250000.”）")))
        << detail.toStdString();
    ExpectPortOpen(false);
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("串口已关闭"));

    // Another interface at the rate the system gives it.
    {
        ConfigQuery q(*form->Database());
        WriteAdapterSettings(
            q, {static_cast<int32_t>(AdapterKind::CanBus), 0, false, QStringLiteral("fakecan:fake0")});
    }
    form->CommSettingDlg().ShowStep();
    Action(*form, "MenuOpenPort")->trigger();
    ExpectPortOpen(true);
    // Left as the system configured it, the interface's own rate (the fake reports 500 kbit/s) is
    // named.
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("CAN接口打开成功,fakecan:fake0, 500 kbit/s"));
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(CanErrors(), QString());

    // The test asks the fake device for each event through frames it sends.
    auto command = [&](FakeCanCommand c) {
        const CanMessage m = MakeFrame(kFakeCommandId, 0, 0, 1, {c});
        ASSERT_EQ(form->CanLink().Send(&m, 1000), kCanSent);
    };

    // Error frames of each kind but bus-off are counted by kind; the bus stays up.
    command(kFakeErrorFrames);
    EXPECT_TRUE(WaitFor(
        [&] {
            Tick();
            return CanErrors() == QStringLiteral("错误帧: 总线关闭 0, 错误被动 1, 仲裁丢失 1, 控制器 2");
        },
        5000, true))
        << CanErrors().toStdString();
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(Panel(*form, "StatusPanelHealth"), QStringLiteral("正常"));

    // Bus-off by its error frame, recovered by the controller's restart.
    command(kFakeBusOff);
    EXPECT_TRUE(TicksTo(LampState::Red, QStringLiteral("CAN总线关闭")));
    EXPECT_EQ(CanErrors(), QStringLiteral("错误帧: 总线关闭 1, 错误被动 1, 仲裁丢失 1, 控制器 2"));
    command(kFakeRestart);
    EXPECT_TRUE(TicksTo(LampState::Green, QStringLiteral("正常")));
    // Bus-off and recovery by the bus status alone.
    command(kFakeStatusBusOff);
    EXPECT_TRUE(TicksTo(LampState::Red, QStringLiteral("CAN总线关闭")));
    command(kFakeStatusGood);
    EXPECT_TRUE(TicksTo(LampState::Green, QStringLiteral("正常")));

    // The interface goes away.
    command(kFakeUnplug);
    EXPECT_TRUE(TicksTo(LampState::Red, QStringLiteral("CAN接口连接中断，请检查连接")));
    Action(*form, "ToolClosePort")->trigger();
    ExpectPortOpen(false);
    EXPECT_EQ(Tick(), LampState::Green);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

// Listen-only as the adapter runs it: the status says so and every send control is off, saying
// why to the mouse, the keyboard and accessibility tools alike; a port opened normally after it
// sends again.
TEST_F(AdapterWindowTest, AnSlcanAdapterInListenOnlyModeDisablesTheSendControlsSayingWhy) {
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    const QString path = QString::fromStdString(pty.SlavePath());
    SlcanAdapter adapter(pty.Master(), AdapterConfig{});
    StorePort(path, 115200);
    StoreAdapter({static_cast<int32_t>(AdapterKind::Slcan), 500000, true, QString()});
    MakeWindow();
    auto* send = Find<QPushButton>(form.get(), "cxButtonSendDefault");
    auto* autoSend = Find<QCheckBox>(form.get(), "cxCheckBoxAutoSendDefault");
    ASSERT_TRUE(send && autoSend);

    Action(*form, "MenuOpenPort")->trigger();
    ExpectPortOpen(true);
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_TRUE(form->CanLink().ListenOnlyInForce());
    EXPECT_EQ(Panel(*form, "StatusPanelPort"),
              QStringLiteral("串口打开成功,SLCAN, ") + path + QStringLiteral(", 500 kbit/s, 只听模式"));
    EXPECT_EQ(adapter.Commands().back(), "L");
    const QString why = QStringLiteral("只听模式：适配器不发送");
    for (QWidget* control : {static_cast<QWidget*>(send), static_cast<QWidget*>(autoSend)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(control->toolTip(), why);
        EXPECT_EQ(control->accessibleDescription(), why);
    }
    // Enter in the grid sends as the button would: not at all.
    form->Tx().cxGrid1TableView1KeyPress(QChar(13));
    EXPECT_FALSE(Find<QTimer>(form.get(), "AutoSendTimerDefault")->isActive());

    Action(*form, "ToolClosePort")->trigger();
    ExpectPortOpen(false);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(send->toolTip().isEmpty());
    {
        ConfigQuery q(*form->Database());
        WriteAdapterSettings(q, {static_cast<int32_t>(AdapterKind::Slcan), 500000, false, QString()});
    }
    form->CommSettingDlg().ShowStep();
    Action(*form, "MenuOpenPort")->trigger();
    ExpectPortOpen(true);
    EXPECT_FALSE(form->CanLink().ListenOnlyInForce());
    EXPECT_EQ(Panel(*form, "StatusPanelPort"),
              QStringLiteral("串口打开成功,SLCAN, ") + path + QStringLiteral(", 500 kbit/s"));
    for (QWidget* control : {static_cast<QWidget*>(send), static_cast<QWidget*>(autoSend)}) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(control->toolTip().isEmpty());
        EXPECT_TRUE(control->accessibleDescription().isEmpty());
    }
    Action(*form, "ToolClosePort")->trigger();
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
