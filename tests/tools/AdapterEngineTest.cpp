// The simulator's adapter engine driven in-process on a pseudo-terminal of the test's own: the
// real CAN link on the program's side, or the raw bytes read from the test's slave descriptor.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdapterEngine.h"
#include "FrameCodec.h"
#include "PseudoTerminal.h"
#include "RtCan.h"
#include "RxHandOver.h"
#include "SlcanCodec.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the engine on its own thread for the life of the object.
class RunningEngine {
public:
    RunningEngine(int fd, const AdapterConfig& config) : engine(fd, config) {}
    ~RunningEngine() { Stop(); }
    void Start() {
        thread_ = std::thread([this] { result = engine.Run(); });
    }
    void Stop() {
        engine.RequestStop();
        if (thread_.joinable()) thread_.join();
    }
    AdapterEngine engine;
    int result = -1;

private:
    std::thread thread_;
};

CanMessage Frame(uint32_t id, uint8_t format, uint8_t type, uint8_t len, uint8_t first = 0) {
    CanMessage m{};
    m.MsgID = id;
    m.Format = format;
    m.Type = type;
    m.DataLen = len;
    for (int i = 0; i < 8; ++i)
        m.Data[i] = static_cast<uint8_t>(first + i);
    return m;
}

bool Same(const CanMessage& a, const CanMessage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

uint32_t Counter(const CanMessage& m) {
    uint32_t v = 0;
    std::memcpy(&v, m.Data, 4);
    return v;
}

// The program's side read raw from the test's slave descriptor: packages in order, the bytes
// seen between one package and the next start marker, and the parser's lost count.
struct RawReader {
    explicit RawReader(int fd) : fd_(fd), parser_(lost, 8194) {}

    // Reads until count packages came or the limit passed.
    bool ReadPackages(size_t count, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        uint8_t buffer[4096];
        while (packages.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i)
                Feed(buffer[i]);
        }
        return true;
    }

    std::atomic<uint64_t> lost{0};
    std::vector<CanMessage> packages;
    std::vector<std::vector<uint8_t>> gaps;  // gaps[i]: bytes after package i

private:
    void Feed(uint8_t b) {
        const bool wasIn = parser_.inPackage();
        if (parser_.ParseByte(b)) {
            CanMessage m;
            std::memcpy(&m, parser_.Payload(), sizeof m);
            packages.push_back(m);
            gaps.emplace_back();
            return;
        }
        if (!wasIn && !parser_.inPackage() && !gaps.empty()) gaps.back().push_back(b);
        // The first byte of the next start marker was not a gap byte.
        if (!wasIn && parser_.inPackage() && !gaps.empty() && !gaps.back().empty() &&
            gaps.back().back() == kStartByte)
            gaps.back().pop_back();
    }

    int fd_;
    PackageParser parser_;
};

// Writes all of text on the test's slave descriptor of the line.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, 100);
    }
}

// Reads from fd until size bytes came or the limit passed.
std::string ReadBytes(int fd, size_t size, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string got;
    while (got.size() < size && Clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - got.size()));
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

class AdapterEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(pty.Open(error)) << error;
    }
    PseudoTerminal pty;
};

