// CanBusLink against Qt's own plugins: the virtualcan bus on loopback TCP (a peer device on the
// main thread, the link's device on its own thread), and SocketCAN where a vcan interface exists.

#include <gtest/gtest.h>

#include <net/if.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <mutex>

#include "CanBusInterfaces.h"
#include "CanBusLink.h"
#include "CanBusTestKit.h"
#include "CaptureLog.h"
#include "RxHandOver.h"
#include "SocketCanLinkInfo.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One virtualcan server per process (the plugin starts it once): every test of this process
// uses the same port.
QString VirtualBus() {
    static const quint16 port = FreeTcpPort();
    return QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
}

AdapterDesc CanBus(const std::string& plugin, const std::string& interface, uint32_t bitrate = 0) {
    AdapterDesc d;
    d.Kind = AdapterKind::CanBus;
    d.Plugin = plugin;
    d.Interface = interface;
    d.Bitrate = bitrate;
    return d;
}

struct Releases {
    std::mutex lock;
    std::vector<LinkRelease> seen;
    static void Observe(void* user, const LinkRelease& r) {
        auto* self = static_cast<Releases*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back(r);
    }
};

const PeerDevice::Seen* FindFrame(const PeerDevice& peer, uint32_t id) {
    for (const PeerDevice::Seen& s : peer.seen)
        if (s.frame.frameId() == id) return &s;
    return nullptr;
}

// The virtualcan server (on the main thread) takes a new client in when its event loop runs: a
// frame the peer writes before that never reaches the link. Probes until one does.
bool ReachesLink(PeerDevice& peer, RxHandOver& rx, CanBusLink& link) {
    const QCanBusFrame probe(0x7F0, QByteArray(1, '\0'));
    const bool reached = SpinUntil([&] {
        peer.device->writeFrame(probe);
        return SpinUntil([&] { return rx.Size() > 0; }, 20ms);
    });
    std::vector<RxFrame> probes;
    SpinUntil([] { return false; }, 50ms);
    rx.TakeAll(probes);
    link.ClearCounters();
    return reached;
}

