/*
 * Opens a raw pseudo-terminal pair and reads, from the master side, whatever the link writes to
 * the slave: up to a count within a deadline, whatever is waiting without blocking, or until the
 * line goes quiet. When opening fails, both descriptors stay at -1 and ok() reports false, so
 * tests should check it before reading. ExpectedPackage turns a record's raw bytes into its
 * package with the same encoder.
 */
#include "TxPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "FrameCodec.h"

TxPty::TxPty() {
    // A new pair starts cooked; echo and line-end translation would alter packages.
    termios raw{};
    cfmakeraw(&raw);
    // CLOCAL stops modem-control lines from gating the port, and CREAD enables the receiver.
    raw.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    // A non-blocking master lets ReadAvailable return at once, and no read can stall when poll
    // reported data that is already gone.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

TxPty::~TxPty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

std::vector<uint8_t> TxPty::Read(size_t count, std::chrono::milliseconds limit) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t buf[4096];
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // On a poll timeout or error the loop runs again and recomputes the time left, so it ends
        // by the deadline.
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        // The read is capped at what is still missing, so bytes past count stay queued; with count
        // 10 and 6 received, it reads at most 4.
        const ssize_t n = read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::vector<uint8_t> TxPty::ReadAvailable(size_t max) {
    std::vector<uint8_t> got(max);
    // With nothing waiting, the non-blocking read fails, and the result shrinks to empty.
    const ssize_t n = max == 0 ? 0 : read(master_, got.data(), max);
    got.resize(n > 0 ? size_t(n) : 0);
    return got;
}

std::vector<uint8_t> TxPty::Drain(std::chrono::milliseconds quiet) {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // The quiet period starts again after each chunk, so a steady trickle keeps Drain reading.
        if (poll(&p, 1, int(quiet.count())) <= 0) break;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::vector<uint8_t> ExpectedPackage(const CanMessage& m) {
    std::vector<uint8_t> out(MaxEncodedLength(sizeof m));
    // The buffer is sized for the worst case, then cut to the length the encoder reports.
    out.resize(EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, out.data()));
    return out;
}
