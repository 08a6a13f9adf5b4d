#include "AdapterLink.h"

#include <utility>

#include "RtCan.h"

AdapterLink::AdapterLink(Factory factory) : factory_(std::move(factory)) {
    if (factory_) current_ = factory_(AdapterKind::Package);
    if (!current_) current_ = std::make_unique<RT_CAN>();
}

AdapterLink::~AdapterLink() {
    // The adapter's threads call back into the hand-over: end them before anything goes.
    if (current_) current_->Close();
}

bool AdapterLink::Open(const AdapterDesc& adapter) {
    failure_.clear();
    if (adapter.Kind != current_->Kind()) {
        std::unique_ptr<CanLink> next = factory_ ? factory_(adapter.Kind) : nullptr;
        if (!next) {
            current_->Close();
            // Only the window keeps this link, so its words are the window's.
            failure_ = "此版本的 Varnel 不含这类适配器（类型 " +
                       std::to_string(static_cast<int32_t>(adapter.Kind)) + "）";
            return false;
        }
        current_->Close();
        next->SetSendMode(sendMode_);
        next->SetFrameCallback(frameCallback_, frameUser_);
        next->SetReleaseObserver(releaseObserver_, releaseUser_);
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
    if (!current_->SetSendMode(mode)) return false;
    sendMode_ = mode;
    return true;
}

bool AdapterLink::SetFrameCallback(FrameCallback callback, void* user) {
    if (!current_->SetFrameCallback(callback, user)) return false;
    frameCallback_ = callback;
    frameUser_ = user;
    return true;
}

bool AdapterLink::SetReleaseObserver(ReleaseObserver observer, void* user) {
    if (!current_->SetReleaseObserver(observer, user)) return false;
    releaseObserver_ = observer;
    releaseUser_ = user;
    return true;
}