TEST(CanBusInterfaceText, SplitsAtTheFirstColon) {
    struct Case {
        const char* text;
        bool valid;
        const char* plugin;
        const char* interface;
    } cases[] = {
        {"socketcan:can0", true, "socketcan", "can0"},
        {"virtualcan:tcp://127.0.0.1:35468/can0", true, "virtualcan", "tcp://127.0.0.1:35468/can0"},
        {"peakcan:usb0", true, "peakcan", "usb0"},
        {"can0", false, "", ""},
        {":can0", false, "", ""},
        {"socketcan:", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CanBusInterface> parsed = ParseCanBusInterface(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(parsed->Plugin, c.plugin);
        EXPECT_EQ(parsed->Interface, c.interface);
        EXPECT_EQ(parsed->Text(), c.text);
    }
}

TEST(CanBusListing, OffersTheInterfacesOfEveryPluginThatListsAny) {
    const std::vector<CanBusInterface> found = ListCanBusInterfaces();
    auto has = [&](const char* text, const char* description) {
        return std::any_of(found.begin(), found.end(), [&](const CanBusInterface& i) {
            return i.Text() == text && (description == nullptr || i.Description == description);
        });
    };
    EXPECT_TRUE(has("fakecan:fake0", "Varnel test interface"));
    EXPECT_TRUE(has("fakecan:fake-bitrate", nullptr));
    EXPECT_TRUE(has("virtualcan:can0", nullptr));
    for (const CanBusInterface& i : found) {
        EXPECT_FALSE(i.Plugin.empty());
        EXPECT_FALSE(i.Interface.empty());
    }
}

TEST(CanBusVirtual, FramesBothWaysTimedReleaseAndWithdraw) {
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), VirtualBus()));
    CanBusLink link;
    RxHandOver rx;
    Releases releases;
    ASSERT_TRUE(link.SetSendMode(SendMode::Queued));
    rx.Attach(link);
    ASSERT_TRUE(link.SetReleaseObserver(&Releases::Observe, &releases));
    ASSERT_TRUE(link.Open(CanBus("virtualcan", VirtualBus().toStdString()))) << link.OpenFailure();
    EXPECT_EQ(link.InterfaceName(), VirtualBus().toStdString());
    EXPECT_EQ(CaptureInterfaceName(link.InterfaceName()), "can0");
    ASSERT_TRUE(ReachesLink(peer, rx, link));

    // Peer to link: a standard, an extended and a remote frame, in order, with the host's time.
    QCanBusFrame standard(0x123, QByteArray("\x01\x02\x03", 3));
    QCanBusFrame extended(0x1ABCDEF0, QByteArray("\x10\x11\x12\x13\x14\x15\x16\x17", 8));
    extended.setExtendedFrameFormat(true);
    QCanBusFrame remote(QCanBusFrame::RemoteRequestFrame);
    remote.setFrameId(0x456);
    remote.setPayload(QByteArray(4, '\0'));
    const int64_t before = WallMicros();
    for (const QCanBusFrame& f : {standard, extended, remote})
        ASSERT_TRUE(peer.device->writeFrame(f));
    ASSERT_TRUE(SpinUntil([&] { return rx.Size() == 3; }));
    std::vector<RxFrame> got;
    rx.TakeAll(got);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Msg.MsgID, 0x123u);
    EXPECT_EQ(got[0].Msg.DataLen, 3);
    EXPECT_EQ(got[0].Msg.Data[2], 0x03);
    EXPECT_EQ(got[0].Msg.Format, 0);
    EXPECT_EQ(got[1].Msg.MsgID, 0x1ABCDEF0u);
    EXPECT_EQ(got[1].Msg.Format, 1);
    EXPECT_EQ(got[1].Msg.Data[7], 0x17);
    EXPECT_EQ(got[2].Msg.Type, 1);
    EXPECT_EQ(got[2].Msg.DataLen, 4);
    for (const RxFrame& f : got) {
        EXPECT_GE(f.Micros(), before);
        EXPECT_LE(f.Micros(), WallMicros());
        EXPECT_FALSE(f.FromLog());
    }
    EXPECT_EQ(link.GetRxPackages(), 3u);
    EXPECT_EQ(link.GetRxBytes(), 11u);  // the remote frame carries no data

    // Link to peer: at once, then at a due moment, never before; a withdrawn frame never goes.
    const CanMessage now = MakeMessage(0x321, {9, 8});
    EXPECT_EQ(link.Send(&now, 0), kCanSent);
    ASSERT_TRUE(SpinUntil([&] { return FindFrame(peer, 0x321) != nullptr; }));
    const CanMessage timed = MakeMessage(0x322, {7});
    const CanMessage withdrawn = MakeMessage(0x323, {6});
    const auto due = Clock::now() + 80ms;
    EXPECT_EQ(link.SendAt(&timed, due, 5), kCanSent);
    EXPECT_EQ(link.SendAt(&withdrawn, Clock::now() + 400ms, 7), kCanSent);
    EXPECT_EQ(link.WithdrawQueued(7, Clock::now()), 1u);
    ASSERT_TRUE(SpinUntil([&] { return FindFrame(peer, 0x322) != nullptr; }));
    EXPECT_GE(FindFrame(peer, 0x322)->at, due);
    SpinUntil([] { return false; }, 500ms);
    EXPECT_EQ(FindFrame(peer, 0x323), nullptr);
    {
        std::lock_guard<std::mutex> guard(releases.lock);
        ASSERT_EQ(releases.seen.size(), 2u);
        const LinkRelease& r = releases.seen[1];
        EXPECT_EQ(r.owner, 5u);
        EXPECT_TRUE(r.whole);
        EXPECT_GE(r.handed, due);
        EXPECT_GE(r.written, r.handed);
    }
    EXPECT_EQ(link.GetTxPackages(), 2u);
    EXPECT_EQ(link.GetTxBytes(), 3u);
    EXPECT_EQ(link.GetRefusedSends() + link.GetDroppedSends(), 0u);
    EXPECT_EQ(link.QueuedPackages(), 0u);

    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.Health().HungUp);
}

