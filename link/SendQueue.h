#pragma once
// The bounded queue of framed packages between the thread that sends (the user-interface
// thread) and the link's writer thread. Packages are copied into one byte ring allocated up
// front, so queueing allocates nothing; the queue holds at most a given number of packages and
// bytes and refuses more instead of growing.
//
// Threads: Push from the sending thread; Pop from the writer thread; Stop, Drop and Restart from
// the thread that opens and closes the link while the writer thread is stopping or gone. Every
// call takes the queue's own lock, briefly; Pop waits on its condition variable.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SendQueue {
public:
    // At most maxPackages packages and maxBytes bytes; no package above maxPackageBytes.
    SendQueue(size_t maxPackages, size_t maxBytes, size_t maxPackageBytes);
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Copies the package in; false (nothing queued) when it would pass a bound, when it is
    // empty or larger than maxPackageBytes, or after Stop.
    bool Push(const uint8_t* bytes, size_t size);
    // Waits until a package is queued or Stop is called. Moves the first package into out (room
    // for maxPackageBytes) and gives its size; 0 once stopped.
    size_t Pop(uint8_t* out);

    // Wakes a waiting Pop and makes every later Push and Pop fail at once.
    void Stop();
    // Forgets every queued package; gives how many there were.
    size_t Drop();
    // After Stop and Drop: the queue takes packages again.
    void Restart();

    size_t Size() const;
    size_t MaxPackageBytes() const { return maxPackageBytes_; }

private:
    mutable std::mutex lock_;
    std::condition_variable ready_;
    const size_t maxPackageBytes_;
    bool stopped_ = false;
    // The bytes of the queued packages, in order, wrapping around the ring's end.
    std::vector<uint8_t> ring_;
    size_t ringHead_ = 0;
    size_t ringUsed_ = 0;
    // Each queued package's size, in the same order.
    std::vector<uint32_t> sizes_;
    size_t sizesHead_ = 0;
    size_t count_ = 0;
};
