#pragma once
// The adapter's package format: AA AA, byte-stuffed payload, 8-bit sum, 55 55.
// Stuffing: a payload or checksum byte equal to A5, AA or 55 is preceded by A5.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kStartByte = 0xAA;
constexpr uint8_t kEndByte = 0x55;
constexpr uint8_t kEscapeByte = 0xA5;

// Worst case length of the package for an n-byte payload.
constexpr size_t MaxEncodedLength(size_t n) {
    return 2 * n + 6;
}

// Writes the package for payload[0..n) into out (room for MaxEncodedLength(n) bytes) and
// gives its length.
size_t EncodePackage(const uint8_t* payload, size_t n, uint8_t* out);

// The receive state machine. Runs on one thread only (the link's reader thread); the only
// effect besides its own state is on the lost-packages counter it was given.
class PackageParser {
public:
    // bufferSize is 2 x maxPayload + 2 (8194 for the CAN link).
    PackageParser(std::atomic<uint64_t>& lostPackages, size_t bufferSize);

    // Consumes one byte; true when it completes a package whose checksum is right. The payload
    // is then Payload()[0..PackageLength()) and stays valid only until the next call.
    bool ParseByte(uint8_t b);

    const uint8_t* Payload() const { return buffer_.data(); }
    uint32_t PackageLength() const { return packageLength_; }

    // Receive state, exposed for tests.
    uint8_t prevByte() const { return prevByte_; }
    bool inPackage() const { return inPackage_; }
    bool escapePending() const { return escapePending_; }
    uint32_t storedCount() const { return storedCount_; }
    uint8_t runningSum() const { return runningSum_; }

private:
    void Store(uint8_t b);

    std::atomic<uint64_t>& lostPackages_;
    std::vector<uint8_t> buffer_;
    uint8_t prevByte_ = 0;
    bool inPackage_ = false;
    bool escapePending_ = false;
    uint32_t storedCount_ = 0;
    uint8_t runningSum_ = 0;
    uint32_t packageLength_ = 0;
};
