// Opening and closing the port, the failure box, and received frames reaching the receive area.

#include <grp.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "AppFixture.h"
#include "CommSettingDlg.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "PortCommands.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "RxArea.h"
#include "RxHandOver.h"
#include "SystemErrorText.h"
#include "TestFrames.h"

namespace {

using PortCommandsTest = AppFixture;

// Actions that must be disabled while the port is open and enabled again once it is closed;
// several tests loop over them.
const char* const kOpenAndSettings[] = {"MenuOpenPort", "ToolOpenPort", "MenuPortSettings",
                                        "ToolPortSettings"};
// Actions checked to be enabled while the port is open.
const char* const kClose[] = {"MenuClosePort", "ToolClosePort"};

// The slave side of the pseudo-terminal pair acts as the serial port, and it is stored before
// MakeForm so that the form finds this port in its settings.
TEST_F(PortCommandsTest, OpeningAPseudoTerminalUsesTheStoredPortAndDisablesOpenAndSettings) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const QString path = QString::fromStdString(pty.SlavePath());
    StorePort(path, 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);

    Action(*form, "MenuOpenPort")->trigger();
    // On failure, the link's last errno is turned into readable text for the assertion message.
    ASSERT_TRUE(form->CanLink().IsOpen()) << std::strerror(form->CanLink().LastError());
    EXPECT_TRUE(prompter.shown.empty());
    // The pseudo-terminal path appears in full: a /dev/pts path keeps its directory, as the
    // PortDisplayName cases show, so "/dev/pts/3" opened at 115200 reads "串口打开成功,/dev/pts/3,
    // 115200".
    EXPECT_EQ(Panel(*form, "StatusPanelPort"),
              QStringLiteral("串口打开成功,") + path + QStringLiteral(", 115200"));
    for (const char* name : kOpenAndSettings)
        EXPECT_FALSE(Action(*form, name)->isEnabled()) << name;
    for (const char* name : kClose)
        EXPECT_TRUE(Action(*form, name)->isEnabled()) << name;

    // The open text is kept so that it can be compared after the close.
    const QString openText = Panel(*form, "StatusPanelPort");
    Action(*form, "ToolClosePort")->trigger();
    EXPECT_FALSE(form->CanLink().IsOpen());
    for (const char* name : kOpenAndSettings)
        EXPECT_TRUE(Action(*form, name)->isEnabled()) << name;
    // Closing leaves the port panel as it was.
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), openText);

    // The port can be opened again after closing (its exclusive mode was released).
    Action(*form, "ToolOpenPort")->trigger();
    // A second open on the same pseudo-terminal succeeds without any box.
    EXPECT_TRUE(form->CanLink().IsOpen());
    EXPECT_TRUE(prompter.shown.empty());
}

// The path names no device, so the open fails with ENOENT from the system.
TEST_F(PortCommandsTest, AnAbsentPortShowsTheFailureBoxWithTheReasonAndChangesNothing) {
    StorePort(QStringLiteral("/dev/varnel-no-such-port"), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);

    // The slot is called directly here rather than through an action.
    form->OpenPortClick();
    EXPECT_FALSE(form->CanLink().IsOpen());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Message);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("串口打开失败！"));
    // The system's reason is decoded from the local 8-bit encoding, the same way the expected text
    // is built.
    EXPECT_TRUE(prompter.shown[0].detail.contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << prompter.shown[0].detail.toStdString();
    // A failed open writes the closed text to the panel, whereas a close leaves the previous text
    // in place.
    EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("串口已关闭"));
    for (const char* name : kOpenAndSettings)
        EXPECT_TRUE(Action(*form, name)->isEnabled()) << name;
}

