#include "RtCan.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "FrameBits.h"

RT_CAN::RT_CAN() : SerialCanLink(4096, true) {}

RT_CAN::~RT_CAN() {
    // The reader thread calls OnPackage of this class: end it while this part still exists.
    Close();
}

bool RT_CAN::Open(const AdapterDesc& adapter) {
    adapter_ = adapter;
    adapter_.Kind = AdapterKind::Package;
    facts_ = {};
    if (RT_COM::Open(adapter.Port, adapter.BaudRate)) return true;
    facts_.cause = OpenFailureFacts::Cause::System;
    return false;
}

CanSendResult RT_CAN::Send(const CanMessage* message, uint32_t timeLimitMs) {
    if (message == nullptr) return kCanRefusedNull;
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    if (GetSendMode() == SendMode::Queued)
        return Queued(QueuePackage(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage),
                                   CanFrameBits(*message)));
    const uint32_t written =
        SendPackage(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage), timeLimitMs);
    return written != 0 ? kCanSent : kCanNotSent;
}

CanSendResult RT_CAN::SendAt(const CanMessage* message, TimePoint due, uint64_t owner) {
    if (message == nullptr) return kCanRefusedNull;
    if (GetSendMode() != SendMode::Queued) return Send(message, kNoTimeLimit);
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    return Queued(QueuePackageAt(reinterpret_cast<const uint8_t*>(message), sizeof(CanMessage), due, owner,
                                 CanFrameBits(*message)));
}

void RT_CAN::OnPackage(const uint8_t* payload, uint32_t length, int64_t micros) {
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
    RT_COM::OnPackage(payload, length, micros);
}
