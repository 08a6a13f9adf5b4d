#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "PtyPair.h"
#include "RtCan.h"
#include "RtCom.h"
#include "TestFrames.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// What the reader thread handed over, read by the test thread.
struct Received {
    std::mutex lock;
    std::vector<Bytes> packages;
    std::vector<int64_t> micros;
    Bytes bytes;

    static void OnPackage(void* user, const uint8_t* p, uint32_t n, int64_t at) {
        auto* self = static_cast<Received*>(user);
        std::lock_guard<std::mutex> g(self->lock);
        self->packages.emplace_back(p, p + n);
        self->micros.push_back(at);
    }
    static void OnBytes(void* user, const uint8_t* p, uint32_t n) {
        auto* self = static_cast<Received*>(user);
        std::lock_guard<std::mutex> g(self->lock);
        self->bytes.insert(self->bytes.end(), p, p + n);
    }
    size_t PackageCount() {
        std::lock_guard<std::mutex> g(lock);
        return packages.size();
    }
    size_t ByteCount() {
        std::lock_guard<std::mutex> g(lock);
        return bytes.size();
    }
};

// The package framing as the adapter's serial port carries it: every package whose checksum is
// right reaches the package callback and the counter, whatever its length (RT_CAN itself keeps
// only its 16-byte frames).
class PackagePort : public RT_CAN {
public:
    // The reader thread calls OnPackage of this class: end it while this part still exists.
    ~PackagePort() override { Close(); }

protected:
    void OnPackage(const uint8_t* payload, uint32_t length, int64_t micros) override {
        PackageReceived(payload, length, micros);
    }
};

// The plain serial port, its send queue sized for the package adapter's largest package.
constexpr size_t kPortPackageBytes = RT_CAN::kPackageBufferBytes;

long long Millis(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

TEST(RtCom, OpensPseudoTerminalAtAnyBaudRate) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    for (int32_t baud : {115200, 921600, 3000000, 9600, 12345}) {
        SCOPED_TRACE(baud);
        RT_COM link(kPortPackageBytes);
        EXPECT_TRUE(link.Open(pty.SlavePath(), baud)) << "errno " << link.LastError();
        EXPECT_TRUE(link.IsOpen());
        EXPECT_EQ(link.BaudRate(), baud);
        link.Close();
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST(RtCom, FailedOpensKeepTheSettingsAndTheError) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    char plain[] = "/tmp/varnel-plain-XXXXXX";
    const int plainFd = mkstemp(plain);
    ASSERT_GE(plainFd, 0);
    close(plainFd);
    struct Case {
        std::string port;
        int32_t baud;
        int error;
    };
    const Case cases[] = {
        {"/dev/varnel-no-such-port", 115200, ENOENT},
        {"varnel-no-such-port", 115200, ENOENT},
        {"0", 115200, ENOENT},
        {pty.SlavePath(), 0, EINVAL},
        {pty.SlavePath(), -9600, EINVAL},
        {plain, 115200, ENOTTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + " @ " + std::to_string(c.baud));
        RT_COM link(kPortPackageBytes);
        EXPECT_FALSE(link.Open(c.port, c.baud));
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(link.LastError(), c.error);
        EXPECT_EQ(link.PortName(), c.port);
        EXPECT_EQ(link.BaudRate(), c.baud);
    }
    unlink(plain);
    // A failed open leaves the port free for the next owner.
    RT_COM link(kPortPackageBytes);
    EXPECT_TRUE(link.Open(pty.SlavePath(), 115200));
}

TEST(RtCom, BusyPortIsRefused) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_COM first(kPortPackageBytes);
    RT_COM second(kPortPackageBytes);
    ASSERT_TRUE(first.Open(pty.SlavePath(), 115200));
    EXPECT_FALSE(second.Open(pty.SlavePath(), 115200));
    EXPECT_EQ(second.LastError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    // The refused open did not disturb the owner.
    ASSERT_TRUE(first.IsOpen());
    const uint8_t hello[] = {1, 2, 3};
    EXPECT_EQ(first.Write(hello, 3, 1000), 3u);
    EXPECT_EQ(pty.Read(3, 2s), Bytes({1, 2, 3}));

    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath(), 115200)) << "errno " << second.LastError();
}

