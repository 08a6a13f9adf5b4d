#pragma once
// The text display's lines under a display filter: which of the trace's records are shown, in
// order. The trace keeps storing every record; the filter only chooses among them. Without a
// filter the lines are the trace's records one for one and nothing is kept; with one, the shown
// records' sequence numbers are kept in ShownLines (4 bytes a line).
//
// A new filter is applied to what the trace already holds by a scan on a thread of its own,
// oldest record first, through a snapshot of the trace (its memory chunks shared, its scratch
// file read through a descriptor of its own). The scan hands its finds back in blocks through a
// short queue and waits while the queue is full; Update takes them in (for a few milliseconds at
// most, the rest at the next update), so lines appear as they are found. Records appended after the filter
// was set are examined by Update itself and follow the scanned ones. A record that cannot be read is shown
// (as unreadable), never hidden.
//
// Threads: the public functions belong to the user-interface thread, which also owns the trace.
// SetFilter starts the scan thread; a new filter, Clear or the destructor tell it to stop. A
// stopped scan is joined once it has ended (by Update or the destructor), so the user-interface
// thread never waits for a read of the scratch file. The scan thread touches only its snapshot and
// its shared state (under its lock).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayFilter.h"
#include "ShownLines.h"
#include "TraceStore.h"

class TraceFilter {
public:
    explicit TraceFilter(const TraceStore& store);
    ~TraceFilter();
    TraceFilter(const TraceFilter&) = delete;
    TraceFilter& operator=(const TraceFilter&) = delete;

    // Shows the lines filter shows; an empty filter (or none) shows every line. The view starts
    // again (Resets() changes) and the scan of what the trace holds begins.
    void SetFilter(std::shared_ptr<const DisplayFilter> filter);
    // A filter that can hide lines is in force.
    bool Active() const { return filter_ != nullptr; }
    const std::shared_ptr<const DisplayFilter>& Filter() const { return filter_; }

    // Catches up with the trace: takes in what the scan found, examines the records appended
    // since, forgets lines the trace dropped or cleared. Lines and counts change only here.
    void Update();
    // The scan of the records held when the filter was set has not finished.
    bool Scanning() const { return scan_ != nullptr; }

    // Lines shown (at the last Update; without a filter, the trace's count now).
    uint64_t Count() const;
    // The trace sequence of a shown line (0 = the oldest shown line held); row < Count().
    uint64_t SequenceAt(uint64_t row) const;
    // Shown lines whose sequence is below seq.
    uint64_t RowOf(uint64_t seq) const;
    // Lines that left the front since the view started again: a view keeps its place by them.
    uint64_t FrontRemoved() const;
    // Changes whenever the lines start again (a new filter, the trace cleared).
    uint64_t Resets() const { return resets_ + store_.Clears(); }
    // Records examined and not shown, among those the trace holds (0 without a filter).
    uint64_t Hidden() const { return Active() ? hidden_ : 0; }
    // Bytes the shown lines' list takes.
    size_t IndexBytes() const { return scanned_.Bytes() + live_.Bytes(); }

    // Finds handed back by the scan in one block, at most this many records examined.
    static constexpr size_t kScanBlock = 64 * 1024;
    // Blocks of finds that may wait for Update.
    static constexpr size_t kQueuedBlocks = 64;

private:
    struct Found {
        uint64_t from;  // sequences examined: [from, to)
        uint64_t to;
        std::vector<uint32_t> offsets;  // shown ones, as offsets from `from`
    };
    struct Scan {
        std::unique_ptr<TraceStore::Snapshot> snapshot;
        std::shared_ptr<const DisplayFilter> filter;
        std::mutex lock;
        std::condition_variable room;
        std::deque<Found> found;  // under lock
        bool stop = false;        // under lock
        std::atomic<bool> ended{false};
        std::thread thread;
    };
    static void ScanLoop(Scan& scan);
    void StopScan();
    void JoinEnded();
    void Restart();
    void TakeFound();
    void ExamineNew();

    const TraceStore& store_;
    std::shared_ptr<const DisplayFilter> filter_;
    uint64_t resets_ = 0;
    uint64_t clears_ = 0;  // the trace's Clears() the lines belong to

    // Lines of the records held when the filter was set (the scan's), then of those appended since.
    ShownLines scanned_;
    ShownLines live_;
    uint64_t scanFrom_ = 0;  // the scan covers [scanFrom_, scanEnd_)
    uint64_t scanTo_ = 0;    // examined so far by the scan
    uint64_t scanEnd_ = 0;
    uint64_t liveTo_ = 0;  // appended records examined up to here
    uint64_t frontRemoved_ = 0;
    uint64_t hidden_ = 0;

    std::unique_ptr<Scan> scan_;
    std::vector<std::unique_ptr<Scan>> stopped_;  // told to stop, not yet joined
};