TEST_F(AdapterEngineTest, EchoesAndAnswersRemoteFramesToTheLink) {
    RT_CAN link;
    RxHandOver handOver;
    handOver.Attach(link);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));

    AdapterConfig config;
    config.echo = true;
    config.answerRemote = true;
    RunningEngine sim(pty.Master(), config);
    std::mutex seenLock;
    std::vector<CanMessage> seen;
    sim.engine.SetFrameObserver([&](const CanMessage& m) {
        std::lock_guard<std::mutex> guard(seenLock);
        seen.push_back(m);
    });
    sim.Start();

    const CanMessage data = Frame(0x123, 0, 0, 4, 0xDE);
    const CanMessage remote = Frame(0x18FF50E5, 1, 1, 4, 0);
    ASSERT_EQ(link.Send(&data, 1000), kCanSent);
    ASSERT_EQ(link.Send(&remote, 1000), kCanSent);
    ASSERT_TRUE(WaitUntil([&] { return handOver.Size() >= 3; }, 10s));
    std::this_thread::sleep_for(50ms);

    std::vector<RxFrame> got;
    handOver.TakeAll(got);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(Same(got[0].Msg, data));
    EXPECT_TRUE(Same(got[1].Msg, remote));
    const CanMessage answer = Frame(0x18FF50E5, 1, 0, 4, 0);
    CanMessage zeros = answer;
    std::memset(zeros.Data, 0, 8);
    EXPECT_TRUE(Same(got[2].Msg, zeros));

    std::lock_guard<std::mutex> guard(seenLock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(Same(seen[0], data));
    EXPECT_TRUE(Same(seen[1], remote));
    EXPECT_EQ(sim.engine.Stats().framesReceived, 2u);
}

TEST_F(AdapterEngineTest, RepliesReachTheLinkButAreNotCounted) {
    RT_CAN link;
    RxHandOver handOver;
    handOver.Attach(link);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    AdapterConfig config;
    config.reply = true;
    RunningEngine sim(pty.Master(), config);
    sim.Start();

    for (uint8_t i = 0; i < 3; ++i) {
        const CanMessage m = Frame(0x100 + i, 0, 0, 8, i);
        ASSERT_EQ(link.Send(&m, 1000), kCanSent);
    }
    // Three 16-byte replies are on the line: at least 21 bytes each.
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxBytes() >= 3 * 21; }, 10s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link.GetRxPackages(), 0u);
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(link.GetLostPackages(), 0u);
    EXPECT_EQ(sim.engine.Stats().framesReceived, 3u);
    EXPECT_EQ(sim.engine.Stats().packagesQueued, 3u);
}

TEST_F(AdapterEngineTest, CorruptedPackagesAreLostAndTheRestArrivesInOrder) {
    RT_CAN link;
    RxHandOver handOver;
    handOver.Attach(link);
    // The link is open before the engine starts, so it sees every package from the first.
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    AdapterConfig config;
    config.generators.push_back({0x123, 0, 1, GeneratorPattern::Counter});
    config.corruptEvery = 4;
    config.noiseEvery = 3;
    config.seed = 5;
    RunningEngine sim(pty.Master(), config);
    sim.Start();
    ASSERT_TRUE(WaitUntil([&] { return handOver.Size() >= 60; }, 10s));
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxBytes() == sim.engine.Stats().bytesSent; }, 10s));
    std::this_thread::sleep_for(20ms);

    std::vector<RxFrame> got;
    handOver.TakeAll(got);
    // Package i + 1 carries counter i; every 4th package is corrupted and never arrives.
    uint32_t expected = 0;
    for (const RxFrame& f : got) {
        const CanMessage& m = f.Msg;
        if ((expected + 1) % 4 == 0) ++expected;
        ASSERT_EQ(Counter(m), expected);
        ++expected;
    }
    const uint64_t last = Counter(got.back().Msg);
    const uint64_t corruptedBefore = (last + 1) / 4;
    EXPECT_GE(link.GetLostPackages(), corruptedBefore);
    EXPECT_LE(link.GetLostPackages(), corruptedBefore + 1);
    EXPECT_EQ(link.GetRxPackages(), got.size());
}