// The serial adapters keep "串口打开失败！" with the system's reason; a Qt SerialBus interface is
// named under a title of its own. The detail is the window's wording of the link's facts, never
// the link's English. Whichever kind failed, the package adapter opens afterwards and leaves the
// CAN settings aside.
TEST_F(PortCommandsTest,
       EachAdaptersOpenFailureIsReportedWithTheAdaptersWordsAndThePackageAdapterOpensAfter) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const QString path = QString::fromStdString(pty.SlavePath());
    // Each case gives adapter settings that cannot open, the box title expected, and a piece of
    // text the detail must contain.
    const struct {
        const char* what;
        AdapterSettings adapter;
        const char* title;
        const char* says;
    } cases[] = {
        {"SLCAN", {1, 500000, false, QString()}, "串口打开失败！", "/dev/varnel-no-such-port："},
        {"a Qt SerialBus interface",
         {2, 250000, true, QStringLiteral("varnelnoplugin:can0")},
         "CAN接口打开失败！",
         "没有名为“varnelnoplugin”的 Qt SerialBus 插件"},
    };
    // The prompter belongs to the fixture and is shared across rounds, so it is cleared at the
    // start of each case to make the count of one box per round hold.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        // The end of the previous round wrote the pseudo-terminal's path, so the absent port is
        // stored again before each new form.
        StorePort(QStringLiteral("/dev/varnel-no-such-port"), 115200);
        StoreAdapter(c.adapter);
        auto form = MakeForm();
        ASSERT_TRUE(form);

        form->OpenPortClick();
        EXPECT_FALSE(form->CanLink().IsOpen());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(c.title));
        const QString detail = prompter.shown[0].detail;
        // The facts, the errno and the expected detail are all read from the link after the failed
        // open.
        const OpenFailureFacts facts = form->CanLink().FailureFacts();
        const int error = form->CanLink().LastError();
        EXPECT_NE(facts.cause, OpenFailureFacts::Cause::None);
        // The detail must equal OpenFailureText for the same facts; the name passed is the stored
        // interface when Adapter is 2 (the SerialBus case) and the stored port path otherwise.
        EXPECT_EQ(detail, PortCommands::OpenFailureText(facts, error, AdapterKind(c.adapter.Adapter),
                                                        c.adapter.Adapter == 2
                                                            ? c.adapter.CanInterface
                                                            : QStringLiteral("/dev/varnel-no-such-port")));
        EXPECT_TRUE(detail.contains(QString::fromUtf8(c.says))) << detail.toStdString();
        const QString english = QString::fromStdString(form->CanLink().OpenFailure());
        // The isEmpty guard matters because QString::contains of an empty string is true, which
        // would fail this check whenever the link gave no English text.
        EXPECT_TRUE(english.isEmpty() || !detail.contains(english)) << detail.toStdString();
        EXPECT_EQ(Panel(*form, "StatusPanelPort"), QStringLiteral("串口已关闭"));
        for (const char* name : kOpenAndSettings)
            EXPECT_TRUE(Action(*form, name)->isEnabled()) << name;

        // The package adapter on a pseudo-terminal, the CAN settings of the other kinds still stored.
        {
            // Settings are written straight into the form's database, and the block limits the
            // query's lifetime to these writes.
            ConfigQuery q(*form->Database());
            // Copying the case keeps its bitrate, listen-only flag and interface, so only the
            // adapter kind changes, to 0.
            AdapterSettings package = c.adapter;
            package.Adapter = 0;
            WriteAdapterSettings(q, package);
            WritePortSettings(q, path, 115200);
        }
        form->CommSettingDlg().ShowStep();
        form->OpenPortClick();
        ASSERT_TRUE(form->CanLink().IsOpen()) << std::strerror(form->CanLink().LastError());
        // The count stays at the one box from the failed open, so the successful open added none.
        EXPECT_EQ(prompter.shown.size(), 1u);
        const AdapterDesc& opened = form->CanLink().Adapter();
        EXPECT_EQ(opened.Kind, AdapterKind::Package);
        EXPECT_EQ(opened.Port, pty.SlavePath());
        // The package adapter ignores the stored CAN settings; for example, the second case stores
        // 250000 with listen-only on, yet the opened adapter reports a bitrate of 0 and
        // listen-only off.
        EXPECT_EQ(opened.Bitrate, 0u);
        EXPECT_FALSE(opened.ListenOnly);
        EXPECT_EQ(Panel(*form, "StatusPanelPort"),
                  QStringLiteral("串口打开成功,") + path + QStringLiteral(", 115200"));
        // Closing releases the pseudo-terminal before the next round opens it again.
        form->ClosePortClick();
    }
}

