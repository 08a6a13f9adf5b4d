/*
 * Reads a capture log through one block with POSIX read and splits it at '\n' with memchr, handing
 * each line to ParseCaptureLine through HandleLine. Read drives the loop: it handles complete
 * lines in [begin_, end_) in place, and when none is left Fill moves the unhandled tail to the
 * block's front and reads behind it. A block with no line end starts discarding mode, which drops
 * bytes until the next '\n'. consumed_ counts handled bytes on the owning thread and is copied
 * into the atomic published_ for progress readers.
 */
#include "CaptureLogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CaptureLog.h"

CaptureLogReader::CaptureLogReader(const std::string& path, size_t blockSize)
    : block_(blockSize < 2 ? 2 : blockSize) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open sets atEnd_, so Read returns 0 at once and Error() gives errno.
    if (fd_ < 0) {
        error_ = errno;
        atEnd_ = true;
        return;
    }
    struct stat st {};
    // fileSize_ stays 0 when fstat fails or reports no size.
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) fileSize_ = static_cast<uint64_t>(st.st_size);
    problems_.reserve(kKeptProblems);
}

CaptureLogReader::~CaptureLogReader() {
    if (fd_ >= 0) ::close(fd_);
}

void CaptureLogReader::Skip(CaptureFault fault) {
    ++skipped_;
    // lines_ already counts this line, so the kept number is 1-based.
    if (problems_.size() < kKeptProblems) problems_.push_back({lines_, fault});
}

void CaptureLogReader::HandleLine(const char* begin, size_t length, std::vector<CapturedFrame>& frames) {
    ++lines_;
    CaptureLine line;
    CaptureFault fault = CaptureFault::None;
    switch (ParseCaptureLine(std::string_view(begin, length), line, fault)) {
        case CaptureParse::Ok:
            frames.push_back({line.micros, line.hasTime, line.message});
            break;
        case CaptureParse::Blank:
            break;
        case CaptureParse::ErrorFrame:
        case CaptureParse::FdFrame:
        case CaptureParse::Bad:
            Skip(fault);
            break;
    }
}

bool CaptureLogReader::Fill() {
    if (eof_ || error_ != 0) return false;
    // Publishing here, before each new block is read, brings the progress figure up to date once a
    // block.
    published_.store(consumed_, std::memory_order_relaxed);
    if (begin_ > 0) {
        // Moves the partial line to the front so it can grow with the next read.
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Still full after compacting means begin_ was 0 and the block holds part of one line with no
    // end; its bytes count as consumed and are dropped, and the line is counted once however many
    // blocks it spans.
    if (end_ == block_.size()) {
        // No line end in a whole block: the line is skipped up to its end.
        if (!discarding_) {
            ++lines_;
            Skip(CaptureFault::LineTooLong);
            discarding_ = true;
        }
        consumed_ += end_;
        end_ = 0;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, block_.data() + end_, block_.size() - end_);
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        // A read cut short by a signal is tried again.
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
    }
}

size_t CaptureLogReader::Read(std::vector<CapturedFrame>& frames, size_t maxFrames) {
    const size_t before = frames.size();
    while (!atEnd_ && frames.size() - before < maxFrames) {
        // data stays valid across Fill, which moves bytes within block_ but never resizes it.
        const char* data = block_.data();
        const void* found = std::memchr(data + begin_, '\n', end_ - begin_);
        if (found != nullptr) {
            const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - data);
            // The '\n' ending a discarded line only ends discarding mode; that line was counted
            // when it filled the block.
            if (discarding_)
                discarding_ = false;
            else
                HandleLine(data + begin_, newline - begin_, frames);
            consumed_ += newline + 1 - begin_;
            begin_ = newline + 1;
            continue;
        }
        if (Fill()) continue;
        // After a failed read, a partial last line is not handled.
        if (error_ == 0 && begin_ < end_) {
            // The last line has no line end.
            if (!discarding_) HandleLine(data + begin_, end_ - begin_, frames);
            consumed_ += end_ - begin_;
        }
        begin_ = end_ = 0;
        atEnd_ = true;
    }
    published_.store(consumed_, std::memory_order_relaxed);
    return frames.size() - before;
}
