#include "SendQueue.h"

#include <algorithm>
#include <cstring>

SendQueue::SendQueue(size_t maxPackages, size_t maxBytes, size_t maxPackageBytes)
    : maxPackageBytes_(std::min(maxPackageBytes, maxBytes)),
      ring_(std::max<size_t>(maxBytes, 1)),
      sizes_(std::max<size_t>(maxPackages, 1)) {}

bool SendQueue::Push(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > maxPackageBytes_) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_ || count_ == sizes_.size() || ringUsed_ + size > ring_.size()) return false;
        const size_t tail = (ringHead_ + ringUsed_) % ring_.size();
        const size_t first = std::min(size, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, bytes, first);
        std::memcpy(ring_.data(), bytes + first, size - first);
        ringUsed_ += size;
        sizes_[(sizesHead_ + count_) % sizes_.size()] = static_cast<uint32_t>(size);
        ++count_;
    }
    ready_.notify_one();
    return true;
}

size_t SendQueue::Pop(uint8_t* out) {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait(guard, [this] { return stopped_ || count_ > 0; });
    if (stopped_) return 0;
    const size_t size = sizes_[sizesHead_];
    const size_t first = std::min(size, ring_.size() - ringHead_);
    std::memcpy(out, ring_.data() + ringHead_, first);
    std::memcpy(out + first, ring_.data(), size - first);
    ringHead_ = (ringHead_ + size) % ring_.size();
    ringUsed_ -= size;
    sizesHead_ = (sizesHead_ + 1) % sizes_.size();
    --count_;
    return size;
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
    const size_t dropped = count_;
    count_ = 0;
    sizesHead_ = 0;
    ringHead_ = 0;
    ringUsed_ = 0;
    return dropped;
}

void SendQueue::Restart() {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = false;
}

size_t SendQueue::Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}
