#include "TraceFilter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {
using Clock = std::chrono::steady_clock;
// Time an update spends taking in the scan's finds; the rest waits for the next one.
constexpr auto kTakeBudget = std::chrono::milliseconds(6);
// Appended records examined at once by Update.
constexpr size_t kExamineBlock = 4096;

uint64_t Span(uint64_t from, uint64_t to, uint64_t first) {
    from = std::max(from, first);
    to = std::max(to, first);
    return to > from ? to - from : 0;
}
}  // namespace

TraceFilter::TraceFilter(const TraceStore& store) : store_(store), clears_(store.Clears()) {}

TraceFilter::~TraceFilter() {
    StopScan();
    for (auto& scan : stopped_)
        scan->thread.join();
}

void TraceFilter::SetFilter(std::shared_ptr<const DisplayFilter> filter) {
    filter_ = filter && !filter->Empty() ? std::move(filter) : nullptr;
    ++resets_;
    Restart();
}

void TraceFilter::StopScan() {
    if (!scan_) return;
    {
        std::lock_guard<std::mutex> lock(scan_->lock);
        scan_->stop = true;
    }
    scan_->room.notify_all();
    // Joined once it has ended: it may be in the middle of reading the scratch file.
    stopped_.push_back(std::move(scan_));
}

void TraceFilter::JoinEnded() {
    std::erase_if(stopped_, [](const std::unique_ptr<Scan>& scan) {
        if (!scan->ended.load(std::memory_order_acquire)) return false;
        scan->thread.join();
        return true;
    });
}

void TraceFilter::Restart() {
    StopScan();
    JoinEnded();
    scanned_.Clear();
    live_.Clear();
    frontRemoved_ = hidden_ = 0;
    clears_ = store_.Clears();
    const uint64_t first = store_.FirstSequence();
    const uint64_t end = first + store_.Count();
    scanFrom_ = scanTo_ = scanEnd_ = liveTo_ = end;
    if (!filter_ || first == end) return;
    auto scan = std::make_unique<Scan>();
    scan->snapshot = store_.TakeSnapshot();
    scan->filter = filter_;
    if (scan->snapshot) {
        try {
            Scan& s = *scan;
            scan->thread = std::thread([&s] { ScanLoop(s); });
            scanFrom_ = scanTo_ = first;
            scan_ = std::move(scan);
            return;
        } catch (const std::system_error&) {
        }
    }
    // No thread or no snapshot to be had: Update examines the held records itself.
    scanFrom_ = scanTo_ = scanEnd_ = liveTo_ = first;
}

void TraceFilter::ScanLoop(Scan& scan) {
    TraceStore::Snapshot& snap = *scan.snapshot;
    const DisplayFilter& filter = *scan.filter;
    const size_t per = snap.ChunkRecords();
    std::vector<RxFrame> buffer;
    uint64_t seq = snap.First();
    bool stopped = false;
    while (seq < snap.End() && !stopped) {
        const uint64_t chunk = seq / per;
        const uint64_t chunkStart = chunk * per;
        const RxFrame* records = snap.Records(chunk, buffer);
        const uint64_t chunkEnd = std::min(chunkStart + per, snap.End());
        while (seq < chunkEnd) {
            Found found{seq, std::min<uint64_t>(chunkEnd, seq + kScanBlock), {}};
            for (uint64_t s = seq; s < found.to; ++s)
                if (records == nullptr || filter.Shows(records[s - chunkStart].Msg))
                    found.offsets.push_back(static_cast<uint32_t>(s - seq));
            seq = found.to;
            std::unique_lock<std::mutex> lock(scan.lock);
            scan.room.wait(lock, [&] { return scan.stop || scan.found.size() < kQueuedBlocks; });
            if (scan.stop) {
                stopped = true;
                break;
            }
            scan.found.push_back(std::move(found));
        }
        snap.ReleaseBefore(chunk + 1);
    }
    // The trace's chunks go back to it at once, not when the scan is joined.
    scan.snapshot.reset();
    scan.ended.store(true, std::memory_order_release);
}

void TraceFilter::TakeFound() {
    if (!scan_) return;
    const Clock::time_point start = Clock::now();
    const uint64_t first = store_.FirstSequence();
    for (;;) {
        // Read before looking: when the scan had ended and nothing waits, everything is taken.
        const bool ended = scan_->ended.load(std::memory_order_acquire);
        Found f;
        bool got = false;
        {
            std::lock_guard<std::mutex> lock(scan_->lock);
            if (!scan_->found.empty()) {
                f = std::move(scan_->found.front());
                scan_->found.pop_front();
                got = true;
            }
        }
        if (!got) {
            if (ended) {
                scan_->thread.join();
                scan_.reset();
                scanTo_ = scanEnd_;
            }
            return;
        }
        scan_->room.notify_one();
        // Finds among records the trace has dropped since are not used: their file slots may
        // have been written again while the scan read them.
        if (f.from >= first) {
            scanned_.AppendRun(f.from, f.offsets.data(), f.offsets.size());
        } else {
            for (uint32_t offset : f.offsets)
                if (f.from + offset >= first) scanned_.Append(f.from + offset);
        }
        scanTo_ = f.to;
        // The rest waits for the next update: the window goes on answering meanwhile.
        if (Clock::now() - start >= kTakeBudget) return;
    }
}

void TraceFilter::ExamineNew() {
    const uint64_t first = store_.FirstSequence();
    const uint64_t end = first + store_.Count();
    // Records dropped before they were looked at are gone from the trace as well.
    liveTo_ = std::max(liveTo_, first);
    RxFrame block[kExamineBlock];
    bool readable[kExamineBlock];
    while (liveTo_ < end) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(end - liveTo_, kExamineBlock));
        store_.Read(liveTo_ - first, n, block, readable);
        for (size_t i = 0; i < n; ++i)
            if (!readable[i] || filter_->Shows(block[i].Msg)) live_.Append(liveTo_ + i);
        liveTo_ += n;
    }
}

void TraceFilter::Update() {
    JoinEnded();
    if (store_.Clears() != clears_) Restart();
    if (!filter_) return;
    TakeFound();
    ExamineNew();
    const uint64_t first = store_.FirstSequence();
    frontRemoved_ += scanned_.DropBefore(first) + live_.DropBefore(first);
    const uint64_t examined = Span(scanFrom_, scanTo_, first) + Span(scanEnd_, liveTo_, first);
    hidden_ = examined - Count();
}

uint64_t TraceFilter::Count() const {
    return Active() ? scanned_.Size() + live_.Size() : store_.Count();
}

uint64_t TraceFilter::SequenceAt(uint64_t row) const {
    if (!Active()) return store_.FirstSequence() + row;
    return row < scanned_.Size() ? scanned_.At(row) : live_.At(row - scanned_.Size());
}

uint64_t TraceFilter::RowOf(uint64_t seq) const {
    if (Active()) return scanned_.LowerBound(seq) + live_.LowerBound(seq);
    const uint64_t first = store_.FirstSequence();
    return seq > first ? std::min(seq - first, store_.Count()) : 0;
}

uint64_t TraceFilter::FrontRemoved() const {
    return Active() ? frontRemoved_ : store_.FirstSequence();
}