TEST_F(AdapterEngineTest, NoiseSitsBetweenPackagesAndNeverHoldsAStartByte) {
    AdapterConfig config;
    config.flood = 30;
    config.noiseEvery = 3;
    config.seed = 11;
    RunningEngine sim(pty.Master(), config);
    sim.Start();
    RawReader reader(pty.Slave());
    ASSERT_TRUE(reader.ReadPackages(30, 10s));
    EXPECT_EQ(reader.lost.load(), 0u);
    for (size_t i = 0; i < reader.packages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Counter(reader.packages[i]), i);
        EXPECT_EQ(reader.packages[i].MsgID, 0x100u);
        if (i + 1 == reader.packages.size()) break;  // the last gap may still be on its way
        const std::vector<uint8_t>& gap = reader.gaps[i];
        if ((i + 1) % 3 == 0) {
            EXPECT_GE(gap.size(), 1u);
            EXPECT_LE(gap.size(), 4u);
            for (uint8_t b : gap)
                EXPECT_NE(b, kStartByte);
        } else {
            EXPECT_TRUE(gap.empty());
        }
    }
}

TEST_F(AdapterEngineTest, CorruptionCountsOnePackageLostEach) {
    AdapterConfig config;
    config.flood = 12;
    config.corruptEvery = 4;
    RunningEngine sim(pty.Master(), config);
    sim.Start();
    RawReader reader(pty.Slave());
    ASSERT_TRUE(reader.ReadPackages(9, 10s));
    // The last corrupted package may still be on its way.
    ASSERT_TRUE(WaitUntil(
        [&] {
            reader.ReadPackages(10, 10ms);
            return reader.lost.load() == 3;
        },
        10s));
    std::vector<uint32_t> counters;
    for (const CanMessage& m : reader.packages)
        counters.push_back(Counter(m));
    EXPECT_EQ(counters, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
}

TEST_F(AdapterEngineTest, PacingHoldsTheBaudRate) {
    AdapterConfig config;
    config.flood = 40;
    config.baud = 9600;  // 960 bytes per second
    RunningEngine sim(pty.Master(), config);
    const auto start = Clock::now();
    sim.Start();
    RawReader reader(pty.Slave());
    ASSERT_TRUE(reader.ReadPackages(40, 20s));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Forty packages of at least 21 bytes each went through the pacing, which allows a small
    // burst (two packages) at the start and can only be slower beyond that.
    const double bytes = 40.0 * 21;
    EXPECT_GE(seconds, (bytes - 2 * 38) / 960.0 * 0.95);
}

TEST_F(AdapterEngineTest, GeneratorsKeepTheirRateWithoutDrift) {
    AdapterConfig config;
    for (uint32_t id = 0x101; id <= 0x104; ++id)
        config.generators.push_back({id, 0, 1, GeneratorPattern::Counter});
    RunningEngine sim(pty.Master(), config);
    RawReader reader(pty.Slave());
    const auto start = Clock::now();
    sim.Start();
    reader.ReadPackages(SIZE_MAX, 1000ms);
    sim.Stop();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const AdapterStats stats = sim.engine.Stats();
    EXPECT_LE(static_cast<double>(stats.packagesQueued), 4 * ms + 4);
    EXPECT_GE(static_cast<double>(stats.packagesQueued + stats.framesDropped), 0.9 * 4 * (ms - 20));
    // Each generator's counter runs on in order; it skips only frames the engine dropped because
    // the reader fell behind its small backlog (a busy machine), and those are counted.
    uint32_t next[4] = {0, 0, 0, 0};
    uint64_t skipped = 0;
    for (const CanMessage& m : reader.packages) {
        ASSERT_GE(m.MsgID, 0x101u);
        ASSERT_LE(m.MsgID, 0x104u);
        uint32_t& expected = next[m.MsgID - 0x101];
        ASSERT_GE(Counter(m), expected);
        skipped += Counter(m) - expected;
        expected = Counter(m) + 1;
    }
    EXPECT_LE(skipped, stats.framesDropped);
}

TEST_F(AdapterEngineTest, ReplayPlaysTheLogInOrderWithItsTiming) {
    AdapterConfig config;
    for (int i = 0; i < 3; ++i)
        config.replay.push_back({1000000 + i * 200000, Frame(0x200 + i, 0, 0, 2, 0)});
    config.replaySpeed = 2;  // 200 ms apart in the log, 100 ms on the line
    RunningEngine sim(pty.Master(), config);
    const auto start = Clock::now();
    sim.Start();
    RawReader reader(pty.Slave());
    ASSERT_TRUE(reader.ReadPackages(3, 10s));
    EXPECT_GE(Clock::now() - start, 190ms);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.packages[i].MsgID, 0x200u + i);
}

