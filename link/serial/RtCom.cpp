#include "RtCom.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "SendQueue.h"
#include "SerialBaud.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadChunk = 1024;
// The line counts as quiet after this long without a byte.
constexpr int kQuietMs = 1;
// With nothing received, the reader hands nothing over and polls again this often (Close wakes
// it at once through its wake-up descriptor).
constexpr int kIdleMs = 1000;
// A hung-up or failing device is retried this often, never in a busy loop.
constexpr auto kErrorPause = std::chrono::milliseconds(10);
// The pause after setting up and after closing the device, as the adapter expects.
constexpr auto kSettlePause = std::chrono::milliseconds(60);
// Closing with queued sends lets the driver finish what it holds for at most this long, then
// drops the rest: a device that stopped taking bytes would otherwise hold the close for the
// driver's closing wait (30 s on serial ports).
constexpr auto kCloseDrain = std::chrono::milliseconds(10);

// The reader thread's clock: wall-clock microseconds that advance with the monotonic clock from
// the wall-clock time of the first reading, so the times of one opening of the port keep the
// spacing of the bus whatever the system clock does meanwhile.
class WallClock {
public:
    int64_t Now() {
        const int64_t mono = Micros(CLOCK_MONOTONIC);
        if (!anchored_) {
            wallAtAnchor_ = Micros(CLOCK_REALTIME);
            monoAtAnchor_ = mono;
            anchored_ = true;
        }
        return wallAtAnchor_ + (mono - monoAtAnchor_);
    }

private:
    static int64_t Micros(clockid_t id) {
        timespec ts{};
        clock_gettime(id, &ts);
        return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
    bool anchored_ = false;
    int64_t wallAtAnchor_ = 0;
    int64_t monoAtAnchor_ = 0;
};

// Unix98 pseudo-terminal slaves (and the legacy BSD ones) ignore the baud rate.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned maj = major(st.st_rdev);
    return (maj >= 136 && maj <= 143) || maj == 3;
}

// Raw 8N1: nothing in the binary stream may be translated, echoed or throttled, whatever the
// previous user of the port left set.
int ConfigureRaw(int fd) {
    struct termios tio {};
    if (tcgetattr(fd, &tio) != 0) return errno;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    const tcflag_t speedBits = tio.c_cflag & (CBAUD | CBAUDEX | CIBAUD);
    tio.c_cflag = speedBits | CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
    return 0;
}

}  // namespace

RT_COM::RT_COM(size_t maxPackageBytes) : maxPackageBytes_(maxPackageBytes) {}

RT_COM::~RT_COM() {
    Close();
}

bool RT_COM::Open(const std::string& port, int32_t baudRate) {
    if (IsOpen()) {
        if (port == portName_ && baudRate == baudRate_) return true;
        Close();
    }
    portName_ = port;
    baudRate_ = baudRate;

    if (baudRate <= 0) {
        // A zero rate would hang the line up.
        lastError_.store(EINVAL, std::memory_order_relaxed);
        return false;
    }
    const std::string path = ResolvePortPath(port);
    if (path.empty()) {
        lastError_.store(ENOENT, std::memory_order_relaxed);
        return false;
    }

    // The device rests the settling pause after a close before it is opened again; the close
    // itself does not wait, so that closing the port is at once.
    if (closedAt_) std::this_thread::sleep_until(*closedAt_ + kSettlePause);
    closedAt_.reset();

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_.store(errno, std::memory_order_relaxed);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another owner holds the port; its exclusive mode is not ours to clear.
        lastError_.store(errno == EWOULDBLOCK ? EBUSY : errno, std::memory_order_relaxed);
        ::close(fd);
        return false;
    }
    // flock excludes every other program that asks for the port the same way, and it ends with
    // this process however that ends. A real device also gets the terminal's exclusive mode, which
    // keeps out programs that do not take the lock and goes away with the device's last close.
    // A pseudo-terminal does not get it: its other side (the simulator) keeps the pair open, so
    // the mode would outlive a program that dies without Close and lock out everyone but root.
    const bool pseudoTerminal = IsPseudoTerminal(fd);
    const bool exclusive = !pseudoTerminal;
    if (exclusive && ioctl(fd, TIOCEXCL) != 0) {
        lastError_.store(errno, std::memory_order_relaxed);
        ::close(fd);
        return false;
    }
    auto fail = [&](int error) {
        lastError_.store(error, std::memory_order_relaxed);
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
            wakeFd_ = -1;
        }
        if (exclusive) ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    };

    tcflush(fd, TCIOFLUSH);
    if (const int error = ConfigureRaw(fd); error != 0) return fail(error);
    unsigned actual = 0;
    const int baudError = SetSerialBaud(fd, baudRate, actual);
    // A pseudo-terminal has no line to clock: whatever it makes of the rate is fine.
    if (baudError != 0 && !pseudoTerminal) return fail(baudError);

    std::this_thread::sleep_for(kSettlePause);

    // Close wakes the reader through this descriptor instead of waiting out its idle poll.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return fail(errno);

    fd_ = fd;
    stopRequest_.store(false, std::memory_order_relaxed);
    hungUp_.store(false, std::memory_order_relaxed);
    errorsInARow_.store(0, std::memory_order_relaxed);
    sendStalled_.store(false, std::memory_order_relaxed);
    if (sendQueue_) sendQueue_->Restart();
    try {
        if (sendMode_ == SendMode::Queued) writer_ = std::thread([this] { WriterLoop(); });
        reader_ = std::thread([this] { ReaderLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process or thread limit): the link stays closed.
        StopThreads();
        fd_ = -1;
        return fail(EAGAIN);
    }
    exclusive_ = exclusive;
    open_.store(true, std::memory_order_release);
    return true;
}

