/*
 * Opens a pseudo-terminal pair, puts the slave side in raw mode and makes the master non-blocking,
 * so tests can push adapter packages at the program's end of the line. WriteFrame turns a
 * CanMessage's raw bytes into a package through EncodePackage and hands it to WriteAll. WriteAll
 * loops and polls until every byte is written or the wait runs out. WriteSpoiledFrame sends the
 * same package with a corrupted sum. DataFrame and RemoteFrame build the messages to send.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "FrameCodec.h"

PtyPair::PtyPair() {
    char name[256] = {};
    // On failure both descriptors become -1, so Ok() reports false and the destructor closes
    // nothing.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    // A new pair starts cooked: echo and CR/LF translation would alter the packages.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    // Non-blocking, so a full buffer makes write return EAGAIN and WriteAll can wait on poll with
    // a timeout instead of hanging.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

bool PtyPair::WriteAll(const uint8_t* bytes, size_t count, int timeoutMs) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(master_, bytes + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{master_, POLLOUT, 0};
        // A poll timeout (0) or error fails the whole write; otherwise the loop retries from the
        // byte it reached.
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

bool PtyPair::WriteFrame(const CanMessage& message, int timeoutMs) {
    uint8_t out[MaxEncodedLength(sizeof(CanMessage))];
    const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&message), sizeof message, out);
    return WriteAll(out, n, timeoutMs);
}

bool PtyPair::WriteSpoiledFrame(const CanMessage& message) {
    uint8_t out[MaxEncodedLength(sizeof(CanMessage))];
    const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&message), sizeof message, out);
    // Only a package without escapes is spoiled here: AA AA, 16 bytes, the sum, 55 55. A sum
    // that needs no escape either keeps the package's shape and breaks only the sum.
    if (n != 2 + sizeof message + 3) return false;
    uint8_t& sum = out[n - 3];
    uint8_t spoiled = static_cast<uint8_t>(sum + 1);
    // Skipping these values keeps the new sum free of escaping, so the package stays n bytes long.
    while (spoiled == kEscapeByte || spoiled == kStartByte || spoiled == kEndByte)
        ++spoiled;
    sum = spoiled;
    return WriteAll(out, n);
}

CanMessage PtyPair::DataFrame(uint32_t id, uint8_t first) {
    CanMessage m{};
    m.MsgID = id;
    // Bytes run first, first+1, …, first+7, wrapping at 256: first 0xFE gives FE FF 00 01 02 03 04
    // 05.
    for (int i = 0; i < 8; ++i)
        m.Data[i] = static_cast<uint8_t>(first + i);
    m.DataLen = 8;
    return m;
}

CanMessage PtyPair::RemoteFrame(uint32_t id) {
    CanMessage m{};
    m.MsgID = id;
    m.Type = 1;
    return m;
}