TEST(CanBusVirtual, BlockingSendWaitsForTheDeviceAndListenOnlySendsNothing) {
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), VirtualBus()));
    CanBusLink link;
    ASSERT_TRUE(link.Open(CanBus("virtualcan", VirtualBus().toStdString()))) << link.OpenFailure();
    const CanMessage m = MakeMessage(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(link.Send(&m, 1000), kCanSent);
    EXPECT_EQ(link.GetTxPackages(), 1u);
    ASSERT_TRUE(SpinUntil([&] { return FindFrame(peer, 0x7FF) != nullptr; }));
    EXPECT_EQ(FindFrame(peer, 0x7FF)->frame.payload(), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));

    EXPECT_FALSE(link.ListenOnlyInForce());

    // A virtual bus has no acknowledgements: sending nothing is listening only.
    AdapterDesc listen = CanBus("virtualcan", VirtualBus().toStdString());
    listen.ListenOnly = true;
    ASSERT_TRUE(link.Open(listen)) << link.OpenFailure();
    EXPECT_TRUE(link.ListenOnlyInForce());
    EXPECT_EQ(link.Send(&m, 1000), kCanNotSent);
    EXPECT_EQ(link.GetRefusedSends(), 1u);
    EXPECT_EQ(link.GetTxPackages(), 1u);
}

// Every frame a link took reaches the bus, however soon the link closes after it: the close waits
// until the bus server dropped the connection, which it does after reading what came before.
TEST(CanBusVirtual, AHundredOpensSendsAndClosesLoseNoFrame) {
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), VirtualBus()));
    CanBusLink link;
    const AdapterDesc bus = CanBus("virtualcan", VirtualBus().toStdString());
    // The server forwards to the peer once it has read the peer's own connect line.
    ASSERT_TRUE(link.Open(bus)) << link.OpenFailure();
    const CanMessage probe = MakeMessage(0x7F0, {0});
    ASSERT_TRUE(SpinUntil([&] {
        EXPECT_EQ(link.Send(&probe, 1000), kCanSent);
        return SpinUntil([&] { return FindFrame(peer, 0x7F0) != nullptr; }, 20ms);
    }));
    link.Close();
    link.ClearCounters();
    peer.seen.clear();

    constexpr int kRounds = 100;
    constexpr int kFrames = 9;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(link.Open(bus)) << round << ": " << link.OpenFailure();
        for (int i = 0; i < kFrames; ++i) {
            const CanMessage m = MakeMessage(0x100 + i, {uint8_t(round), uint8_t(i)});
            ASSERT_EQ(link.Send(&m, 1000), kCanSent) << round << " " << i;
        }
        link.Close();
        // The peer reads on this thread: let it, now and then, so nothing piles up in its socket.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(link.GetDroppedSends(), 0u);
    EXPECT_EQ(link.GetTxPackages(), uint64_t(kRounds * kFrames));
    ASSERT_TRUE(SpinUntil([&] { return peer.seen.size() >= size_t(kRounds * kFrames); }))
        << peer.seen.size() << " of " << kRounds * kFrames;
    SpinUntil([] { return false; }, 100ms);
    ASSERT_EQ(peer.seen.size(), size_t(kRounds * kFrames));
    // In order, each once.
    for (size_t n = 0; n < peer.seen.size(); ++n) {
        const QCanBusFrame& f = peer.seen[n].frame;
        EXPECT_EQ(f.frameId(), 0x100u + n % kFrames) << n;
        QByteArray expected;
        expected.append(char(n / kFrames)).append(char(n % kFrames));
        EXPECT_EQ(f.payload(), expected) << n;
    }
}

