#pragma once
// Saving the receive trace as a capture log ("保存接收记录…"): every line the trace holds when
// the save starts (or, given a display filter, those of them it shows), in candump's -L form, written by a
// thread of its own through QSaveFile, so the file appears complete or not at all and a disk that stalls
// never holds the window.
//
// The window's thread reads the records out of the trace (the trace belongs to it) in blocks and
// hands them to the writer through a short queue; Step never waits: when the queue is full it
// returns and is called again later. Frames read from a capture log are written with the
// interface "can0", every other frame with the port's interface name.
//
// Threads: the public functions belong to the user-interface thread. The save makes one more,
// its writer thread: started by the constructor, joined by the destructor. It takes the blocks
// handed to it under lock_, writes the file, and sets the results before it sets Done().

#include <QFileDevice>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CanMessage.h"
#include "DisplayFilter.h"

class TraceStore;

class CaptureSave {
public:
    // Starts the writer on path; the lines are those the trace holds now, only those shown is
    // given (the display filter in force).
    CaptureSave(const TraceStore& trace, const QString& path, std::string iface,
                std::shared_ptr<const DisplayFilter> shown = nullptr);
    // Cancels what is not finished (nothing is written then) and waits for the writer.
    ~CaptureSave();
    CaptureSave(const CaptureSave&) = delete;
    CaptureSave& operator=(const CaptureSave&) = delete;

    // Hands the writer the next records, at most maxRecords of them, as far as its queue has room.
    void Step(size_t maxRecords);
    // Stops: the target stays as it was (an existing file untouched, no new file).
    void Cancel();
    // The writer has ended: committed, failed or cancelled.
    bool Done() const { return done_.load(std::memory_order_acquire); }

    uint64_t Total() const { return total_; }
    // Records handed to the writer so far (including those that could not be read).
    uint64_t Handed() const { return handed_; }

    // After Done(): the file is complete in its place.
    bool Succeeded() const { return succeeded_; }
    bool Cancelled() const { return cancelled_; }
    // After Done(), when not Succeeded() and not Cancelled(): the step that failed (creating,
    // writing or putting the file in its place) and the system's own words for it.
    QFileDevice::FileError ErrorKind() const { return errorKind_; }
    QString Error() const { return error_; }
    // Lines left out because the trace could no longer give them back (its scratch file could
    // not be read, or they were dropped or cleared while the save ran).
    uint64_t Missing() const { return missing_; }

    // Records per block handed to the writer.
    static constexpr size_t kBlockRecords = 64 * 1024;

private:
    void WriterLoop(QString path);

    const TraceStore& trace_;
    const std::string iface_;
    const std::shared_ptr<const DisplayFilter> shown_;
    uint64_t firstSeq_;
    uint64_t total_;
    uint64_t clears_;
    uint64_t handed_ = 0;
    uint64_t missing_ = 0;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<RxFrame>> blocks_;  // under lock_
    std::vector<std::vector<RxFrame>> spare_;  // under lock_: emptied blocks for reuse
    bool finish_ = false;                      // under lock_: every block is queued
    bool cancel_ = false;                      // under lock_
    std::atomic<bool> done_{false};
    bool succeeded_ = false;  // written by the writer before done_
    bool cancelled_ = false;
    QFileDevice::FileError errorKind_ = QFileDevice::NoError;
    QString error_;
    std::thread writer_;
};