TEST_F(AdapterEngineTest, LoopedReplayAsFastAsTheLineTakes) {
    AdapterConfig config;
    for (int i = 0; i < 3; ++i)
        config.replay.push_back({i * 1000000, Frame(0x300 + i, 1, 0, 1, 0)});
    config.replaySpeed = 0;
    config.replayLoop = true;
    RunningEngine sim(pty.Master(), config);
    sim.Start();
    RawReader reader(pty.Slave());
    ASSERT_TRUE(reader.ReadPackages(300, 10s));
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(reader.packages[i].MsgID, 0x300u + i % 3);
}

// A looped replay far faster than any line: rounds fall due faster than the engine can handle
// them. The engine skips ahead (counting what it skipped as dropped), keeps sending frames of
// the log, and still stops when asked.
TEST_F(AdapterEngineTest, FastLoopedReplaySkipsAheadAndStops) {
    AdapterConfig config;
    // A hundred frames a microsecond apart at the simulator's fastest speed: a round of the log
    // falls due about every nanosecond.
    for (int i = 0; i < 100; ++i)
        config.replay.push_back({i, Frame(0x300 + i, 0, 0, 1, 0)});
    config.replaySpeed = 1e6;
    config.replayLoop = true;
    RunningEngine sim(pty.Master(), config);
    std::atomic<bool> ended{false};
    std::thread runner([&] {
        sim.engine.Run();
        ended = true;
    });
    RawReader reader(pty.Slave());
    reader.ReadPackages(SIZE_MAX, 1500ms);
    sim.engine.RequestStop();
    if (!WaitUntil([&] { return ended.load(); }, 10s)) {
        // The engine thread cannot be joined or abandoned safely: end the test program here.
        ADD_FAILURE() << "the replay never returned to its stop check";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    runner.join();
    ASSERT_FALSE(reader.packages.empty());
    for (const CanMessage& m : reader.packages) {
        ASSERT_GE(m.MsgID, 0x300u);
        ASSERT_LE(m.MsgID, 0x363u);
    }
    EXPECT_GT(sim.engine.Stats().framesDropped, reader.packages.size());
    EXPECT_EQ(reader.lost.load(), 0u);
}

// The SLCAN adapter's answer to each command, in order: the channel's state carries from one
// line to the next. The version and the serial number are answered whatever the channel's
// state, since host libraries ask for them before they set a bit rate.
TEST_F(AdapterEngineTest, SlcanAnswersEachCommandAsAnAdapterDoes) {
    struct Step {
        const char* command;
        const char* answer;
    };
    static constexpr Step kSteps[] = {
        {"V", "V1013\r"},     {"N", "NA123\r"},      {"", "\r"},       {"F", "\a"},    {"C", "\a"},
        {"O", "\a"},          {"S9", "\a"},          {"V2", "\a"},     {"N1", "\a"},   {"S6", "\r"},
        {"O", "\r"},          {"V", "V1013\r"},      {"N", "NA123\r"}, {"F", "F00\r"}, {"S4", "\a"},
        {"t1232ABCD", "z\r"}, {"T18FF50E50", "Z\r"}, {"t12", "\a"},    {"X", "\a"},    {"C", "\r"},
        {"L", "\r"},          {"t1230", "\a"},       {"V", "V1013\r"}, {"C", "\r"},
    };
    AdapterConfig config;
    config.protocol = AdapterProtocol::Slcan;
    RunningEngine sim(pty.Master(), config);
    sim.Start();
    uint64_t refusals = 0;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.command);
        WriteAll(pty.Slave(), std::string(step.command) + "\r");
        const std::string answer = step.answer;
        EXPECT_EQ(ReadBytes(pty.Slave(), answer.size(), 5s), answer);
        if (answer == "\a") ++refusals;
    }
    // Nothing more came than the answers.
    EXPECT_EQ(ReadBytes(pty.Slave(), 1, 50ms), "");
    const AdapterStats stats = sim.engine.Stats();
    EXPECT_EQ(stats.framesReceived, 2u);
    // The unreadable frame line counts as lost; every other refusal as another package.
    EXPECT_EQ(stats.lostPackages, 1u);
    EXPECT_EQ(stats.otherPackages, refusals - 1);
}