// The expected text is derived from the cases as follows. A /dev/ttyX path drops its /dev/ prefix
// while a /dev/pts path stays whole. A CAN bitrate of 500000 reads "500 kbit/s" and 1000000 reads
// "1 Mbit/s". The package adapter shows its serial rate instead of a CAN rate. A bitrate of 0 is
// left out. Listen-only adds 只听模式.
TEST(OpenedText, NamesTheAdapterItsPortOrInterfaceAndTheBitRate) {
    const struct {
        AdapterDesc adapter;
        const char* storedInterface;
        const char* text;
    } cases[] = {
        {{AdapterKind::Package, "ttyUSB0", 115200, 0, false, "", ""}, "", "串口打开成功,ttyUSB0, 115200"},
        {{AdapterKind::Slcan, "/dev/ttyACM0", 115200, 500000, false, "", ""},
         "",
         "串口打开成功,SLCAN, ttyACM0, 500 kbit/s"},
        {{AdapterKind::Slcan, "/dev/pts/4", 115200, 1000000, true, "", ""},
         "",
         "串口打开成功,SLCAN, /dev/pts/4, 1 Mbit/s, 只听模式"},
        {{AdapterKind::CanBus, "", 115200, 500000, false, "socketcan", "can0"},
         "socketcan:can0",
         "CAN接口打开成功,socketcan:can0, 500 kbit/s"},
        // The rate the system gave the interface is not named.
        {{AdapterKind::CanBus, "", 115200, 0, true, "virtualcan", "tcp://127.0.0.1:35468/can0"},
         "virtualcan:tcp://127.0.0.1:35468/can0",
         "CAN接口打开成功,virtualcan:tcp://127.0.0.1:35468/can0, 只听模式"},
    };
    // The stored interface string is what a CanBus adapter is named by, for example
    // "socketcan:can0".
    for (const auto& c : cases)
        EXPECT_EQ(PortCommands::OpenedText(c.adapter, QString::fromUtf8(c.storedInterface)),
                  QString::fromUtf8(c.text))
            << c.text;
}

