#pragma once
// The bounded queue of framed packages between the thread that sends (the user-interface
// thread) and the link's writer thread. Packages are copied into one byte ring allocated up
// front, so queueing allocates nothing; the queue holds at most a given number of packages and
// bytes and refuses more instead of growing.
//
// Each package has a due moment on the monotonic clock (steady_clock) and an owner key. The
// writer is handed a package only once its moment has come, never before; of the packages whose
// moment has come, the one due first goes first, and packages due at the same moment keep the
// order they were queued in. A package queued without a moment is due when it is queued. An
// owner may withdraw its packages that are not yet due and not yet handed over; a package handed
// to the writer is released and can no longer be withdrawn.
//
// Threads: Push, Withdraw and Size from the sending thread (Push also from the link's reader
// thread, for the link's own commands); Pop and TryPop from the writer thread; Stop,
// Drop and Restart from the thread that opens and closes the link while the writer thread is
// stopping or gone. Every call takes the queue's own lock, briefly; Pop waits on its condition
// variable (for a package, then for its moment), and Push, Withdraw and Stop wake it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SendQueue {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    // The owner of packages queued without one.
    static constexpr uint64_t kNoOwner = 0;

    // What Pop says about the package it handed over.
    struct Released {
        TimePoint due;     // the moment it was due
        TimePoint handed;  // the moment Pop took it out of the queue
        uint64_t owner = kNoOwner;
        // What the package was queued with: the bits its frame takes on the bus (0 for none).
        uint32_t bits = 0;
    };

    // At most maxPackages packages and maxBytes bytes; no package above maxPackageBytes.
    SendQueue(size_t maxPackages, size_t maxBytes, size_t maxPackageBytes);
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Copies the package in, due at once; false (nothing queued) when it would pass a bound, when
    // it is empty or larger than maxPackageBytes, or after Stop.
    bool Push(const uint8_t* bytes, size_t size);
    // The same, due at `due` and withdrawable by `owner`; `bits` comes back with it from Pop.
    bool Push(const uint8_t* bytes, size_t size, TimePoint due, uint64_t owner, uint32_t bits = 0);
    // Waits until a queued package is due or Stop is called. Moves the package due first into
    // out (room for maxPackageBytes) and gives its size; 0 once stopped. released, when given,
    // tells when it was due and when it was handed over.
    size_t Pop(uint8_t* out, Released* released = nullptr);
    // Pop without waiting, for a writer that runs an event loop and keeps its own timer: moves
    // the package due first into out when its moment has come and gives its size; otherwise gives
    // 0 and sets nextDue to the moment the first queued package is due (TimePoint::max() when the
    // queue is empty or stopped).
    size_t TryPop(uint8_t* out, Released* released, TimePoint& nextDue);

    // Takes out every package of owner that is still queued and due after `after`; gives how
    // many. Packages due at or before `after` stay (they were due before the owner changed its
    // mind), and so does whatever Pop has already handed over.
    size_t Withdraw(uint64_t owner, TimePoint after);

    // Wakes a waiting Pop and makes every later Push and Pop fail at once.
    void Stop();
    // Forgets every queued package; gives how many of them were due (those not yet due were never
    // meant for the line yet, so nothing was lost by them).
    size_t Drop();
    // After Stop and Drop: the queue takes packages again.
    void Restart();

    size_t Size() const;
    size_t MaxPackageBytes() const { return maxPackageBytes_; }

private:
    struct Entry {
        size_t offset = 0;  // where its bytes start in the ring
        uint32_t size = 0;
        bool live = false;  // still queued; false once handed over or withdrawn
        uint64_t owner = kNoOwner;
        TimePoint due{};
        uint32_t bits = 0;
    };
    // Under the lock: the live entry due first (ties: queued first); entries_.size() when none.
    size_t FirstDue() const;
    // Under the lock: gives the ring's room of entries at the head that are no longer live.
    void Reclaim();
    // Under the lock: hands over the live entry at `at`, due at `due`, at moment `now`.
    size_t Take(size_t at, TimePoint due, TimePoint now, uint8_t* out, Released* released);

    mutable std::mutex lock_;
    std::condition_variable ready_;
    const size_t maxPackageBytes_;
    bool stopped_ = false;
    // The bytes of the queued packages, in the order they were queued, wrapping around the
    // ring's end. A package handed over or withdrawn ahead of its turn keeps its room until the
    // packages queued before it are gone too.
    std::vector<uint8_t> ring_;
    size_t ringHead_ = 0;
    size_t ringUsed_ = 0;
    // Each queued package, in the same order; `slots_` entries from `entriesHead_`, `count_` of
    // them live.
    std::vector<Entry> entries_;
    size_t entriesHead_ = 0;
    size_t slots_ = 0;
    size_t count_ = 0;
};
