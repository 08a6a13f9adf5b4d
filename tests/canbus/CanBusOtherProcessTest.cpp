// A virtualcan bus that another process serves: the built varnel-cli's dump serves it, and the
// links of this process and varnel-cli's sends join it. Qt starts no server of its own then, and
// every later connect of this process tries again: none of it may warn about threads or parents
// (the test main fails a test on such a warning), and every frame sent reaches the dump.
// varnel-cli also lists the interfaces without a word on its error output.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <string>
#include <vector>

#include "CanBusLink.h"
#include "CanBusTestKit.h"

namespace {

using namespace std::chrono_literals;

// varnel-cli dump -L on a virtualcan bus of its own: the frames it printed, as "ID#DATA".
class DumpServingTheBus {
public:
    explicit DumpServingTheBus(quint16 port)
        : port_(port), url_(QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port)) {
        dump_.start(QStringLiteral(VARNEL_CLI_PATH),
                    {QStringLiteral("dump"), QStringLiteral("--adapter"), Adapter(), QStringLiteral("-L"),
                     QStringLiteral("--duration"), QStringLiteral("100")});
    }
    ~DumpServingTheBus() {
        dump_.terminate();
        if (!dump_.waitForFinished(5000)) dump_.kill();
        dump_.waitForFinished(5000);
    }

    QString Url() const { return url_; }
    QString Adapter() const { return QStringLiteral("virtualcan:") + url_; }
    // Started and serving the bus: it listens on the port (before that, this process would start
    // a server of its own there).
    bool Serving() {
        if (!dump_.waitForStarted(5000)) return false;
        return SpinUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(100);
        });
    }

    // Every frame printed so far, in order.
    const std::vector<std::string>& Frames() {
        pending_ += dump_.readAllStandardOutput();
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            // "(seconds.micros) can0 ID#DATA"
            const qsizetype blank = line.lastIndexOf(' ');
            if (blank >= 0) frames_.push_back(line.mid(blank + 1).toStdString());
        }
        return frames_;
    }
    QByteArray Errors() { return dump_.readAllStandardError(); }

private:
    const quint16 port_;
    const QString url_;
    QProcess dump_;
    QByteArray pending_;
    std::vector<std::string> frames_;
};

AdapterDesc VirtualCan(const QString& url) {
    AdapterDesc d;
    d.Kind = AdapterKind::CanBus;
    d.Plugin = "virtualcan";
    d.Interface = url.toStdString();
    return d;
}

bool Printed(DumpServingTheBus& dump, const std::string& frame) {
    for (const std::string& f : dump.Frames())
        if (f == frame) return true;
    return false;
}

// A link of this process joins the dump's bus: probes until the dump printed one of its frames
// (the dump's server takes the dump's own device in when its loop runs).
bool Joined(DumpServingTheBus& dump, CanBusLink& link) {
    if (!link.Open(VirtualCan(dump.Url()))) return false;
    const CanMessage probe = MakeMessage(0x7F0, {0});
    return SpinUntil(
        [&] {
            if (link.Send(&probe, 1000) != kCanSent) return false;
            return SpinUntil([&] { return Printed(dump, "7F0#00"); }, 50ms);
        },
        10s);
}

TEST(CanBusOtherProcess, LinksAndPeersOfThisProcessJoinTheBusAgainAndAgain) {
    DumpServingTheBus dump(FreeTcpPort());
    ASSERT_TRUE(dump.Serving());
    CanBusLink link;
    ASSERT_TRUE(Joined(dump, link)) << link.OpenFailure();
    // Each open connects on another device thread; the peer connects from this one.
    PeerDevice peer;
    ASSERT_TRUE(peer.Open(QStringLiteral("virtualcan"), dump.Url()));
    for (uint8_t round = 1; round <= 3; ++round) {
        link.Close();
        ASSERT_TRUE(link.Open(VirtualCan(dump.Url()))) << link.OpenFailure();
        const CanMessage m = MakeMessage(0x321, {round});
        ASSERT_EQ(link.Send(&m, 1000), kCanSent);
        const std::string printed = "321#0" + std::to_string(round);
        ASSERT_TRUE(SpinUntil([&] { return Printed(dump, printed); })) << printed;
        ASSERT_TRUE(SpinUntil([&] {
            return !peer.seen.empty() && peer.seen.back().frame.payload() == QByteArray(1, char(round));
        }));
    }
    link.Close();
    EXPECT_EQ(link.GetDroppedSends(), 0u);
    EXPECT_EQ(dump.Errors(), QByteArray());
}

// The tool's send succeeds only when every frame left: a hundred runs of nine frames, each one
// quiet and successful, and the dump printed every frame in order.
TEST(CanBusOtherProcess, AHundredToolSendsEachDeliverEveryFrameAndSayNothing) {
    DumpServingTheBus dump(FreeTcpPort());
    ASSERT_TRUE(dump.Serving());
    {
        CanBusLink link;
        ASSERT_TRUE(Joined(dump, link)) << link.OpenFailure();
    }
    const size_t probes = dump.Frames().size();
    constexpr int kRuns = 100;
    constexpr int kFrames = 9;
    std::vector<std::string> expected;
    for (int run = 0; run < kRuns; ++run) {
        QStringList args{QStringLiteral("send"), QStringLiteral("--adapter"), dump.Adapter()};
        for (int i = 0; i < kFrames; ++i) {
            const std::string frame = QStringLiteral("%1#%2%3")
                                          .arg(0x100 + i, 3, 16, QLatin1Char('0'))
                                          .arg(run, 2, 16, QLatin1Char('0'))
                                          .arg(i, 2, 16, QLatin1Char('0'))
                                          .toUpper()
                                          .toStdString();
            args << QString::fromStdString(frame);
            expected.push_back(frame);
        }
        QProcess send;
        send.start(QStringLiteral(VARNEL_CLI_PATH), args);
        ASSERT_TRUE(send.waitForFinished(20000)) << run;
        EXPECT_EQ(send.exitStatus(), QProcess::NormalExit) << run;
        EXPECT_EQ(send.exitCode(), 0) << run << ": " << send.readAllStandardError().toStdString();
        EXPECT_EQ(send.readAllStandardError(), QByteArray()) << run;
        // Reads the dump's output now and then, so its pipe never fills.
        QCoreApplication::processEvents();
        dump.Frames();
    }
    ASSERT_TRUE(SpinUntil([&] { return dump.Frames().size() >= probes + expected.size(); }))
        << dump.Frames().size() - probes << " of " << expected.size();
    const std::vector<std::string>& printed = dump.Frames();
    const std::vector<std::string> sent(printed.begin() + static_cast<std::ptrdiff_t>(probes), printed.end());
    EXPECT_EQ(sent, expected);
}

TEST(CanBusOtherProcess, ListingTheInterfacesSaysNothingOnTheErrorOutput) {
    QProcess ports;
    ports.start(QStringLiteral(VARNEL_CLI_PATH), {QStringLiteral("ports")});
    ASSERT_TRUE(ports.waitForFinished(20000));
    EXPECT_EQ(ports.exitCode(), 0);
    EXPECT_EQ(ports.readAllStandardError(), QByteArray());
    const QByteArray listed = ports.readAllStandardOutput();
    EXPECT_TRUE(listed.contains("virtualcan:can0\n")) << listed.toStdString();
}

}  // namespace