void RT_COM::StopThreads() {
    stopRequest_.store(true, std::memory_order_relaxed);
    // One wake-up reaches both threads at once: the descriptor stays readable until closed.
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (sendQueue_) sendQueue_->Stop();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
}

void RT_COM::Close() {
    StopThreads();
    // What was due and never reached the line is dropped, and counted; the link's own commands
    // were never frames.
    if (sendQueue_) {
        sendQueue_->Withdraw(kCommandOwner, TimePoint::min());
        droppedSends_.fetch_add(sendQueue_->Drop(), std::memory_order_relaxed);
    }
    if (fd_ >= 0 && open_.load(std::memory_order_relaxed)) OnClosing();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    if (fd_ >= 0) {
        // The exclusive mode belongs to the device, not to the descriptor: cleared here so that
        // the next open does not depend on this being the device's last close.
        if (exclusive_) ioctl(fd_, TIOCNXCL);
        exclusive_ = false;
        if (sendMode_ == SendMode::Queued) {
            const auto until = Clock::now() + kCloseDrain;
            bool drained = false;
            int waiting = 0;
            while (ioctl(fd_, TIOCOUTQ, &waiting) == 0) {
                if (waiting == 0) {
                    drained = true;
                    break;
                }
                if (Clock::now() >= until) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Only what the driver still holds is dropped. A pseudo-terminal always says it holds
            // nothing, and a flush there throws away what the peer has not read yet: the last
            // word OnClosing has just written.
            if (!drained) tcflush(fd_, TCOFLUSH);
        }
        ::close(fd_);
        fd_ = -1;
        closedAt_ = Clock::now();
    }
    hungUp_.store(false, std::memory_order_relaxed);
    errorsInARow_.store(0, std::memory_order_relaxed);
    sendStalled_.store(false, std::memory_order_relaxed);
    open_.store(false, std::memory_order_release);
}

void RT_COM::DataFlowed(bool bytesRead) {
    if (errorsInARow_.load(std::memory_order_relaxed) != 0) errorsInARow_.store(0, std::memory_order_relaxed);
    // Only bytes read prove the peer is back. A write that completes may have been handed to the
    // line before the hang-up the reader has already seen, and must not hide it.
    if (bytesRead && hungUp_.load(std::memory_order_relaxed)) hungUp_.store(false, std::memory_order_relaxed);
}

void RT_COM::LineFailed(bool hangUp) {
    if (hangUp) hungUp_.store(true, std::memory_order_relaxed);
    errorsInARow_.fetch_add(1, std::memory_order_relaxed);
}

void RT_COM::ReaderLoop() {
    uint8_t buffer[kReadChunk];
    int pending = 0;
    // The bytes of the buffer come from up to kReadChunk reads: where each one ended and when it
    // was made, so the protocol sees each read with its own time (a package gets the time its
    // last byte was read), not the time the batch is handed on.
    int readEnds[kReadChunk];
    int64_t readMicros[kReadChunk];
    int reads = 0;
    WallClock clock;

    auto deliver = [&] {
        if (pending == 0) return;
        OnBytes(buffer, static_cast<uint32_t>(pending));
        int start = 0;
        for (int read = 0; read < reads; ++read) {
            OnReadBytes(buffer + start, static_cast<uint32_t>(readEnds[read] - start), readMicros[read]);
            start = readEnds[read];
        }
        pending = 0;
        reads = 0;
    };
    auto readError = [&](int error, bool hangUp) {
        deliver();
        // Release: whoever reads this error also sees every frame handed over before it.
        lastError_.store(error, std::memory_order_release);
        LineFailed(hangUp);
        std::this_thread::sleep_for(kErrorPause);
    };

    while (!stopRequest_.load(std::memory_order_relaxed)) {
        OnReaderWake();
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        pollfd& pfd = fds[0];
        const int ready = poll(fds, 2, pending > 0 ? kQuietMs : kIdleMs);
        if (ready < 0) {
            if (errno != EINTR) readError(errno, false);
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) break;
        if (ready == 0) {
            // Quiet line (or a second without data): hand over what came.
            deliver();
            continue;
        }
        if ((pfd.revents & POLLNVAL) != 0) {
            readError(EBADF, false);
            continue;
        }
        const ssize_t n = ::read(fd_, buffer + pending, static_cast<size_t>(kReadChunk - pending));
        const int readErrno = n < 0 ? errno : 0;
        if (n > 0) {
            DataFlowed(true);
            pending += static_cast<int>(n);
            readEnds[reads] = pending;
            readMicros[reads] = clock.Now();
            ++reads;
            if (pending == kReadChunk) deliver();
            continue;
        }
        if (readErrno == EINTR) continue;
        if (readErrno == EAGAIN && (pfd.revents & (POLLHUP | POLLERR)) == 0) continue;
        // End of file or a hang-up: the adapter was unplugged or the peer closed. Any other error
        // counts towards a failing line.
        const bool hangUp = n == 0 || (pfd.revents & POLLHUP) != 0 || readErrno == EIO || readErrno == ENXIO;
        readError(n < 0 && readErrno != EAGAIN ? readErrno : EIO, hangUp);
    }
    deliver();
}

uint32_t RT_COM::Write(const uint8_t* bytes, uint32_t count, uint32_t timeLimitMs) {
    // Queued: the writer thread alone writes the line, so packages never interleave.
    if (sendMode_ == SendMode::Queued) return 0;
    return WriteNow(bytes, count, timeLimitMs);
}

uint32_t RT_COM::WriteNow(const uint8_t* bytes, uint32_t count, uint32_t timeLimitMs) {
    if (bytes == nullptr || !IsOpen()) return 0;
    const uint64_t limitMs =
        timeLimitMs == kNoTimeLimit ? 1000ull * count + 50000ull : static_cast<uint64_t>(timeLimitMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    uint32_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            lastError_.store(errno, std::memory_order_relaxed);
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            lastError_.store(ETIMEDOUT, std::memory_order_relaxed);
            break;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready < 0 && errno != EINTR) {
            lastError_.store(errno, std::memory_order_relaxed);
            break;
        }
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
            (pfd.revents & POLLOUT) == 0) {
            lastError_.store(EIO, std::memory_order_relaxed);
            break;
        }
    }
    txBytes_.fetch_add(written, std::memory_order_relaxed);
    return written;
}