TEST(RtCom, OpenWithTheSameSettingsChangesNothing) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Received rx;
    PackagePort link;
    link.SetPackageCallback(&Received::OnPackage, &rx);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));

    // A package split around the call still arrives whole: nothing was flushed or restarted.
    const Bytes frame = EncodeBytes({0x10, 0x20, 0x30, 0x40});
    pty.WriteAll(Bytes(frame.begin(), frame.begin() + 3));
    const auto start = Clock::now();
    EXPECT_TRUE(link.Open(pty.SlavePath(), 115200));
    const auto sameElapsed = Clock::now() - start;
    pty.WriteAll(Bytes(frame.begin() + 3, frame.end()));
    ASSERT_TRUE(WaitUntil([&] { return rx.PackageCount() == 1; }));
    EXPECT_EQ(rx.packages[0], Bytes({0x10, 0x20, 0x30, 0x40}));
    // A real reopen pauses 60 ms after closing and 60 ms after setting up.
    EXPECT_LT(Millis(sameElapsed), 120);

    // Another baud rate reopens.
    const auto reopenStart = Clock::now();
    EXPECT_TRUE(link.Open(pty.SlavePath(), 57600));
    EXPECT_GE(Millis(Clock::now() - reopenStart), 110);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.BaudRate(), 57600);
}

// A package gets the wall-clock time at which its last byte was read, not the time its first
// bytes came or the time it was handed on: a package split by a pause, and packages that follow
// each other closely enough to be read into one buffer, each keep their own time.
TEST(RtCom, APackageIsTimedWhenItsLastByteIsRead) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Received rx;
    PackagePort link;
    link.SetPackageCallback(&Received::OnPackage, &rx);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 921600));

    const Bytes split = EncodeBytes({0x01, 0x02, 0x03});
    pty.WriteAll(Bytes(split.begin(), split.begin() + 2));
    const int64_t firstPart = WallMicros();
    std::this_thread::sleep_for(40ms);
    const int64_t lastPartBefore = WallMicros();
    pty.WriteAll(Bytes(split.begin() + 2, split.end()));
    ASSERT_TRUE(WaitUntil([&] { return rx.PackageCount() == 1; }));
    const int64_t lastPartAfter = WallMicros();

    // A burst of small writes, each 200 microseconds after the last: faster than the line counts
    // as quiet, so the reader may gather several of them before it hands them on.
    const Bytes one = EncodeBytes({0x11});
    std::vector<int64_t> written;
    for (int i = 0; i < 40; ++i) {
        written.push_back(WallMicros());
        pty.WriteAll(one);
        std::this_thread::sleep_for(200us);
    }
    ASSERT_TRUE(WaitUntil([&] { return rx.PackageCount() == 41; }));

    std::lock_guard<std::mutex> g(rx.lock);
    EXPECT_GE(rx.micros[0], lastPartBefore);
    EXPECT_GE(rx.micros[0] - firstPart, 35'000);
    EXPECT_LE(rx.micros[0], lastPartAfter + 1000);
    for (size_t i = 1; i < rx.micros.size(); ++i) {
        ASSERT_LE(rx.micros[i - 1], rx.micros[i]) << i;
        // Never timed before it was written (the two clocks may differ by a hair).
        EXPECT_GE(rx.micros[i] + 1000, written[i - 1]) << i;
    }
    // The burst did not get one time for all: its packages are spread like their writes.
    EXPECT_GE(rx.micros.back() - rx.micros[1], (written.back() - written.front()) / 4);
}

TEST(RtCom, CloseReturnsSoonWithoutData) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_COM link(kPortPackageBytes);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    std::this_thread::sleep_for(50ms);
    auto start = Clock::now();
    link.Close();
    EXPECT_LT(Millis(Clock::now() - start), 2000);
    EXPECT_FALSE(link.IsOpen());

    start = Clock::now();
    link.Close();  // closed already
    EXPECT_LT(Millis(Clock::now() - start), 50);
}

