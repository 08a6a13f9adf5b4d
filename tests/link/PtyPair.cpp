/*
 * Opens a raw-mode pseudo-terminal pair and gives the test byte-level I/O on its master side.
 * WriteAll pushes a whole buffer into the master even when the master is full. Read collects up to
 * a set count before a deadline. Drain collects whatever arrives until the line goes quiet. The
 * free helpers frame a payload with EncodePackage, frame the in-memory bytes of a CanMessage,
 * build an eight-byte record from a seed, and poll a predicate until a limit passes.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "FrameCodec.h"

PtyPair::PtyPair() {
    // A new pair starts cooked; echo and line-end translation would alter frames.
    struct termios raw {};
    cfmakeraw(&raw);
    // CLOCAL makes the line ignore modem control lines, and CREAD turns the receiver on.
    raw.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    // On failure both descriptors are -1, so ok() is false and the destructor closes nothing.
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    // The master is non-blocking, so WriteAll, Read and Drain never stall in write or read; they
    // wait only in poll.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyPair::WriteAll(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{master_, POLLOUT, 0};
            poll(&pfd, 1, 100);
        } else {
            return;
        }
    }
}

std::vector<uint8_t> PtyPair::Read(size_t count, std::chrono::milliseconds limit) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t buf[4096];
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // When time runs out, the bytes gathered so far are returned, possibly fewer than count.
        if (left.count() <= 0) break;
        pollfd pfd{master_, POLLIN, 0};
        // A timeout or an interrupted poll just loops to recompute the time left.
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        // The read is capped at the bytes still wanted, so extra queued bytes stay unread for a
        // later call.
        const ssize_t n = read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::vector<uint8_t> PtyPair::Drain(std::chrono::milliseconds quiet) {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    for (;;) {
        pollfd pfd{master_, POLLIN, 0};
        // The quiet span is the wait for each next chunk, so Drain can run longer than quiet while
        // data keeps coming.
        if (poll(&pfd, 1, static_cast<int>(quiet.count())) <= 0) break;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) close(master_);
    // Set to -1 so that the destructor does not close the descriptor a second time.
    master_ = -1;
}

std::vector<uint8_t> EncodeBytes(const std::vector<uint8_t>& payload) {
    // Allocate the worst-case size, then shrink to the length EncodePackage reports.
    std::vector<uint8_t> out(MaxEncodedLength(payload.size()));
    out.resize(EncodePackage(payload.data(), payload.size(), out.data()));
    return out;
}

std::vector<uint8_t> EncodeRecord(const CanMessage& m) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    return EncodeBytes(std::vector<uint8_t>(p, p + sizeof m));
}

CanMessage MakeRecord(uint32_t id, uint8_t seed, uint8_t format, uint8_t type) {
    CanMessage m{};
    m.MsgID = id;
    for (int i = 0; i < 8; ++i)
        m.Data[i] = static_cast<uint8_t>(seed + i * 0x11);
    m.DataLen = 8;
    m.Format = format;
    m.Type = type;
    return m;
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The predicate is checked before the clock, so it runs at least once even with a zero
        // limit.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
