#pragma once
// Opening a capture log ("打开接收记录…"): a thread of its own reads the file in blocks and turns
// its lines into received frames with the log's own times (marked as read from a log); the
// window's thread takes them batch by batch and treats them as received frames. A short queue
// between the two keeps memory flat whatever the size of the log, and Take never waits. The reader
// calls the ready step whenever a batch is queued and once when it ends, so the window's thread
// waits for a wake instead of asking again and again.
//
// Threads: the public functions belong to the user-interface thread. The open makes one more,
// its reader thread: started by the constructor, joined by the destructor. It reads the file and
// hands batches over under lock_; BytesRead and FileSize read the reader's relaxed counters. The
// ready step runs on the reader's thread and must only hand the wake over (a queued call).

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CanMessage.h"
#include "CaptureLogReader.h"

class CaptureLoad {
public:
    explicit CaptureLoad(const QString& path, std::function<void()> ready = {});
    // Stops the reader and waits for it.
    ~CaptureLoad();
    CaptureLoad(const CaptureLoad&) = delete;
    CaptureLoad& operator=(const CaptureLoad&) = delete;

    // Replaces out with the next batch of frames, in file order; false when none is ready.
    bool Take(std::vector<RxFrame>& out);
    // Stops reading; what was taken stays taken.
    void Cancel();
    // Everything the reader will give has been taken (the file ended, failed or was cancelled).
    bool Finished();

    // For a progress bar.
    uint64_t BytesRead() const { return reader_.BytesConsumed(); }
    uint64_t FileSize() const { return reader_.FileSize(); }

    // After Finished(): errno of a failed open or read (0 when the whole file was read), the
    // lines that gave no frame and the first of them with their numbers.
    int Error() const { return error_; }
    uint64_t SkippedLines() const { return skipped_; }
    const std::vector<CaptureLogProblem>& FirstProblems() const { return problems_; }

    static constexpr size_t kBatchFrames = 64 * 1024;

private:
    void ReaderLoop();

    CaptureLogReader reader_;
    const std::function<void()> ready_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<RxFrame>> batches_;  // under lock_
    std::vector<std::vector<RxFrame>> spare_;   // under lock_
    bool cancel_ = false;                       // under lock_
    bool ended_ = false;                        // under lock_: the reader gives nothing more
    // Copied from the reader when it ends (under lock_), read after Finished().
    int error_ = 0;
    uint64_t skipped_ = 0;
    std::vector<CaptureLogProblem> problems_;
    std::thread thread_;
};
