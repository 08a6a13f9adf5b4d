#pragma once
// The receive trace: every received frame the text display holds, as its 24-byte record, the frame and its
// time (the line is formatted only when it is shown). The newest records stay in memory in fixed-size chunks;
// older chunks move to a scratch file that is unlinked from the moment it exists, so it vanishes
// when the store is cleared or the program ends, even by a crash. The scratch file is a ring of
// chunk slots bounded by a size cap; when it is full, or cannot be written, the oldest records
// are dropped and counted, never silently.
//
// The scratch file is written by a thread of the store's own, so a disk that stalls (writeback
// throttling, a busy journal) never holds the thread that appends: a chunk on its way to the file
// stays readable from memory until its write is done, and a failed write is counted as dropped
// when the next append (or Settle) learns of it. At most a few chunks wait for the disk; a chunk
// that finds them all still waiting is dropped instead, never queued without bound.
//
// Threads: the public functions belong to one thread (the user-interface thread). The store makes
// one more, the scratch-file writer thread: started with the first chunk that goes to the file,
// stopped and joined by the destructor. It touches only the chunks handed to it and the queues
// below, under writerLock_. A Snapshot, once taken, may be read on any one other thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CanMessage.h"

class TraceStore {
    using Chunk = std::shared_ptr<RxFrame[]>;

public:
    // The records held at one moment, for a reader on another thread (a display filter's scan)
    // while the store goes on. Chunks in memory or on their way to the file are shared: the store
    // never reuses a chunk a snapshot still holds. The scratch file is read through a descriptor
    // of the snapshot's own. A chunk the store drops meanwhile may read as another one (its file
    // slot is reused): whoever uses what was read checks it against FirstSequence() on the
    // store's thread, where the drop happened before the slot was written again.
    class Snapshot {
    public:
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        // Sequences of the oldest record held and of the next to be appended, when taken.
        uint64_t First() const { return first_; }
        uint64_t End() const { return end_; }
        size_t ChunkRecords() const { return per_; }
        // The records of chunk number c (sequences c * ChunkRecords() on), from memory or read
        // into buffer; nullptr when the file could not give them back.
        const RxFrame* Records(uint64_t c, std::vector<RxFrame>& buffer);
        // Gives chunks below c back to the store.
        void ReleaseBefore(uint64_t c);

    private:
        friend class TraceStore;
        Snapshot() = default;
        uint64_t first_ = 0;
        uint64_t end_ = 0;
        size_t per_ = 1;
        uint64_t scratchChunks_ = 0;
        int fd_ = -1;
        std::deque<std::pair<uint64_t, Chunk>> held_;  // chunk numbers, increasing
    };

    struct Limits {
        // Records per chunk: the unit that moves to the scratch file.
        size_t chunkRecords = 64 * 1024;
        // Records kept in memory (rounded up to whole chunks, plus the chunk being filled).
        uint64_t memoryRecords = 4 * 1024 * 1024;
        // Size cap of the scratch file in bytes (rounded down to whole chunks); 0 keeps
        // nothing beyond the memory window.
        uint64_t scratchBytes = 4ull * 1024 * 1024 * 1024;
        // Folder of the scratch file; empty means $XDG_CACHE_HOME/varnel (default
        // ~/.cache/varnel), created when missing.
        std::string scratchFolder;
    };

    TraceStore();
    explicit TraceStore(const Limits& limits);
    ~TraceStore();
    TraceStore(const TraceStore&) = delete;
    TraceStore& operator=(const TraceStore&) = delete;

    // Never throws: records for which no memory can be had are counted as dropped (Dropped()),
    // so a receive tick that appends has handed its frames on exactly once.
    void Append(const RxFrame* records, size_t count) noexcept;
    // Records held (in memory and in the scratch file); index 0 is the oldest one held.
    uint64_t Count() const { return end_ - first_; }
    // Records dropped because the scratch file was full or could not be written, or because no
    // memory could be had for them.
    uint64_t Dropped() const { return dropped_; }
    // Number of records ever appended before the oldest one held (since the last Clear): lets
    // a view keep its place when the oldest records are dropped.
    uint64_t FirstSequence() const { return first_; }