TEST(RtCom, WritesSendsAndCounts) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Received rx;
    PackagePort link;
    link.SetPackageCallback(&Received::OnPackage, &rx);

    const Bytes payload = {0x01, 0xAA, 0x55, 0xA5};
    const Bytes wire = EncodeBytes(payload);
    // Closed: nothing moves, nothing counts.
    EXPECT_EQ(link.Write(payload.data(), 4, 100), 0u);
    EXPECT_EQ(link.SendPackage(payload.data(), 4, 100), 0u);
    EXPECT_EQ(link.GetTxBytes(), 0u);
    EXPECT_EQ(link.GetTxPackages(), 0u);

    ASSERT_TRUE(link.Open(pty.SlavePath(), 921600));
    EXPECT_EQ(link.Write(nullptr, 4, 100), 0u);
    EXPECT_EQ(link.SendPackage(nullptr, 4, 100), 0u);
    EXPECT_EQ(link.Write(payload.data(), 4, RT_COM::kNoTimeLimit), 4u);
    EXPECT_EQ(pty.Read(4, 2s), payload);
    EXPECT_EQ(link.SendPackage(payload.data(), 4, RT_COM::kNoTimeLimit), wire.size());
    EXPECT_EQ(pty.Read(wire.size(), 2s), wire);
    EXPECT_EQ(link.GetTxBytes(), 4u + wire.size());
    EXPECT_EQ(link.GetTxPackages(), 1u);

    // Too large for the transmit buffer: refused, nothing written.
    const Bytes big(RT_CAN::kMaxSendPayload + 1, 0x11);
    EXPECT_EQ(link.SendPackage(big.data(), static_cast<uint32_t>(big.size()), 1000), 0u);
    // The worst case: every payload byte and the checksum stuffed.
    const Bytes largest = [] {
        for (size_t escapes = 0; escapes < 256; ++escapes) {
            Bytes p(RT_CAN::kMaxSendPayload, 0xAA);
            std::fill(p.begin(), p.begin() + static_cast<long>(escapes), 0xA5);
            uint8_t sum = 0;
            for (uint8_t b : p)
                sum = static_cast<uint8_t>(sum + b);
            if (sum == 0xAA || sum == 0x55 || sum == 0xA5) return p;
        }
        return Bytes();
    }();
    const uint32_t largestSize = static_cast<uint32_t>(EncodeBytes(largest).size());
    EXPECT_EQ(largestSize, MaxEncodedLength(RT_CAN::kMaxSendPayload));
    EXPECT_EQ(link.SendPackage(largest.data(), RT_CAN::kMaxSendPayload, 5000), largestSize);
    EXPECT_EQ(pty.Read(largestSize, 5s).size(), largestSize);
    EXPECT_EQ(link.GetTxPackages(), 2u);
    EXPECT_EQ(link.GetTxBytes(), 4u + wire.size() + largestSize);

    // Received: the plain link keeps packages of any length.
    const Bytes in = [&] {
        Bytes all = {0x00, 0x13};  // noise
        for (const Bytes& p : {Bytes{1, 2, 3}, Bytes(16, 0x55), Bytes(100, 0x07)}) {
            const Bytes w = EncodeBytes(p);
            all.insert(all.end(), w.begin(), w.end());
        }
        return all;
    }();
    pty.WriteAll(in);
    ASSERT_TRUE(WaitUntil([&] { return link.GetRxPackages() == 3 && link.GetRxBytes() == in.size(); }));
    EXPECT_EQ(rx.PackageCount(), 3u);
    EXPECT_EQ(rx.packages[2], Bytes(100, 0x07));
    EXPECT_EQ(link.GetLostPackages(), 1u);  // the 3-byte package, counted when the next began

    link.ClearCounters();
    EXPECT_EQ(link.GetRxBytes() + link.GetRxPackages() + link.GetTxBytes() + link.GetTxPackages() +
                  link.GetLostPackages(),
              0u);
}

