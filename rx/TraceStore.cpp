/*
 * Holds received records as one unbroken run numbered by sequence, from first_ up to end_, in
 * fixed-size chunks. The newest chunks stay in memory; older ones are spilled to an unnamed
 * scratch file used as a ring of chunk slots. Records that cannot be kept, because memory or the
 * file fails or the ring is full, are counted in dropped_ instead of leaving a gap. One emptied
 * chunk waits in spare_ for reuse.
 */
#include "TraceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Without an absolute cache or home folder it gives an empty path, which keeps the store in memory
// only.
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

// Loops over short writes and retries interrupted ones; a write of zero bytes counts as failure,
// so the loop cannot spin.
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

// The same loop for reading; reaching the file's end, as in a slot never written, is a failure.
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

TraceStore::TraceStore() : TraceStore(Limits{}) {}

TraceStore::TraceStore(const Limits& limits) : limits_(limits) {
    // A chunk size of 0 would divide by zero below. Example: 1000 memory records in chunks of 256
    // round up to 4 chunks; a scratch size below one chunk gives 0 slots and no file.
    if (limits_.chunkRecords == 0) limits_.chunkRecords = 1;
    folder_ = limits_.scratchFolder.empty() ? DefaultScratchFolder() : limits_.scratchFolder;
    memoryChunks_ = (limits_.memoryRecords + limits_.chunkRecords - 1) / limits_.chunkRecords;
    scratchChunks_ = limits_.scratchBytes / (limits_.chunkRecords * sizeof(CanMessage));
}

TraceStore::~TraceStore() {
    CloseScratch();
}

void TraceStore::Append(const CanMessage* records, size_t count) noexcept {
    const size_t per = limits_.chunkRecords;
    while (count > 0) {
        // True when the last memory chunk is full or there is none: with chunks of 256, memory
        // starting at chunk 1 and holding two chunks, end_ 768 needs a new one.
        if (end_ == (memFirstChunk_ + memory_.size()) * per && !AddChunk()) {
            // No memory for the newest records: they are counted, never lost silently.
            dropped_ += count;
            return;
        }
        size_t offset = static_cast<size_t>(end_ % per);
        // Fills only up to the chunk's end: with end_ at 250 and 10 records, 6 go here and 4 into
        // a new chunk.
        size_t n = std::min(count, per - offset);
        std::memcpy(&memory_.back()[offset], records, n * sizeof(CanMessage));
        records += n;
        count -= n;
        end_ += n;
    }
}

bool TraceStore::AddChunk() noexcept {
    const size_t per = limits_.chunkRecords;
    try {
        Chunk chunk = spare_ ? std::move(spare_) : Chunk(new CanMessage[per]);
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
    bool kept = false;
    // A failed write does not mark the file failed, so the next spill tries again.
    if (scratchChunks_ > 0 && (fd_ >= 0 || OpenScratch())) {
        // The file is a ring of slots: a full ring gives up its oldest chunk first.
        if (ScratchRecords() >= scratchChunks_ * per) DropBefore(first_ + per);
        // The slot is the chunk number modulo the slot count, so the chunk that many chunks later
        // reuses it.
        kept = WriteAll(fd_, memory_.front().get(), per * sizeof(CanMessage), SlotOffset(chunk));
    }
    // A chunk that cannot go to the file takes everything older with it, so the records held
    // always stay one unbroken run.
    if (!kept) DropBefore(chunkEnd);
    spare_ = std::move(memory_.front());
    memory_.pop_front();
    ++memFirstChunk_;
}

void TraceStore::DropBefore(uint64_t sequence) {
    // Only moves first_ forward and never past end_, so each record passed over is counted once.
    if (sequence <= first_) return;
    sequence = std::min(sequence, end_);
    dropped_ += sequence - first_;
    first_ = sequence;
}

uint64_t TraceStore::SlotOffset(uint64_t chunk) const {
    // Example: with 4 slots, chunk 9 goes to slot 1, one chunk's bytes into the file. Only reached
    // with the file open, which needs at least one slot, so the modulo never divides by zero.
    return (chunk % scratchChunks_) * limits_.chunkRecords * sizeof(CanMessage);
}

size_t TraceStore::Read(uint64_t index, size_t count, CanMessage* out, bool* readable) const {
    if (index >= Count()) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, Count() - index));
    const size_t per = limits_.chunkRecords;
    uint64_t sequence = first_ + index;
    size_t done = 0;
    size_t good = 0;
    while (done < count) {
        // Example: first_ 300, index 0, 600 records, chunks of 256: 212 come from chunk 1, 256
        // from chunk 2, then 132 from chunk 3.
        uint64_t chunk = sequence / per;
        size_t offset = static_cast<size_t>(sequence % per);
        size_t n = std::min(count - done, per - offset);
        bool ok = true;
        if (chunk >= memFirstChunk_) {
            std::memcpy(out + done, &memory_[chunk - memFirstChunk_][offset], n * sizeof(CanMessage));
        } else if (!(fd_ >= 0 && ReadAll(fd_, out + done, n * sizeof(CanMessage),
                                         SlotOffset(chunk) + offset * sizeof(CanMessage)))) {
            // Records the file cannot give back are zeroed, flagged in readable and left out of
            // the returned count.
            std::memset(static_cast<void*>(out + done), 0, n * sizeof(CanMessage));
            ok = false;
        }
        if (ok) good += n;
        if (readable != nullptr) std::fill(readable + done, readable + done + n, ok);
        done += n;
        sequence += n;
    }
    return good;
}

std::optional<CanMessage> TraceStore::At(uint64_t index) const {
    CanMessage m{};
    bool readable = false;
    if (Read(index, 1, &m, &readable) == 0 || !readable) return std::nullopt;
    return m;
}

void TraceStore::Clear() {
    // Keeps one chunk's allocation as the spare before the memory chunks are released.
    if (!memory_.empty() && !spare_) spare_ = std::move(memory_.front());
    memory_.clear();
    // Closing the unnamed file discards every spilled chunk; scratchFailed_ is reset so the next
    // spill may open a new file.
    CloseScratch();
    scratchFailed_ = false;
    first_ = end_ = dropped_ = memFirstChunk_ = 0;
}

uint64_t TraceStore::MemoryRecords() const {
    // Counts from first_ when drops have reached into the memory chunks, otherwise from the first
    // chunk in memory.
    return end_ - std::max(first_, memFirstChunk_ * limits_.chunkRecords);
}

bool TraceStore::OpenScratch() {
    // Once opening has failed, no later spill tries again until Clear.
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
    // The file has no name, so its space goes back once it is closed.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}
