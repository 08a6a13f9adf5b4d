#include "TraceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

std::string DefaultScratchFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/varnel";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.cache/varnel";
}

bool WriteAll(int fd, const void* data, size_t size, uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size, uint64_t offset) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

bool TraceStore::Unshared(const Chunk& chunk) {
    if (chunk.use_count() != 1) return false;
    // The count is read relaxed; this pairs with the release of the last other owner, so its
    // reads of the chunk are over before the chunk is written again.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

TraceStore::TraceStore() : TraceStore(Limits{}) {}

TraceStore::TraceStore(const Limits& limits) : limits_(limits) {
    if (limits_.chunkRecords == 0) limits_.chunkRecords = 1;
    folder_ = limits_.scratchFolder.empty() ? DefaultScratchFolder() : limits_.scratchFolder;
    memoryChunks_ = (limits_.memoryRecords + limits_.chunkRecords - 1) / limits_.chunkRecords;
    scratchChunks_ = limits_.scratchBytes / (limits_.chunkRecords * sizeof(RxFrame));
}

TraceStore::~TraceStore() {
    StopWriter();
    CloseScratch();
}

void TraceStore::StopWriter() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(writerLock_);
        // The file goes away with the store: what still waits for the disk is not worth writing
        // (files to close are still closed).
        std::erase_if(jobs_, [](const WriteJob& job) { return !job.closeOnly; });
        stopWriter_ = true;
    }
    writerWake_.notify_all();
    writer_.join();
}

