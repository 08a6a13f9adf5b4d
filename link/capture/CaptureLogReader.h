#pragma once
// Reads a capture log of any size in fixed blocks, so memory stays flat whatever the file holds:
// tens of millions of lines load through one block and the caller's own frame vector. Lines are
// read in every form ParseCaptureLine knows, with "\n" or "\r\n" ends, a last line without one.
// Lines that cannot be shown (unreadable, error frames, CAN FD frames) are counted and the first
// few kept with their line numbers, for one report at the end.
//
// One thread (a worker, never the window's) owns the reader and makes every call, except that
// BytesConsumed() and FileSize() may be read from any thread for a progress bar.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CanMessage.h"
#include "CaptureLog.h"

struct CapturedFrame {
    int64_t micros;  // valid when hasTime
    bool hasTime;
    CanMessage message;
};

struct CaptureLogProblem {
    uint64_t line;       // 1-based
    CaptureFault fault;  // CaptureFaultText gives the tools' English words
};

class CaptureLogReader {
public:
    static constexpr size_t kDefaultBlockSize = size_t{1} << 20;
    static constexpr size_t kKeptProblems = 10;

    // Opens path for reading; Error() tells whether that failed. A line longer than blockSize
    // bytes is counted as unreadable and skipped.
    explicit CaptureLogReader(const std::string& path, size_t blockSize = kDefaultBlockSize);
    ~CaptureLogReader();
    CaptureLogReader(const CaptureLogReader&) = delete;
    CaptureLogReader& operator=(const CaptureLogReader&) = delete;

    // Appends up to maxFrames frames to frames and returns how many it appended; fewer than
    // maxFrames only at the end of the file or after a failure (AtEnd() then says so).
    size_t Read(std::vector<CapturedFrame>& frames, size_t maxFrames);

    // True once the whole file was read, or reading stopped on a failure (see Error()).
    bool AtEnd() const { return atEnd_; }
    // errno of a failed open or read; 0 while everything read went well. A failed read ends the
    // reading: the frames before it are what the file gave, not the whole log.
    int Error() const { return error_; }

    // For a progress bar: bytes of the lines handled so far (brought up to date once a block and
    // at the end of each Read()), and the file's size when it was opened.
    uint64_t BytesConsumed() const { return published_.load(std::memory_order_relaxed); }
    uint64_t FileSize() const { return fileSize_; }

    uint64_t LinesRead() const { return lines_; }
    // Lines that gave no frame other than blank lines and comments.
    uint64_t SkippedLines() const { return skipped_; }
    // The first kKeptProblems of those, in file order.
    const std::vector<CaptureLogProblem>& FirstProblems() const { return problems_; }

private:
    void HandleLine(const char* begin, size_t length, std::vector<CapturedFrame>& frames);
    void Skip(CaptureFault fault);
    // Reads more of the file behind what is buffered; false at the end or on failure.
    bool Fill();

    int fd_ = -1;
    int error_ = 0;
    bool atEnd_ = false;
    bool eof_ = false;
    bool discarding_ = false;  // inside a line longer than the block
    std::vector<char> block_;
    size_t begin_ = 0;  // first byte not yet handled
    size_t end_ = 0;    // one past the last byte read
    uint64_t consumed_ = 0;
    std::atomic<uint64_t> published_{0};
    uint64_t fileSize_ = 0;
    uint64_t lines_ = 0;
    uint64_t skipped_ = 0;
    std::vector<CaptureLogProblem> problems_;
};
