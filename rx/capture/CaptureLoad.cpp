/*
 * Runs a reader thread that fills a bounded queue of frame batches from the log while the window's
 * thread drains it with Take. Emptied vectors travel back through spare_ so their capacity is
 * reused. All shared state sits under lock_, and wake_ signals both room in the queue and
 * cancellation. When the reader stops, it copies its error and problem counts and sets ended_
 * under one lock, so Finished turns true only once those results are in place.
 */
#include "CaptureLoad.h"

#include <utility>

namespace {
// Batches that may wait for the window at once.
constexpr size_t kQueuedBatches = 4;
}  // namespace

CaptureLoad::CaptureLoad(const QString& path, std::function<void()> ready)
    : reader_(path.toStdString()), ready_(std::move(ready)) {
    thread_ = std::thread([this] { ReaderLoop(); });
}

CaptureLoad::~CaptureLoad() {
    // Cancel comes before join so that a reader waiting for room in a full queue wakes; otherwise
    // join could block with nobody draining.
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void CaptureLoad::Cancel() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        cancel_ = true;
        // Dropping untaken batches lets Finished turn true as soon as the reader sets ended_.
        batches_.clear();
    }
    wake_.notify_all();
}

bool CaptureLoad::Take(std::vector<RxFrame>& out) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (batches_.empty()) return false;
        out.clear();
        // The caller's old vector, emptied but keeping its capacity, goes back for the reader to
        // refill.
        spare_.push_back(std::move(out));
        out = std::move(batches_.front());
        batches_.pop_front();
    }
    wake_.notify_all();
    return true;
}

bool CaptureLoad::Finished() {
    std::lock_guard<std::mutex> lock(lock_);
    return ended_ && batches_.empty();
}

void CaptureLoad::ReaderLoop() {
    std::vector<CapturedFrame> read;
    read.reserve(kBatchFrames);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(lock_);
            // With four batches queued the reader waits; after a Take pops one, 3 < 4 lets it read
            // on.
            wake_.wait(lock, [&] { return cancel_ || batches_.size() < kQueuedBatches; });
            if (cancel_) break;
        }
        if (reader_.AtEnd()) break;
        read.clear();
        reader_.Read(read, kBatchFrames);
        // A read that gave no frames queues nothing and goes back to the AtEnd check.
        if (read.empty()) continue;
        std::vector<RxFrame> batch;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (!spare_.empty()) {
                batch = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        batch.resize(read.size());
        for (size_t i = 0; i < read.size(); ++i) {
            batch[i].Msg = read[i].message;
            batch[i].Stamp = RxFrame::MakeStamp(read[i].hasTime ? read[i].micros : 0, true);
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Checked again under the lock because Cancel may have cleared the queue while this
            // batch was built.
            if (cancel_) break;
            batches_.push_back(std::move(batch));
        }
        if (ready_) ready_();
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The results are copied before ended_ is set, under the same lock, so whoever sees
        // Finished reads them complete.
        error_ = reader_.Error();
        skipped_ = reader_.SkippedLines();
        problems_ = reader_.FirstProblems();
        ended_ = true;
    }
    if (ready_) ready_();
}