void TraceStore::WriterLoop() {
    std::unique_lock<std::mutex> lock(writerLock_);
    for (;;) {
        writerWake_.wait(lock, [&] { return stopWriter_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        WriteJob job = std::move(jobs_.front());
        jobs_.pop_front();
        ++writing_;
        lock.unlock();
        bool ok = true;
        if (job.closeOnly) {
            close(job.fd);
        } else {
            ok = WriteAll(job.fd, job.data.get(), limits_.chunkRecords * sizeof(RxFrame), job.offset);
        }
        // Given back before the result, so the appending thread can reuse the chunk at once.
        job.data.reset();
        lock.lock();
        --writing_;
        if (!job.closeOnly) done_.push_back({job.chunk, job.generation, ok});
        writerIdle_.notify_all();
    }
}

bool TraceStore::QueueWrite(uint64_t chunk, const Chunk& data) {
    const size_t maxInFlight = std::max<size_t>(2, kInFlightBytes / (limits_.chunkRecords * sizeof(RxFrame)));
    if (inFlight_.size() >= maxInFlight) return false;
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread([this] { WriterLoop(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    inFlight_.push_back({chunk, data});
    {
        std::lock_guard<std::mutex> lock(writerLock_);
        jobs_.push_back({fd_, false, chunk, SlotOffset(chunk), generation_, data});
    }
    writerWake_.notify_one();
    return true;
}

void TraceStore::Reap() {
    if (inFlight_.empty()) return;
    std::deque<WriteDone> done;
    {
        std::lock_guard<std::mutex> lock(writerLock_);
        done.swap(done_);
    }
    const size_t per = limits_.chunkRecords;
    for (const WriteDone& d : done) {
        if (d.generation != generation_) continue;
        // A chunk that could not go to the file takes everything older with it, so the records
        // held always stay one unbroken run.
        if (!d.ok) DropBefore((d.chunk + 1) * per);
        while (!inFlight_.empty() && inFlight_.front().chunk <= d.chunk) {
            Chunk data = std::move(inFlight_.front().data);
            inFlight_.pop_front();
            if (!spare_ && Unshared(data)) spare_ = std::move(data);
        }
    }
}

bool TraceStore::Backlogged() {
    Reap();
    const size_t maxInFlight = std::max<size_t>(2, kInFlightBytes / (limits_.chunkRecords * sizeof(RxFrame)));
    return inFlight_.size() * 2 >= maxInFlight;
}

void TraceStore::Settle() {
    if (writer_.joinable()) {
        std::unique_lock<std::mutex> lock(writerLock_);
        writerIdle_.wait(lock, [&] { return jobs_.empty() && writing_ == 0; });
    }
    Reap();
}

const RxFrame* TraceStore::InFlightChunk(uint64_t chunk) const {
    for (const InFlight& f : inFlight_)
        if (f.chunk == chunk) return f.data.get();
    return nullptr;
}

void TraceStore::Append(const RxFrame* records, size_t count) noexcept {
    Reap();
    const size_t per = limits_.chunkRecords;
    while (count > 0) {
        if (end_ == (memFirstChunk_ + memory_.size()) * per && !AddChunk()) {
            // No memory for the newest records: they are counted, never lost silently.
            dropped_ += count;
            return;
        }
        size_t offset = static_cast<size_t>(end_ % per);
        size_t n = std::min(count, per - offset);
        std::memcpy(&memory_.back()[offset], records, n * sizeof(RxFrame));
        records += n;
        count -= n;
        end_ += n;
    }
}

bool TraceStore::AddChunk() noexcept {
    const size_t per = limits_.chunkRecords;
    try {
        Chunk chunk = spare_ ? std::move(spare_) : Chunk(new RxFrame[per]);
        // A spare still shared with the writer is never handed out (Reap checks the count).
        if (memory_.empty()) memFirstChunk_ = end_ / per;
        memory_.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        // The chunk being filled does not count against the window.
        while (memory_.size() > memoryChunks_ + 1)
            SpillOldestChunk();
    } catch (const std::bad_alloc&) {
        // The window keeps one chunk more until a later spill succeeds; nothing is lost.
    }
    return true;
}

void TraceStore::SpillOldestChunk() {
    const size_t per = limits_.chunkRecords;
    const uint64_t chunk = memFirstChunk_;
    const uint64_t chunkEnd = (chunk + 1) * per;
    bool queued = false;
    if (scratchChunks_ > 0 && (fd_ >= 0 || OpenScratch())) {
        // The file is a ring of slots: a full ring gives up its oldest chunk first.
        if (ScratchRecords() >= scratchChunks_ * per) DropBefore(first_ + per);
        queued = QueueWrite(chunk, memory_.front());
    }
    // A chunk that cannot go to the file takes everything older with it, so the records held
    // always stay one unbroken run.
    if (!queued) {
        DropBefore(chunkEnd);
        if (!spare_ && Unshared(memory_.front())) spare_ = std::move(memory_.front());
    }
    memory_.pop_front();
    ++memFirstChunk_;
}

void TraceStore::DropBefore(uint64_t sequence) {
    if (sequence <= first_) return;
    sequence = std::min(sequence, end_);
    dropped_ += sequence - first_;
    first_ = sequence;
}

uint64_t TraceStore::SlotOffset(uint64_t chunk) const {
    return (chunk % scratchChunks_) * limits_.chunkRecords * sizeof(RxFrame);
}

size_t TraceStore::Read(uint64_t index, size_t count, RxFrame* out, bool* readable) const {
    if (index >= Count()) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, Count() - index));
    const size_t per = limits_.chunkRecords;
    uint64_t sequence = first_ + index;
    size_t done = 0;
    size_t good = 0;
    while (done < count) {
        uint64_t chunk = sequence / per;
        size_t offset = static_cast<size_t>(sequence % per);
        size_t n = std::min(count - done, per - offset);
        bool ok = true;
        const RxFrame* inFlight = chunk < memFirstChunk_ ? InFlightChunk(chunk) : nullptr;
        if (chunk >= memFirstChunk_) {
            std::memcpy(out + done, &memory_[chunk - memFirstChunk_][offset], n * sizeof(RxFrame));
        } else if (inFlight != nullptr) {
            std::memcpy(out + done, inFlight + offset, n * sizeof(RxFrame));
        } else if (!(fd_ >= 0 && ReadAll(fd_, out + done, n * sizeof(RxFrame),
                                         SlotOffset(chunk) + offset * sizeof(RxFrame)))) {
            std::memset(static_cast<void*>(out + done), 0, n * sizeof(RxFrame));
            ok = false;
        }
        if (ok) good += n;
        if (readable != nullptr) std::fill(readable + done, readable + done + n, ok);
        done += n;
        sequence += n;
    }
    return good;
}

std::optional<RxFrame> TraceStore::At(uint64_t index) const {
    RxFrame m{};
    bool readable = false;
    if (Read(index, 1, &m, &readable) == 0 || !readable) return std::nullopt;
    return m;
}

void TraceStore::Clear() {
    if (!memory_.empty() && !spare_ && Unshared(memory_.front())) spare_ = std::move(memory_.front());
    memory_.clear();
    inFlight_.clear();
    ++generation_;
    if (fd_ >= 0 && writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(writerLock_);
            // Writes to the old file are of no use any more; the writer closes it after the write
            // it may be in the middle of.
            jobs_.clear();
            done_.clear();
            jobs_.push_back({fd_, true, 0, 0, generation_, nullptr});
        }
        writerWake_.notify_one();
        fd_ = -1;
    }
    CloseScratch();
    scratchFailed_ = false;
    first_ = end_ = dropped_ = memFirstChunk_ = 0;
}

uint64_t TraceStore::MemoryRecords() const {
    return end_ - std::max(first_, memFirstChunk_ * limits_.chunkRecords);
}

bool TraceStore::OpenScratch() {
    if (scratchFailed_ || folder_.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // An unnamed file: nothing is left behind whichever way the program ends.
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // File systems without unnamed files: create and unlink at once.
        std::string path = folder_ + "/trace-XXXXXX";
        fd_ = mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0) unlink(path.c_str());
    }
    if (fd_ < 0) scratchFailed_ = true;
    return fd_ >= 0;
}

void TraceStore::CloseScratch() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::unique_ptr<TraceStore::Snapshot> TraceStore::TakeSnapshot() const {
    std::unique_ptr<Snapshot> snap;
    try {
        snap.reset(new Snapshot);
        const size_t per = limits_.chunkRecords;
        snap->first_ = first_;
        snap->end_ = end_;
        snap->per_ = per;
        snap->scratchChunks_ = scratchChunks_;
        for (const InFlight& f : inFlight_)
            if ((f.chunk + 1) * per > first_) snap->held_.emplace_back(f.chunk, f.data);
        for (size_t i = 0; i < memory_.size(); ++i)
            snap->held_.emplace_back(memFirstChunk_ + i, memory_[i]);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (fd_ >= 0 && first_ < memFirstChunk_ * limits_.chunkRecords)
        snap->fd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    return snap;
}

TraceStore::Snapshot::~Snapshot() {
    if (fd_ >= 0) close(fd_);
}

const RxFrame* TraceStore::Snapshot::Records(uint64_t c, std::vector<RxFrame>& buffer) {
    for (const auto& [chunk, data] : held_)
        if (chunk == c) return data.get();
    if (fd_ < 0 || scratchChunks_ == 0) return nullptr;
    buffer.resize(per_);
    const uint64_t offset = (c % scratchChunks_) * per_ * sizeof(RxFrame);
    return ReadAll(fd_, buffer.data(), per_ * sizeof(RxFrame), offset) ? buffer.data() : nullptr;
}

void TraceStore::Snapshot::ReleaseBefore(uint64_t c) {
    while (!held_.empty() && held_.front().first < c)
        held_.pop_front();
}
