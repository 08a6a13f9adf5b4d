/*
 * The window's thread calls Step to copy records out of the trace into blocks, drop the hidden
 * ones and count the lost ones, and queue them for the writer, at most four at a time. The writer
 * thread pops each block, formats its frames as text and writes them through a QSaveFile in chunks
 * of about 1 MiB. Emptied blocks return through spare_ for reuse. finish_ tells the writer that no
 * more blocks will come, while cancel_ makes it abandon the file. The writer stores its results
 * under lock_ before it releases done_.
 */
#include "CaptureSave.h"

#include <QSaveFile>
#include <algorithm>
#include <memory>

#include "CaptureLog.h"
#include "TraceStore.h"

namespace {
// Blocks that may wait for the writer at once.
constexpr size_t kQueuedBlocks = 4;
// Bytes of text gathered before one write.
constexpr size_t kWriteBytes = size_t(1) << 20;
}  // namespace

// The first sequence, count and clear counter taken here fix the save to the lines present now;
// Step uses them to find those lines again after the trace drops or clears some.
CaptureSave::CaptureSave(const TraceStore& trace, const QString& path, std::string iface,
                         std::shared_ptr<const DisplayFilter> shown)
    : trace_(trace),
      iface_(std::move(iface)),
      shown_(std::move(shown)),
      firstSeq_(trace.FirstSequence()),
      total_(trace.Count()),
      clears_(trace.Clears()) {
    // An empty trace gives an empty log: nothing is handed, the writer just commits.
    finish_ = total_ == 0;
    // finish_ is set before the thread starts, so for an empty trace the writer commits at once.
    writer_ = std::thread([this, path] { WriterLoop(path); });
}

CaptureSave::~CaptureSave() {
    Cancel();
    if (writer_.joinable()) writer_.join();
}

void CaptureSave::Cancel() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Once the writer has ended, Cancel changes nothing, so a finished save keeps its result
        // even though the destructor calls this.
        if (done_.load(std::memory_order_acquire)) return;
        cancel_ = true;
    }
    wake_.notify_all();
}

void CaptureSave::Step(size_t maxRecords) {
    if (handed_ == total_ || Done()) return;
    std::unique_ptr<bool[]> readable;
    size_t stepped = 0;
    while (handed_ < total_ && stepped < maxRecords) {
        std::vector<RxFrame> block;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // A full queue makes Step return instead of waiting; the caller steps again later.
            if (cancel_ || blocks_.size() >= kQueuedBlocks) return;
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // With total_ 150000 and handed_ 131072, want is min(18928, 65536) = 18928.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(total_ - handed_, kBlockRecords));
        block.resize(want);
        if (!readable) readable.reset(new bool[kBlockRecords]);
        size_t kept = 0;
        size_t hidden = 0;
        const uint64_t seq = firstSeq_ + handed_;
        // If the trace was cleared, or its first sequence has moved past seq (first 1000, now
        // 1200), the whole block counts as missing.
        if (trace_.Clears() == clears_ && seq >= trace_.FirstSequence()) {
            // Lines dropped meanwhile (a full scratch file gives up its oldest) are gone; the
            // rest is read in one go.
            const uint64_t index = seq - trace_.FirstSequence();
            if (index < trace_.Count()) {
                const size_t read = static_cast<size_t>(std::min<uint64_t>(want, trace_.Count() - index));
                trace_.Read(index, read, block.data(), readable.get());
                for (size_t i = 0; i < read; ++i) {
                    if (!readable[i]) continue;
                    if (shown_ && !shown_->Shows(block[i].Msg))
                        ++hidden;
                    else
                        block[kept++] = block[i];
                }
            }
        }
        // With want 100, 3 unreadable, 10 hidden and 87 kept, missing grows by 3; hidden lines are
        // not missing.
        missing_ += want - kept - hidden;
        block.resize(kept);
        // handed_ advances by want whether frames were kept or not, so progress still reaches
        // Total when lines are lost.
        handed_ += want;
        stepped += want;
        {
            std::lock_guard<std::mutex> lock(lock_);
            blocks_.push_back(std::move(block));
            // finish_ is set under the same lock as the last push, so the writer never sees it
            // without that block.
            if (handed_ == total_) finish_ = true;
        }
        wake_.notify_all();
    }
}

void CaptureSave::WriterLoop(QString path) {
    // The file is gone (committed, or its temporary removed) before Done() says so.
    auto file = std::make_unique<QSaveFile>(path);
    // After a failed open the loop still drains blocks so Step never stalls, but it writes nothing
    // and skips the commit.
    bool ok = file->open(QIODevice::WriteOnly);
    QString error = ok ? QString() : file->errorString();
    QFileDevice::FileError errorKind = file->error();
    std::string text;
    // A flush follows only once text reaches kWriteBytes, so the text grows at most one line past
    // it.
    text.reserve(kWriteBytes + kCaptureLineMax);
    char line[kCaptureLineMax];
    auto flush = [&] {
        // After the first failure ok stays false, later text is dropped and the first error is the
        // one kept.
        if (ok && !text.empty() && file->write(text.data(), qint64(text.size())) != qint64(text.size())) {
            ok = false;
            error = file->errorString();
            errorKind = file->error();
        }
        text.clear();
    };
    bool cancelled = false;
    // The lock is held while waiting and popping, then released while formatting and writing, so
    // Step is never held up by the disk.
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        wake_.wait(lock, [&] { return cancel_ || finish_ || !blocks_.empty(); });
        if (cancel_) {
            cancelled = true;
            break;
        }
        // Reached only with finish_ set and the queue empty.
        if (blocks_.empty()) break;  // finished and everything written
        std::vector<RxFrame> block = std::move(blocks_.front());
        blocks_.pop_front();
        lock.unlock();
        if (ok) {
            for (const RxFrame& f : block) {
                const std::string_view iface =
                    f.FromLog() ? std::string_view("can0") : std::string_view(iface_);
                const size_t n = FormatCaptureLine(f.Micros(), iface, f.Msg, line);
                text.append(line, n);
                if (text.size() >= kWriteBytes) flush();
            }
        }
        block.clear();
        lock.lock();
        spare_.push_back(std::move(block));
    }
    lock.unlock();
    bool succeeded = false;
    if (cancelled) {
        file->cancelWriting();
    } else {
        flush();
        if (ok && !file->commit()) {
            ok = false;
            error = file->errorString();
            errorKind = file->error();
        }
        succeeded = ok;
    }
    // Without a commit the temporary file goes away with the QSaveFile, leaving the target as it
    // was.
    file.reset();
    lock.lock();
    succeeded_ = succeeded;
    cancelled_ = cancelled;
    error_ = error;
    errorKind_ = errorKind;
    // done_ is stored last, with release order, so a thread that sees Done() through its acquire
    // load also sees the results above.
    done_.store(true, std::memory_order_release);
}