// The flood and a replay at speed 0 reach a reader that keeps up whole and in order, on both
// protocols: the engine sends batch after batch without waiting between them.
TEST_F(AdapterEngineTest, UnpacedTrafficArrivesWholeAndInOrder) {
    constexpr uint32_t kFrames = 20000;
    std::vector<ReplayFrame> log;
    for (uint32_t i = 0; i < 500; ++i) {
        CanMessage m =
            Frame(i % 2 != 0 ? 0x18FF0000 + i : 0x200 + i % 0x400, i % 2, 0, i % 9, static_cast<uint8_t>(i));
        // Bytes beyond the length never travel on SLCAN's lines.
        std::memset(m.Data + m.DataLen, 0, 8 - m.DataLen);
        log.push_back({static_cast<int64_t>(i) * 1000, m});
    }
    for (const AdapterProtocol protocol : {AdapterProtocol::Package, AdapterProtocol::Slcan}) {
        for (const bool replay : {false, true}) {
            const bool slcan = protocol == AdapterProtocol::Slcan;
            SCOPED_TRACE(std::string(slcan ? "slcan" : "package") + (replay ? " replay" : " flood"));
            PseudoTerminal line;
            std::string error;
            ASSERT_TRUE(line.Open(error)) << error;
            AdapterConfig config;
            config.protocol = protocol;
            if (replay) {
                config.replay = log;
                config.replaySpeed = 0;
            } else {
                config.flood = kFrames;
            }
            RunningEngine sim(line.Master(), config);
            sim.Start();
            const size_t expected = replay ? log.size() : kFrames;
            std::vector<CanMessage> got;
            uint64_t unreadable = 0;
            if (slcan) {
                WriteAll(line.Slave(), "S6\rO\r");
                SlcanParser parser;
                const auto deadline = Clock::now() + 20s;
                while (got.size() < expected && Clock::now() < deadline) {
                    for (char c : ReadBytes(line.Slave(), 4096, 20ms))
                        if (parser.ParseByte(static_cast<uint8_t>(c)) == SlcanEvent::Frame)
                            got.push_back(parser.Frame());
                }
                unreadable = parser.Unreadable();
            } else {
                RawReader reader(line.Slave());
                ASSERT_TRUE(reader.ReadPackages(expected, 20s));
                got = reader.packages;
                unreadable = reader.lost.load();
            }
            ASSERT_EQ(got.size(), expected);
            EXPECT_EQ(unreadable, 0u);
            for (size_t i = 0; i < expected; ++i) {
                SCOPED_TRACE(i);
                if (replay) {
                    ASSERT_TRUE(Same(got[i], log[i].message));
                } else {
                    ASSERT_EQ(got[i].MsgID, 0x100u);
                    ASSERT_EQ(got[i].DataLen, 8);
                    ASSERT_EQ(Counter(got[i]), i);
                }
            }
            // The flood is sent once, the replay played once: nothing follows.
            EXPECT_EQ(ReadBytes(line.Slave(), 1, 50ms), "");
            EXPECT_EQ(sim.engine.Stats().framesDropped, 0u);
        }
    }
}

}  // namespace