    // Copies up to count records starting at index into out; gives how many were copied (fewer
    // only past the end or when the scratch file cannot be read). A record that could not be read
    // is left as zeros in out and marked false in readable (one flag per record, when given): it
    // is no frame and must never be shown or copied as one.
    size_t Read(uint64_t index, size_t count, RxFrame* out, bool* readable = nullptr) const;
    // The record at index; nothing past the end or when it cannot be read.
    std::optional<RxFrame> At(uint64_t index) const;

    void Clear();
    // Half or more of the chunks that may wait for the disk are waiting: a source that can wait
    // (a capture log being opened) holds back until it is false, so nothing is dropped for want
    // of a disk that keeps up. Received frames cannot wait and never ask.
    bool Backlogged();
    // Counts Clear: sequence numbers from before a change of it mean other records.
    uint64_t Clears() const { return generation_; }
    // The records held now, readable on another thread (nullptr when no memory can be had).
    std::unique_ptr<Snapshot> TakeSnapshot() const;
    // Waits until every chunk handed to the writer is in the file (or failed, and is counted):
    // for tests and benchmarks that look at the file itself.
    void Settle();

    // Records currently in memory (what the memory window costs, 24 bytes each).
    uint64_t MemoryRecords() const;
    // Records currently in the scratch file.
    uint64_t ScratchRecords() const { return memFirstChunk_ * limits_.chunkRecords - first_; }
    // The folder the scratch file is (or would be) created in.
    const std::string& ScratchFolder() const { return folder_; }
    // Whether a scratch file is open (for tests: it must not be visible in the folder).
    bool ScratchOpen() const { return fd_ >= 0; }

private:
    // Chunk is shared with the writer thread while the chunk is on its way to the file, and with
    // snapshots. Whether a chunk is no longer shared, so it may be filled again:
    static bool Unshared(const Chunk& chunk);
    struct WriteJob {
        int fd = -1;
        bool closeOnly = false;  // close fd once the writes before it are done
        uint64_t chunk = 0;
        uint64_t offset = 0;
        uint64_t generation = 0;
        Chunk data;
    };
    struct WriteDone {
        uint64_t chunk;
        uint64_t generation;
        bool ok;
    };
    struct InFlight {
        uint64_t chunk;
        Chunk data;
    };
    // Bytes of chunks that may wait for the disk at once (at least two chunks).
    static constexpr size_t kInFlightBytes = 8 << 20;

    bool AddChunk() noexcept;
    void SpillOldestChunk();
    bool QueueWrite(uint64_t chunk, const Chunk& data);
    void Reap();
    void WriterLoop();
    void StopWriter();
    const RxFrame* InFlightChunk(uint64_t chunk) const;
    void DropBefore(uint64_t sequence);
    bool OpenScratch();
    void CloseScratch();
    uint64_t SlotOffset(uint64_t chunk) const;

    Limits limits_;
    std::string folder_;
    uint64_t memoryChunks_ = 1;   // full chunks kept in memory besides the one being filled
    uint64_t scratchChunks_ = 0;  // chunk slots in the scratch file

    // Sequence numbers: first_ is the oldest record held, end_ the next to be appended.
    uint64_t first_ = 0;
    uint64_t end_ = 0;
    uint64_t dropped_ = 0;
    // Chunk number (sequence / chunkRecords) of memory_.front().
    uint64_t memFirstChunk_ = 0;
    std::deque<Chunk> memory_;
    Chunk spare_;  // a freed chunk kept for the next one, so steady traffic does not allocate
    int fd_ = -1;
    bool scratchFailed_ = false;  // opening failed once: not retried until Clear
    // Chunks handed to the writer and not yet known to be written, oldest first.
    std::deque<InFlight> inFlight_;
    uint64_t generation_ = 0;  // counts Clear: results of writes from before are ignored

    std::thread writer_;
    std::mutex writerLock_;
    std::condition_variable writerWake_;
    std::condition_variable writerIdle_;
    std::deque<WriteJob> jobs_;   // under writerLock_
    std::deque<WriteDone> done_;  // under writerLock_
    size_t writing_ = 0;          // under writerLock_: jobs taken and not yet done
    bool stopWriter_ = false;     // under writerLock_
};
