#include "FrameCodec.h"

namespace {

inline bool IsMarkerValue(uint8_t b) {
    return b == kStartByte || b == kEndByte || b == kEscapeByte;
}

}  // namespace

size_t EncodePackage(const uint8_t* payload, size_t n, uint8_t* out) {
    uint8_t* p = out;
    *p++ = kStartByte;
    *p++ = kStartByte;
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = payload[i];
        if (IsMarkerValue(b)) *p++ = kEscapeByte;
        *p++ = b;
        sum = static_cast<uint8_t>(sum + b);
    }
    if (IsMarkerValue(sum)) *p++ = kEscapeByte;
    *p++ = sum;
    *p++ = kEndByte;
    *p++ = kEndByte;
    return static_cast<size_t>(p - out);
}

PackageParser::PackageParser(std::atomic<uint64_t>& lostPackages, size_t bufferSize)
    : lostPackages_(lostPackages), buffer_(bufferSize, 0) {}

void PackageParser::Store(uint8_t b) {
    if (storedCount_ >= buffer_.size()) {
        // An endless frame: abandon it without counting, keep collecting from scratch.
        storedCount_ = 0;
        runningSum_ = 0;
        return;
    }
    buffer_[storedCount_++] = b;
    runningSum_ = static_cast<uint8_t>(runningSum_ + b);
}

bool PackageParser::ParseByte(uint8_t b) {
    if (b == kStartByte && prevByte_ == kStartByte) {
        // storedCount survives a frame's end, so a short frame is counted here too.
        if (storedCount_ >= 1 && storedCount_ <= 16) lostPackages_.fetch_add(1, std::memory_order_relaxed);
        storedCount_ = 0;
        runningSum_ = 0;
        inPackage_ = true;
        prevByte_ = b;
        return false;
    }
    if (b == kEndByte && prevByte_ == kEndByte && inPackage_) {
        prevByte_ = b;
        inPackage_ = false;
        if (storedCount_ == 0) {
            // The first end byte was dropped by an abandoned overflowing frame: nothing to take back.
            lostPackages_.fetch_add(1, std::memory_order_relaxed);
            runningSum_ = 0;
            return false;
        }
        // The first end byte was stored as data; drop it again.
        --storedCount_;
        if (storedCount_ == 0) {
            lostPackages_.fetch_add(1, std::memory_order_relaxed);
            runningSum_ = 0;
            return false;
        }
        packageLength_ = storedCount_ - 1;
        const uint8_t checksum = buffer_[packageLength_];
        const uint8_t payloadSum = static_cast<uint8_t>(runningSum_ - kEndByte - checksum);
        runningSum_ = 0;
        if (checksum == payloadSum) return true;
        lostPackages_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    prevByte_ = b;
    if (!inPackage_) return false;
    if (escapePending_) {
        Store(b);
        escapePending_ = false;
        // A stored marker value must not pair with the next byte.
        prevByte_ = kEscapeByte;
    } else if (b == kEscapeByte) {
        escapePending_ = true;
    } else {
        Store(b);
    }
    return false;
}