// Each reason an adapter gives for a failed open, in the window's words with what to do; the
// system's or the plugin's own text only as a quoted detail.
TEST(OpenFailureText, WordsEachCauseWithWhatToDo) {
    using Cause = OpenFailureFacts::Cause;
    // A helper that builds facts with every field set, so each case states its whole input.
    const auto facts = [](Cause cause, const char* command, const char* answer, uint32_t bitrate,
                          uint32_t waitMs, const char* interface, const char* systemText) {
        OpenFailureFacts f;
        f.cause = cause;
        f.Command = command;
        f.Answer = answer;
        f.Bitrate = bitrate;
        f.WaitMs = waitMs;
        f.Interface = interface;
        f.SystemText = systemText;
        return f;
    };
    // The expected system text goes through the same SystemErrorText function, so the comparison
    // does not depend on the locale.
    const QString noSuchFile = SystemErrorText(ENOENT);
    // The cases show how the wording is chosen. With Cause::System, the errno and stored name are
    // used: ENOENT gives the path followed by the reason, a CanBus kind wraps the name in
    // CAN接口“…”, and errno 0 with a stored "0" asks the user to choose a port. CommandRefused names
    // the bitrate when it is non-zero (250000 gives "250 kbit/s") and only the command and answer
    // when it is 0. ListenOnlyNotSet quotes the command it is given, or names the plugin when no
    // command is given.
    const struct {
        OpenFailureFacts facts;
        int error;
        AdapterKind kind;
        const char* stored;
        QString text;
    } cases[] = {
        {facts(Cause::System, "", "", 0, 0, "", ""), ENOENT, AdapterKind::Slcan, "/dev/ttyACM9",
         QStringLiteral("/dev/ttyACM9：") + noSuchFile},
        {facts(Cause::System, "", "", 0, 0, "", ""), ENODEV, AdapterKind::CanBus, "socketcan:can9",
         QStringLiteral("CAN接口“socketcan:can9”：") + SystemErrorText(ENODEV)},
        {facts(Cause::System, "", "", 0, 0, "", ""), 0, AdapterKind::Package, "0",
         QStringLiteral("没有设置串口，请在“串口配置”中选择一个串口。")},
        {facts(Cause::NoAdapterOfKind, "", "", 0, 0, "", ""), 0, AdapterKind::CanBus, "socketcan:can0",
         QStringLiteral("此版本的 Varnel 不含这类适配器：请在“串口配置”中选择另一种适配器。")},
        {facts(Cause::NoInterface, "", "", 0, 0, "", ""), 0, AdapterKind::CanBus, "",
         QStringLiteral("没有设置CAN接口，请在“串口配置”中选择一个CAN接口。")},
        {facts(Cause::UnknownPlugin, "", "", 0, 0, "peakcan", "No such plugin: 'peakcan'"), 0,
         AdapterKind::CanBus, "peakcan:usb0",
         QStringLiteral("没有名为“peakcan”的 Qt SerialBus 插件：请在“串口配置”中选择列出的CAN接口。"
                        "（系统信息：“No such plugin: 'peakcan'”）")},
        {facts(Cause::InterfaceRefused, "", "", 0, 0, "can3", "No such device"), 0, AdapterKind::CanBus,
         "socketcan:can3",
         QStringLiteral("CAN接口“can3”无法打开：请检查接口是否存在、是否已启用，以及当前用户能否使用它。"
                        "（系统信息：“No such device”）")},
        {facts(Cause::ConnectTimeout, "", "", 0, 3000, "can0", ""), 0, AdapterKind::CanBus, "socketcan:can0",
         QStringLiteral("CAN接口“can0”在 3000 ms 内没有连接：请检查接口及其服务是否可用，然后重试。")},
        {facts(Cause::BitrateUnsupported, "", "", 33333, 0, "", ""), 0, AdapterKind::Slcan, "/dev/ttyACM0",
         QStringLiteral("适配器不支持 33333 bit/s：请选择适配器支持的波特率。")},
        {facts(Cause::BitrateRefused, "", "", 250000, 0, "can0", "Cannot set bitrate"), 0,
         AdapterKind::CanBus, "socketcan:can0",
         QStringLiteral(
             "CAN接口“can0”不接受 250 kbit/s：请在“串口配置”中选择“系统设置”，或以管理员身份设置接口的"
             "波特率：ip link set can0 down; ip link set can0 type can bitrate 250000; ip link set "
             "can0 up（系统信息：“Cannot set bitrate”）")},
        {facts(Cause::CommandRefused, "S5", "BEL", 250000, 1000, "", ""), 0, AdapterKind::Slcan,
         "/dev/ttyACM0",
         QStringLiteral("适配器不接受 250 kbit/s（命令 S5 得到 BEL）：请选择适配器支持的波特率。")},
        {facts(Cause::CommandRefused, "O", "BEL", 0, 1000, "", ""), 0, AdapterKind::Slcan, "/dev/ttyACM0",
         QStringLiteral(
             "适配器拒绝了命令 O（得到 BEL）：请确认所选串口上是 SLCAN 适配器，必要时拔下后重新插入。")},
        {facts(Cause::CommandUnanswered, "C", "", 0, 1000, "", ""), 0, AdapterKind::Slcan, "/dev/ttyACM0",
         QStringLiteral("适配器在 1000 ms 内没有回答命令 C：请确认所选串口上是 SLCAN "
                        "适配器，且串口波特率与适配器一致。")},
        {facts(Cause::ListenOnlyNotSet, "", "", 0, 0, "peakcan", ""), 0, AdapterKind::CanBus, "peakcan:usb0",
         QStringLiteral("“peakcan”接口的控制器不能设为只听模式，打开后仍会应答总线上的帧：请在“串口配置”中取"
                        "消“只听模式”。")},
        {facts(Cause::ListenOnlyNotSet,
               "ip link set vcan1 down; ip link set vcan1 type can listen-only on; ip link set vcan1 up", "",
               0, 0, "vcan1", ""),
         0, AdapterKind::CanBus, "socketcan:vcan1",
         QStringLiteral(
             "CAN接口“vcan1”不在只听模式：请以管理员身份执行 ip link set vcan1 down; ip link set vcan1 "
             "type can listen-only on; ip link set vcan1 up，或在“串口配置”中取消“只听模式”。")},
    };
    // The cause as a number and the stored name identify a failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(PortCommands::OpenFailureText(c.facts, c.error, c.kind, QString::fromUtf8(c.stored)),
                  c.text)
            << int(c.facts.cause) << " " << c.stored;
    }
}

// A "/dev/" prefix is removed from tty devices but not from /dev/pts or other paths. A bare number
// n names ttyS(n−1), so "1" gives ttyS0 and "3" gives ttyS2.
TEST(PortDisplayName, NamesThePortAsTheStatusBarShowsIt) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"ttyUSB0", "ttyUSB0"}, {"/dev/ttyACM1", "ttyACM1"},  {"1", "ttyS0"},
        {"3", "ttyS2"},         {"/dev/pts/3", "/dev/pts/3"}, {"/tmp/varnel-sim", "/tmp/varnel-sim"}};
    for (const auto& c : cases)
        EXPECT_EQ(PortCommands::PortDisplayName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown))
            << c.stored;
}

