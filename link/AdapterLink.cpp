/*
 * Forwards every call to the adapter now held and replaces it when Open asks for another kind.
 * BusBitCounter stands between the adapter and the callbacks registered here. The constructor
 * starts with a package adapter, taken from the factory or made directly when the factory gives
 * none, so current_ is never null.
 */
#include "AdapterLink.h"

#include <utility>

#include "RtCan.h"

AdapterLink::AdapterLink(Factory factory) : factory_(std::move(factory)) {
    if (factory_) current_ = factory_(AdapterKind::Package);
    if (!current_) current_ = std::make_unique<RT_CAN>();
    bits_.AttachTo(*current_);
}

AdapterLink::~AdapterLink() {
    // The adapter's threads call back into the hand-over: end them before anything goes.
    if (current_) current_->Close();
}

bool AdapterLink::Open(const AdapterDesc& adapter) {
    failure_.clear();
    // Only a change of kind replaces the adapter; the same kind reopens the one held.
    if (adapter.Kind != current_->Kind()) {
        std::unique_ptr<CanLink> next = factory_ ? factory_(adapter.Kind) : nullptr;
        // The old adapter is closed but kept, and failure_ is what OpenFailure and FailureFacts
        // report until the next Open clears it.
        if (!next) {
            current_->Close();
            // Only the window keeps this link, so its words are the window's.
            failure_ = "此版本的 Varnel 不含这类适配器（类型 " +
                       std::to_string(static_cast<int32_t>(adapter.Kind)) + "）";
            return false;
        }
        current_->Close();
        next->SetSendMode(sendMode_);
        // The old adapter is closed before the counter is attached to the new one, and sendMode_
        // carries the last accepted mode across.
        bits_.AttachTo(*next);
        current_ = std::move(next);
    }
    return current_->Open(adapter);
}

OpenFailureFacts AdapterLink::FailureFacts() const {
    if (failure_.empty()) return current_->FailureFacts();
    OpenFailureFacts facts;
    facts.cause = OpenFailureFacts::Cause::NoAdapterOfKind;
    return facts;
}

std::string AdapterLink::OpenFailure() const {
    return failure_.empty() ? current_->OpenFailure() : failure_;
}

bool AdapterLink::SetSendMode(SendMode mode) {
    // Remembered only when the adapter accepted it, so a replacement adapter gets a mode that was
    // in force.
    if (!current_->SetSendMode(mode)) return false;
    sendMode_ = mode;
    return true;
}

bool AdapterLink::SetFrameCallback(FrameCallback callback, void* user) {
    // The adapter refuses while its threads run; then the counter's pair must not change either.
    if (!current_->SetFrameCallback(&BusBitCounter::OnFrames, &bits_)) return false;
    bits_.SetFrameCallback(callback, user);
    return true;
}

bool AdapterLink::SetReleaseObserver(ReleaseObserver observer, void* user) {
    if (!current_->SetReleaseObserver(&BusBitCounter::OnRelease, &bits_)) return false;
    bits_.SetReleaseObserver(observer, user);
    return true;
}

CanSendResult AdapterLink::Send(const CanMessage* message, uint32_t timeLimitMs) {
    return CountBlocking(message, current_->Send(message, timeLimitMs));
}

CanSendResult AdapterLink::SendAt(const CanMessage* message, TimePoint due, uint64_t owner) {
    return CountBlocking(message, current_->SendAt(message, due, owner));
}

CanSendResult AdapterLink::CountBlocking(const CanMessage* message, CanSendResult result) {
    // Only a kCanSent result in Blocking mode is counted here; in other modes this adds nothing.
    if (result == kCanSent && current_->GetSendMode() == SendMode::Blocking) bits_.CountSent(*message);
    return result;
}
