/*
 * Opens a pseudo-terminal pair, sets the slave's line discipline, and offers blocking-style reads
 * and writes on the non-blocking master by waiting in poll with a bound. WriteFrame and
 * WriteSpoiledFrame build on WriteAll with packages from EncodeRecord; Read, ReadAvailable and
 * Drain differ in when they stop. A failed open or attribute set leaves both descriptors -1, so
 * Ok() is false and the destructor closes nothing.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FrameCodec.h"
#include "TestFrames.h"

PtyPair::PtyPair(Mode mode) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    termios tio{};
    tcgetattr(slave_, &tio);
    if (mode == Mode::Raw) {
        // A new pair starts cooked; echo and line-end translation would alter packages.
        cfmakeraw(&tio);
        // cfmakeraw does not set CLOCAL or CREAD; they make the slave ignore modem control lines
        // and enable its receiver.
        tio.c_cflag |= CLOCAL | CREAD;
    } else {
        tio.c_iflag |= ICRNL | IXON;
        tio.c_oflag |= OPOST | ONLCR;
        tio.c_lflag |= ECHO | ICANON;
    }
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
        ::close(master_);
        ::close(slave_);
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Programs the tests start must not inherit the pair.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

bool PtyPair::WriteAll(const uint8_t* bytes, size_t count, std::chrono::milliseconds stall) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(master_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A zero-byte write, EAGAIN or EINTR falls through to poll; a poll that times out or fails
        // ends the write as failed, possibly after part of the bytes went out.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(stall.count())) <= 0) return false;
    }
    return true;
}

bool PtyPair::WriteAll(const std::vector<uint8_t>& bytes, std::chrono::milliseconds stall) {
    return WriteAll(bytes.data(), bytes.size(), stall);
}

bool PtyPair::WriteFrame(const CanMessage& message, std::chrono::milliseconds stall) {
    return WriteAll(EncodeRecord(message), stall);
}

bool PtyPair::WriteSpoiledFrame(const CanMessage& message) {
    std::vector<uint8_t> out = EncodeRecord(message);
    // Only a package without escapes is spoiled here: AA AA, 16 bytes, the sum, 55 55. A sum
    // that needs no escape either keeps the package's shape and breaks only the sum.
    if (out.size() != 2 + sizeof message + 3) return false;
    uint8_t& sum = out[out.size() - 3];
    uint8_t spoiled = static_cast<uint8_t>(sum + 1);
    // Stepping past the framing bytes keeps the sum unescaped, so the package keeps its length; a
    // sum of 0xFF wraps to 0x00.
    while (spoiled == kEscapeByte || spoiled == kStartByte || spoiled == kEndByte)
        ++spoiled;
    sum = spoiled;
    return WriteAll(out);
}

std::vector<uint8_t> PtyPair::Read(size_t count, std::chrono::milliseconds limit) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t buf[4096];
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // A timed-out or interrupted poll loops back to recompute what is left, so only the
        // deadline or a full count ends the wait.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        // Asking for no more than count minus what came leaves any surplus on the master for the
        // next call.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::vector<uint8_t> PtyPair::ReadAvailable(size_t max) {
    std::vector<uint8_t> got(max);
    const ssize_t n = max == 0 ? 0 : ::read(master_, got.data(), max);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return got;
}

std::vector<uint8_t> PtyPair::Drain(std::chrono::milliseconds quiet) {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // Stops at the first quiet spell, at end of file or on a read error, returning what came
        // so far.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}
