/*
 * Carries the adapter's 16-byte CanMessage records over the serial link as framed packages. Sends
 * check the record, then either frame it into txBuffer_ and write it at once (blocking mode) or
 * frame it and hand it to the send queue with a due moment (queued mode). On receive, the reader
 * thread feeds each read's bytes through the parser. Every package with a correct checksum goes to
 * OnPackage, which drops adapter replies and passes the rest to the frame callback, then to the
 * package callback and the RxPackages count.
 */
#include "RtCan.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "FrameBits.h"
#include "SendQueue.h"

// Both buffers hold kPackageBufferBytes, so the largest allowed payload fits exactly:
// MaxEncodedLength(4094) = 2*4094+6 = 8194. The parser adds to the link's own lostPackages_
// counter.
RT_CAN::RT_CAN()
    : SerialCanLink(kPackageBufferBytes),
      txBuffer_(kPackageBufferBytes, 0),
      parser_(lostPackages_, kPackageBufferBytes) {}

RT_CAN::~RT_CAN() {
    // The reader thread calls OnReadBytes and OnPackage of this class: end it while this part
    // still exists.
    Close();
}

bool RT_CAN::Open(const AdapterDesc& adapter) {
    adapter_ = adapter;
    // The kind is forced to Package whatever the caller passed, and facts_ is cleared so an
    // earlier failure does not linger.
    adapter_.Kind = AdapterKind::Package;
    facts_ = {};
    if (RT_COM::Open(adapter.Port, adapter.BaudRate)) return true;
    facts_.cause = OpenFailureFacts::Cause::System;
    return false;
}

CanSendResult RT_CAN::Send(const CanMessage* message, uint32_t timeLimitMs) {
    if (message == nullptr) return kCanRefusedNull;
    // A record marked with the adapter's reply flag is refused before any framing, in both modes.
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    // In queued mode timeLimitMs is not used; CanFrameBits gives the bus bits that are passed on
    // to the release observer.
    if (GetSendMode() == SendMode::Queued)
        return Queued(QueuePackage(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage),
                                   CanFrameBits(*message)));
    const uint32_t written =
        SendPackage(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage), timeLimitMs);
    // A partial write makes SendPackage return 0, so it counts as not sent.
    return written != 0 ? kCanSent : kCanNotSent;
}

CanSendResult RT_CAN::SendAt(const CanMessage* message, TimePoint due, uint64_t owner) {
    if (message == nullptr) return kCanRefusedNull;
    // In blocking mode due and owner are dropped; Send still refuses reply records, so the order
    // of these checks does not matter.
    if (GetSendMode() != SendMode::Queued) return Send(message, kNoTimeLimit);
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    return Queued(QueuePackageAt(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage), due, owner,
                                 CanFrameBits(*message)));
}

uint32_t RT_CAN::SendPackage(const uint8_t* payload, uint32_t length, uint32_t timeLimitMs) {
    if (payload == nullptr) return 0;
    // Refused rather than written past the transmit buffer.
    if (length > kMaxSendPayload || MaxEncodedLength(length) > txBuffer_.size()) return 0;
    if (!IsOpen()) return 0;
    // The queued path is due now, with owner 0 and bits 0, and returns the framed size instead of
    // bytes written.
    if (GetSendMode() == SendMode::Queued) {
        size_t size = 0;
        return Enqueue(payload, length, size) == QueueResult::Queued ? static_cast<uint32_t>(size) : 0;
    }
    const size_t size = EncodePackage(payload, length, txBuffer_.data());
    const uint32_t written = Write(txBuffer_.data(), static_cast<uint32_t>(size), timeLimitMs);
    // Part of a package on the line is garbage to the adapter, not a sent package.
    if (written != size) return 0;
    // Counted only after every byte reached Write.
    txPackages_.fetch_add(1, std::memory_order_relaxed);
    return written;
}

QueueResult RT_CAN::QueuePackage(const uint8_t* payload, uint32_t length, uint32_t bits) {
    size_t size = 0;
    return Enqueue(payload, length, size, nullptr, SendQueue::kNoOwner, bits);
}

QueueResult RT_CAN::QueuePackageAt(const uint8_t* payload, uint32_t length, TimePoint due, uint64_t owner,
                                   uint32_t bits) {
    size_t size = 0;
    return Enqueue(payload, length, size, &due, owner, bits);
}

QueueResult RT_CAN::Enqueue(const uint8_t* payload, uint32_t length, size_t& size, const TimePoint* due,
                            uint64_t owner, uint32_t bits) {
    // The checks repeat SendPackage's because QueuePackage and QueuePackageAt reach here directly.
    if (payload == nullptr || GetSendMode() != SendMode::Queued) return QueueResult::Invalid;
    if (length > kMaxSendPayload || MaxEncodedLength(length) > txBuffer_.size()) return QueueResult::Invalid;
    if (!IsOpen()) return QueueResult::Closed;
    size = EncodePackage(payload, length, txBuffer_.data());
    // Without a moment the package is due now.
    return QueueRaw(txBuffer_.data(), static_cast<uint32_t>(size),
                    due != nullptr ? *due : SendQueue::Clock::now(), owner, bits);
}

bool RT_CAN::SetPackageCallback(PackageCallback callback, void* user) {
    // The reader thread reads the pair without a lock: it may change only while no reader runs.
    if (IsOpen()) return false;
    packageCallback_ = callback;
    packageUser_ = user;
    return true;
}

void RT_CAN::OnReadBytes(const uint8_t* data, uint32_t length, int64_t micros) {
    // The payload is valid only until the next ParseByte, so OnPackage and its callbacks must
    // finish with it first; every package completed in one read gets that read's time.
    for (uint32_t i = 0; i < length; ++i)
        if (parser_.ParseByte(data[i])) OnPackage(parser_.Payload(), parser_.PackageLength(), micros);
}

void RT_CAN::OnPackage(const uint8_t* payload, uint32_t length, int64_t micros) {
    // Packages of any other length are ignored and not counted.
    if (length != sizeof(CanMessage)) return;
    if (payload[offsetof(CanMessage, ReplyFlag)] == kAdapterReplyFlag) {
        // The adapter's acknowledgement: give it a moment, it never reaches the user.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    if (frameCallback_ != nullptr) {
        RxFrame frame;
        std::memcpy(&frame.Msg, payload, sizeof frame.Msg);
        frame.Stamp = RxFrame::MakeStamp(micros, false);
        frameCallback_(frameUser_, &frame, 1);
    }
    // This runs only after the frame callback has returned.
    PackageReceived(payload, length, micros);
}

void RT_CAN::PackageReceived(const uint8_t* payload, uint32_t length, int64_t micros) {
    if (packageCallback_ != nullptr) packageCallback_(packageUser_, payload, length, micros);
    rxPackages_.fetch_add(1, std::memory_order_relaxed);
}