TEST(RtCom, UnframedLinkHandsOverBytesOnly) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Received rx;
    RT_COM link(16);
    link.SetBytesCallback(&Received::OnBytes, &rx);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    const Bytes wire = EncodeBytes({1, 2, 3});
    pty.WriteAll(wire);
    ASSERT_TRUE(WaitUntil([&] { return rx.ByteCount() == wire.size(); }));
    EXPECT_EQ(rx.bytes, wire);
    EXPECT_EQ(link.GetRxBytes(), wire.size());
    EXPECT_EQ(link.GetRxPackages(), 0u);
}

TEST(RtCom, PartialPackageIsNotASentPackage) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_CAN link;
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    // Nobody reads the master side: the line fills up and a package gets stuck halfway.
    const Bytes payload(4000, 0x42);
    const uint64_t size = EncodeBytes(payload).size();
    uint64_t sent = 0;
    uint32_t result = 1;
    Clock::duration lastCall{};
    for (int i = 0; i < 1000 && result != 0; ++i) {
        const auto start = Clock::now();
        result = link.SendPackage(payload.data(), 4000, 20);
        lastCall = Clock::now() - start;
        if (result != 0) {
            EXPECT_EQ(result, size);
            ++sent;
        }
    }
    ASSERT_EQ(result, 0u) << "the line never filled up";
    EXPECT_LT(Millis(lastCall), 1000);  // the limit bounded the wait
    EXPECT_EQ(link.GetTxPackages(), sent);
    // The failed package put at most part of itself on the line, and those bytes are counted.
    EXPECT_GE(link.GetTxBytes(), sent * size);
    EXPECT_LT(link.GetTxBytes(), (sent + 1) * size);

    // A plain write reports what it managed.
    const uint8_t more[64] = {};
    EXPECT_EQ(link.Write(more, sizeof more, 10), 0u);
    pty.Drain(20ms);
    EXPECT_EQ(link.Write(more, sizeof more, 1000), sizeof more);
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(RtCom, UnpluggedAdapterDoesNotSpinTheReader) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_COM link(kPortPackageBytes);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return link.LastError() != 0; }));
    EXPECT_EQ(link.LastError(), EIO);

    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(300ms);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // A spinning reader would burn the whole interval.
    EXPECT_LT(cpu, 0.3 * wall) << "cpu " << cpu << " s over " << wall << " s";

    const auto closeStart = Clock::now();
    link.Close();
    EXPECT_LT(Millis(Clock::now() - closeStart), 2000);
    EXPECT_FALSE(link.IsOpen());
}

// Open, close and open again at once: the exclusive mode must not outlive the close, or anyone
// but root is locked out of the port until it is recreated.
int OpenCloseOpen(const std::string& path) {
    RT_COM link(kPortPackageBytes);
    if (!link.Open(path, 115200)) return 10 + link.LastError() % 100;
    link.Close();
    if (!link.Open(path, 115200)) return 110 + link.LastError() % 100;
    link.Close();
    return 0;
}

constexpr uid_t kNobody = 65534;

// Runs body in a child process and gives its exit status (-1 when it did not exit). Run as root,
// the child becomes an ordinary user (nobody, who is given the pseudo-terminal), since root is
// never kept out of a port and never held to process limits.
int RunAsOrdinaryUser(const PtyPair& pty, const std::function<int()>& body) {
    if (geteuid() == 0 && (fchown(pty.Slave(), kNobody, kNobody) != 0 || fchmod(pty.Slave(), 0600) != 0))
        return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(RtCom, OrdinaryUserCanReopenAtOnce) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    EXPECT_EQ(RunAsOrdinaryUser(pty, [&] { return OpenCloseOpen(pty.SlavePath()); }), 0)
        << "1x: first open failed, 11x: reopen failed (x = errno)";
}