// The interface's flags as "ip link" reads them, against what the kernel shows in sysfs.
TEST(SocketCanLinkInfo, ReadsEveryInterfacesStateAndNothingForNoInterface) {
    const QStringList names =
        QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(names.contains(QStringLiteral("lo")));
    auto sysfs = [](const QString& name, const char* what) {
        QFile file(QStringLiteral("/sys/class/net/%1/%2").arg(name, QLatin1String(what)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const SocketCanLinkInfo info = ReadSocketCanLinkInfo(name.toStdString());
        EXPECT_TRUE(info.Exists);
        bool ok = false;
        const unsigned flags = sysfs(name, "flags").toUInt(&ok, 16);
        ASSERT_TRUE(ok);
        EXPECT_EQ(info.Up, (flags & IFF_UP) != 0);
        // The kernel reports an interface running while its operational state is up or unknown
        // (lo's).
        const QByteArray operstate = sysfs(name, "operstate");
        EXPECT_EQ(info.Running, operstate == "up" || operstate == "unknown") << operstate.toStdString();
        // ARPHRD_CAN: only a CAN interface has a control mode or a bit rate.
        if (sysfs(name, "type") != "280") {
            EXPECT_FALSE(info.HasControlMode);
            EXPECT_EQ(info.Bitrate, 0u);
        }
    }
    const SocketCanLinkInfo lo = ReadSocketCanLinkInfo("lo");
    EXPECT_TRUE(lo.Working());
    const SocketCanLinkInfo none = ReadSocketCanLinkInfo("varnel-none0");
    EXPECT_FALSE(none.Exists);
    EXPECT_FALSE(none.Up || none.Running || none.HasControlMode || none.ListenOnly);
    EXPECT_EQ(none.Bitrate, 0u);
}

// The link that opens the bus first in its process (each CTest test is a process of its own) and
// reopens it still carries frames: the bus server outlives the link's device thread.
TEST(CanBusVirtual, TheBusOutlivesTheLinkThatOpenedItFirst) {
    CanBusLink link;
    RxHandOver rx;
    rx.Attach(link);
    ASSERT_TRUE(link.Open(CanBus("virtualcan", VirtualBus().toStdString()))) << link.OpenFailure();
    link.Close();
    AdapterDesc listen = CanBus("virtualcan", VirtualBus().toStdString());
    listen.ListenOnly = true;
    ASSERT_TRUE(link.Open(listen)) << link.OpenFailure();
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), VirtualBus()));
    EXPECT_TRUE(ReachesLink(peer, rx, link));
}

// The first vcan interface the system has ("ip link add dev vcan0 type vcan").
QString VcanInterface() {
    const QStringList names =
        QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile type(QStringLiteral("/sys/class/net/%1/type").arg(name));
        // ARPHRD_CAN
        if (name.startsWith(QLatin1String("vcan")) && type.open(QIODevice::ReadOnly) &&
            type.readAll().trimmed() == "280")
            return name;
    }
    return {};
}

TEST(CanBusSocketCan, FramesBetweenTwoLinksOnVcanCarryTheKernelsTime) {
    const QString vcan = VcanInterface();
    if (vcan.isEmpty())
        GTEST_SKIP() << "this machine has no vcan interface (ip link add dev vcan0 type vcan)";
    CanBusLink sender;
    CanBusLink receiver;
    RxHandOver rx;
    rx.Attach(receiver);
    ASSERT_TRUE(sender.SetSendMode(SendMode::Queued));
    ASSERT_TRUE(receiver.Open(CanBus("socketcan", vcan.toStdString()))) << receiver.OpenFailure();
    ASSERT_TRUE(sender.Open(CanBus("socketcan", vcan.toStdString()))) << sender.OpenFailure();
    const int64_t before = WallMicros();
    const CanMessage m = MakeMessage(0x18DAF110, {0x02, 0x10, 0x01}, true);
    EXPECT_EQ(sender.Send(&m, 0), kCanSent);
    ASSERT_TRUE(WaitUntil([&] { return rx.Size() == 1; }));
    RxFrame f{};
    ASSERT_TRUE(rx.TakeOne(f));
    EXPECT_EQ(f.Msg.MsgID, 0x18DAF110u);
    EXPECT_EQ(f.Msg.Format, 1);
    EXPECT_EQ(f.Msg.DataLen, 3);
    EXPECT_GE(f.Micros(), before);
    EXPECT_LE(f.Micros(), WallMicros());
    EXPECT_EQ(sender.GetTxBytes(), 3u);
}

}  // namespace