size_t RT_COM::WithdrawQueued(uint64_t owner, TimePoint after) {
    return sendQueue_ ? sendQueue_->Withdraw(owner, after) : 0;
}

QueueResult RT_COM::QueueRaw(const uint8_t* bytes, uint32_t size, TimePoint due, uint64_t owner,
                             uint32_t bits) {
    if (bytes == nullptr || size == 0 || sendMode_ != SendMode::Queued || !sendQueue_ ||
        size > sendQueue_->MaxPackageBytes())
        return QueueResult::Invalid;
    if (!IsOpen()) return QueueResult::Closed;
    if (Health().Down()) {
        if (owner != kCommandOwner) refusedSends_.fetch_add(1, std::memory_order_relaxed);
        return QueueResult::LinkDown;
    }
    if (!sendQueue_->Push(bytes, size, due, owner, bits)) {
        if (owner != kCommandOwner) {
            refusedSends_.fetch_add(1, std::memory_order_relaxed);
            sendStalled_.store(true, std::memory_order_relaxed);
        }
        return QueueResult::Full;
    }
    return QueueResult::Queued;
}

void RT_COM::WriterLoop() {
    // This thread sleeps until a package's moment: the kernel's default slack of 50 us on such
    // wake-ups is half the lateness a timed send may have, so it gets none.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<uint8_t> package(sendQueue_->MaxPackageBytes());
    for (;;) {
        SendQueue::Released released;
        const size_t size = sendQueue_->Pop(package.data(), &released);
        if (size == 0) return;
        OnQueuedWrite(package.data(), size, released.owner);
        const bool whole = WriteWhole(package.data(), size) == size;
        const TimePoint written = std::chrono::steady_clock::now();
        if (released.owner == kCommandOwner) {
            if (whole) DataFlowed(false);
            continue;
        }
        if (whole) {
            txPackages_.fetch_add(1, std::memory_order_relaxed);
            sendStalled_.store(false, std::memory_order_relaxed);
            DataFlowed(false);
        } else {
            // Part of a package on the line is garbage to the adapter, not a sent package.
            droppedSends_.fetch_add(1, std::memory_order_relaxed);
        }
        if (releaseObserver_ != nullptr)
            releaseObserver_(releaseUser_, Release{released.due, released.handed, written, released.owner,
                                                   whole, released.bits});
    }
}

