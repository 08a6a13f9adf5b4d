/*
 * Keeps packages in two rings sharing queue order: a byte ring holding each package's bytes and an
 * entry ring whose slots point into it. Push appends at both tails; Pop and TryPop scan for the
 * earliest-due live entry, copy its bytes out, mark it dead, and Reclaim then frees room only from
 * the head. Withdraw marks entries dead in place. All state sits under lock_, and ready_ wakes a
 * waiting Pop after Push, Withdraw or Stop.
 */
#include "SendQueue.h"

#include <algorithm>
#include <cstring>

// maxPackageBytes is clamped to maxBytes so any accepted package fits the ring, and both rings get
// at least one slot so the modulo arithmetic never divides by zero.
SendQueue::SendQueue(size_t maxPackages, size_t maxBytes, size_t maxPackageBytes)
    : maxPackageBytes_(std::min(maxPackageBytes, maxBytes)),
      ring_(std::max<size_t>(maxBytes, 1)),
      entries_(std::max<size_t>(maxPackages, 1)) {}

bool SendQueue::Push(const uint8_t* bytes, size_t size) {
    return Push(bytes, size, Clock::now(), kNoOwner);
}

bool SendQueue::Push(const uint8_t* bytes, size_t size, TimePoint due, uint64_t owner, uint32_t bits) {
    if (size == 0 || size > maxPackageBytes_) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_ || slots_ == entries_.size() || ringUsed_ + size > ring_.size()) return false;
        // Wrap example: ring 16, head 10, used 4 gives tail 14; a 5-byte package puts 2 bytes at
        // 14..15 and 3 at 0..2. When it fits before the end, the second memcpy copies 0 bytes.
        const size_t tail = (ringHead_ + ringUsed_) % ring_.size();
        const size_t first = std::min(size, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, bytes, first);
        std::memcpy(ring_.data(), bytes + first, size - first);
        ringUsed_ += size;
        Entry& e = entries_[(entriesHead_ + slots_) % entries_.size()];
        e = Entry{tail, static_cast<uint32_t>(size), true, owner, due, bits};
        ++slots_;
        ++count_;
    }
    ready_.notify_one();
    return true;
}

size_t SendQueue::FirstDue() const {
    size_t best = entries_.size();
    // The scan runs from the head in queue order and replaces only on a strictly earlier due
    // moment, so among equal moments the first queued wins.
    for (size_t i = 0; i < slots_; ++i) {
        const size_t at = (entriesHead_ + i) % entries_.size();
        const Entry& e = entries_[at];
        if (e.live && (best == entries_.size() || e.due < entries_[best].due)) best = at;
    }
    return best;
}

void SendQueue::Reclaim() {
    // Room is freed only from the head, so the byte ring stays in queue order; a dead entry behind
    // a live one keeps its bytes until the live one is gone.
    while (slots_ > 0 && !entries_[entriesHead_].live) {
        const Entry& e = entries_[entriesHead_];
        ringHead_ = (ringHead_ + e.size) % ring_.size();
        ringUsed_ -= e.size;
        entriesHead_ = (entriesHead_ + 1) % entries_.size();
        --slots_;
    }
}

size_t SendQueue::Pop(uint8_t* out, Released* released) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (stopped_) return 0;
        if (count_ == 0) {
            ready_.wait(guard);
            continue;
        }
        const size_t at = FirstDue();
        const TimePoint due = entries_[at].due;
        const TimePoint now = Clock::now();
        if (now < due) {
            // A push of an earlier package, a withdrawal or Stop wakes this wait; every wake-up
            // looks at the queue afresh, so nothing leaves before its moment.
            ready_.wait_until(guard, due);
            continue;
        }
        return Take(at, due, now, out, released);
    }
}

size_t SendQueue::TryPop(uint8_t* out, Released* released, TimePoint& nextDue) {
    std::lock_guard<std::mutex> guard(lock_);
    nextDue = TimePoint::max();
    if (stopped_ || count_ == 0) return 0;
    const size_t at = FirstDue();
    const TimePoint due = entries_[at].due;
    const TimePoint now = Clock::now();
    if (now < due) {
        nextDue = due;
        return 0;
    }
    return Take(at, due, now, out, released);
}

size_t SendQueue::Take(size_t at, TimePoint due, TimePoint now, uint8_t* out, Released* released) {
    Entry& e = entries_[at];
    // Reads back the same two pieces Push wrote when the package crossed the ring's end.
    const size_t first = std::min<size_t>(e.size, ring_.size() - e.offset);
    std::memcpy(out, ring_.data() + e.offset, first);
    std::memcpy(out + first, ring_.data(), e.size - first);
    e.live = false;
    --count_;
    const size_t size = e.size;
    if (released != nullptr) *released = Released{due, now, e.owner, e.bits};
    Reclaim();
    return size;
}

size_t SendQueue::Withdraw(uint64_t owner, TimePoint after) {
    size_t withdrawn = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t i = 0; i < slots_; ++i) {
            Entry& e = entries_[(entriesHead_ + i) % entries_.size()];
            // due > after leaves in place packages already due, even those Pop has not yet taken.
            if (e.live && e.owner == owner && e.due > after) {
                e.live = false;
                ++withdrawn;
            }
        }
        count_ -= withdrawn;
        Reclaim();
    }
    // A Pop waiting for a withdrawn package's moment looks again.
    if (withdrawn > 0) ready_.notify_all();
    return withdrawn;
}

void SendQueue::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
    }
    ready_.notify_all();
}

size_t SendQueue::Drop() {
    std::lock_guard<std::mutex> guard(lock_);
    const TimePoint now = Clock::now();
    size_t due = 0;
    for (size_t i = 0; i < slots_; ++i) {
        const Entry& e = entries_[(entriesHead_ + i) % entries_.size()];
        if (e.live && e.due <= now) ++due;
    }
    // Both rings are reset without touching stopped_ or waking a waiter, so after Stop, Restart is
    // still needed before Push succeeds.
    count_ = 0;
    slots_ = 0;
    entriesHead_ = 0;
    ringHead_ = 0;
    ringUsed_ = 0;
    return due;
}

void SendQueue::Restart() {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = false;
}

size_t SendQueue::Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}