// A real file in a temporary directory provides an owning group whose name can be looked up,
// standing in for a device node.
TEST(OpenFailureDetail, GivesTheSystemsReasonAndForARefusedPermissionTheOwningGroup) {
    QTemporaryDir dir;
    const QString device = dir.path() + QStringLiteral("/ttyFake");
    {
        QFile file(device);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // stat gives the file's group id, and getgrgid turns it into the name that the EACCES detail
    // must quote.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
    const group* owner = ::getgrgid(st.st_gid);
    ASSERT_NE(owner, nullptr);

    const QString denied = PortCommands::OpenFailureDetail(EACCES, device);
    EXPECT_TRUE(denied.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << denied.toStdString();
    EXPECT_TRUE(
        denied.contains(QStringLiteral("“") + QString::fromLocal8Bit(owner->gr_name) + QStringLiteral("”")))
        << denied.toStdString();

    // For EBUSY only the system's reason is checked.
    const QString busy = PortCommands::OpenFailureDetail(EBUSY, device);
    EXPECT_TRUE(busy.contains(QString::fromLocal8Bit(std::strerror(EBUSY))));
    // No port stored: the detail says to choose one.
    EXPECT_FALSE(PortCommands::OpenFailureDetail(ENOENT, QStringLiteral("0")).isEmpty());
}

// The pseudo-terminal plays the adapter's side: frames written to it are read by the opened link.
TEST_F(PortCommandsTest, ReceivedFramesReachTheReceiveAreaInOrderAndOnlyDataFramesAnswerRemoteOnes) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());

    // Remote frames are shown but answer nothing.
    form->PendingRemoteCount() = 5;
    // Both are remote frames, sent while 5 remote requests are pending.
    ASSERT_TRUE(pty.WriteFrame(RemoteFrame(0x100)));
    ASSERT_TRUE(pty.WriteFrame(RemoteFrame(0x101)));
    // WaitFor polls until the link has counted two received packages, and the timer slot is then
    // called directly to move them into the receive area.
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == 2; }));
    form->RxPackageTimerTimer();
    EXPECT_EQ(form->Rx().LineCount(), 2u);
    // Remote frames are displayed but leave the pending count of 5 unchanged.
    EXPECT_EQ(form->PendingRemoteCount(), 5);

    // Data frames, with bytes that need escapes among them, arrive in order.
    const uint32_t ids[] = {0x1, 0x7FF, 0x1AA55A5, 0x123};
    for (uint32_t i = 0; i < std::size(ids); ++i) {
        // The seed 0xA5 + i·0x10 gives first data bytes 0xA5, 0xB5, 0xC5 and 0xD5. Only 0x1AA55A5
        // exceeds 0x7FF, the largest 11-bit identifier, so it alone gets Format 1.
        CanMessage m = SeededFrame(ids[i], uint8_t(0xA5 + i * 0x10));
        m.Format = ids[i] > 0x7FF ? 1 : 0;
        ASSERT_TRUE(pty.WriteFrame(m));
    }
    // The six packages are the two remote frames plus the four data frames.
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == 6; }));
    form->RxPackageTimerTimer();
    ASSERT_EQ(form->Rx().LineCount(), 6u);
    // Receiving data frames brought the pending remote count from 5 down to 0.
    EXPECT_EQ(form->PendingRemoteCount(), 0);
    EXPECT_EQ(form->HandOver().Size(), 0u);
    // At returns an optional, and value() throws if no line exists at that index.
    EXPECT_EQ(form->Rx().Trace().At(0).value().Msg.MsgID, 0x100u);
    EXPECT_EQ(form->Rx().Trace().At(1).value().Msg.MsgID, 0x101u);
    for (uint32_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(form->Rx().Trace().At(2 + i).value().Msg.MsgID, ids[i]);
        EXPECT_EQ(form->Rx().Trace().At(2 + i).value().Msg.Data[0], uint8_t(0xA5 + i * 0x10));
    }

    // The running event loop drains on its own; "清空文本" empties the display.
    ASSERT_TRUE(pty.WriteFrame(SeededFrame(0x55, 1)));
    // There is no direct timer call here; the line count rises from 6 to 7 only through the event
    // loop.
    EXPECT_TRUE(WaitFor([&] { return form->Rx().LineCount() == 7; }, 5000, true));
    Action(*form, "ToolClearText")->trigger();
    EXPECT_EQ(form->Rx().LineCount(), 0u);
}

}  // namespace