size_t RT_COM::WriteWhole(const uint8_t* bytes, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_, bytes + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            txBytes_.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
            continue;
        }
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR) continue;
        if (error != EAGAIN) {
            lastError_.store(error, std::memory_order_relaxed);
            LineFailed(error == EIO || error == ENXIO);
            break;
        }
        if (stopRequest_.load(std::memory_order_relaxed)) break;
        // The line is full: wait for room as long as it takes, or for Close.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            lastError_.store(errno, std::memory_order_relaxed);
            LineFailed(false);
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) break;
        if ((fds[0].revents & POLLOUT) == 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            lastError_.store(EIO, std::memory_order_relaxed);
            LineFailed((fds[0].revents & POLLHUP) != 0);
            break;
        }
    }
    return written;
}

bool RT_COM::SetSendMode(SendMode mode) {
    if (reader_.joinable()) return false;
    sendMode_ = mode;
    if (mode == SendMode::Queued && !sendQueue_)
        sendQueue_ = std::make_unique<SendQueue>(kSendQueuePackages, kSendQueueBytes, maxPackageBytes_);
    return true;
}

LinkHealth RT_COM::Health() const {
    LinkHealth health;
    health.HungUp = hungUp_.load(std::memory_order_relaxed);
    health.ErrorsInARow = errorsInARow_.load(std::memory_order_relaxed);
    health.SendStalled = sendStalled_.load(std::memory_order_relaxed);
    health.RefusedSends = refusedSends_.load(std::memory_order_relaxed);
    health.DroppedSends = droppedSends_.load(std::memory_order_relaxed);
    return health;
}

size_t RT_COM::QueuedPackages() const {
    return sendQueue_ ? sendQueue_->Size() : 0;
}

bool RT_COM::SetReleaseObserver(ReleaseObserver observer, void* user) {
    // The writer thread reads the pair without a lock, as the reader reads its callback.
    if (reader_.joinable()) return false;
    releaseObserver_ = observer;
    releaseUser_ = user;
    return true;
}

bool RT_COM::SetBytesCallback(BytesCallback callback, void* user) {
    // The reader thread reads the pair without a lock: it may change only while no reader runs.
    // Starting and joining the thread order these writes before and after its reads.
    if (reader_.joinable()) return false;
    bytesCallback_ = callback;
    bytesUser_ = user;
    return true;
}

void RT_COM::ClearCounters() {
    rxBytes_.store(0, std::memory_order_relaxed);
    rxPackages_.store(0, std::memory_order_relaxed);
    txPackages_.store(0, std::memory_order_relaxed);
    txBytes_.store(0, std::memory_order_relaxed);
    lostPackages_.store(0, std::memory_order_relaxed);
    refusedSends_.store(0, std::memory_order_relaxed);
    droppedSends_.store(0, std::memory_order_relaxed);
}

void RT_COM::OnBytes(const uint8_t* data, uint32_t length) {
    if (bytesCallback_ != nullptr) bytesCallback_(bytesUser_, data, length);
    rxBytes_.fetch_add(length, std::memory_order_relaxed);
}

void RT_COM::OnReadBytes(const uint8_t*, uint32_t, int64_t) {}

void RT_COM::OnReaderWake() {}

void RT_COM::OnQueuedWrite(const uint8_t*, size_t, uint64_t) {}

void RT_COM::OnClosing() {}