// A program killed or crashed while it holds the port never runs Close. The simulator keeps
// the pseudo-terminal pair open, so nothing the dead program set on the port may lock out the
// next program.
TEST(RtCom, ProgramDyingWithThePortOpenLeavesItFree) {
    enum class Death { ExitWithoutClose, Killed };
    for (Death death : {Death::ExitWithoutClose, Death::Killed}) {
        SCOPED_TRACE(death == Death::Killed ? "killed" : "exit without Close");
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        int opened[2];
        ASSERT_EQ(pipe(opened), 0);
        std::fflush(nullptr);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            close(opened[0]);
            auto* link = new RT_COM(kPortPackageBytes);  // never destroyed: nothing runs Close
            const char ok = link->Open(pty.SlavePath(), 115200) ? 1 : 0;
            if (write(opened[1], &ok, 1) != 1 || ok == 0) _exit(3);
            if (death == Death::ExitWithoutClose) _exit(0);
            for (;;)
                pause();
        }
        close(opened[1]);
        char ok = 0;
        ASSERT_EQ(read(opened[0], &ok, 1), 1);
        close(opened[0]);
        ASSERT_EQ(ok, 1) << "the holder could not open the port";
        if (death == Death::Killed) kill(holder, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, 0), holder);

        EXPECT_EQ(RunAsOrdinaryUser(pty, [&] { return OpenCloseOpen(pty.SlavePath()); }), 0)
            << "1x: first open failed, 11x: reopen failed (x = errno)";
    }
}

// With no thread to be had, Open fails with EAGAIN and gives everything back: once threads can
// be made again, the same port opens at once.
TEST(RtCom, OpenWithoutAReaderThreadLeavesTheLinkClosed) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    constexpr int kLimitNotEnforced = 99;
    const int result = RunAsOrdinaryUser(pty, [&] {
        rlimit saved{};
        if (getrlimit(RLIMIT_NPROC, &saved) != 0) return 4;
        rlimit none = saved;
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return 5;
        try {
            std::thread probe([] {});
            probe.join();
            return kLimitNotEnforced;
        } catch (const std::system_error&) {
        }
        RT_COM link(kPortPackageBytes);
        if (link.Open(pty.SlavePath(), 115200)) return 6;
        if (link.LastError() != EAGAIN) return 7;
        if (link.IsOpen()) return 8;
        if (setrlimit(RLIMIT_NPROC, &saved) != 0) return 9;
        if (!link.Open(pty.SlavePath(), 115200)) return 10 + link.LastError() % 100;
        link.Close();
        return 0;
    });
    if (result == kLimitNotEnforced) GTEST_SKIP() << "the process limit does not hold threads back here";
    EXPECT_EQ(result, 0) << "6-8: the failed open went wrong, 1x: the reopen failed (x = errno)";
}

// The reader thread calls the registered pair without a lock, so it changes only while closed.
TEST(RtCom, CallbacksChangeOnlyWhileClosed) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Received first;
    Received second;
    PackagePort link;
    ASSERT_TRUE(link.SetPackageCallback(&Received::OnPackage, &first));
    ASSERT_TRUE(link.SetBytesCallback(&Received::OnBytes, &first));
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    EXPECT_FALSE(link.SetPackageCallback(&Received::OnPackage, &second));
    EXPECT_FALSE(link.SetBytesCallback(&Received::OnBytes, &second));
    const Bytes wire = EncodeBytes({1, 2, 3});
    pty.WriteAll(wire);
    ASSERT_TRUE(WaitUntil([&] { return first.PackageCount() == 1 && first.ByteCount() == wire.size(); }));

    link.Close();
    EXPECT_TRUE(link.SetPackageCallback(&Received::OnPackage, &second));
    EXPECT_TRUE(link.SetBytesCallback(&Received::OnBytes, &second));
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    pty.WriteAll(wire);
    ASSERT_TRUE(WaitUntil([&] { return second.PackageCount() == 1 && second.ByteCount() == wire.size(); }));
    EXPECT_EQ(first.PackageCount(), 1u);
    EXPECT_EQ(first.ByteCount(), wire.size());
}

}  // namespace
