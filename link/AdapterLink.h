#pragma once
// The one link the window keeps for the whole run, whichever adapter the user chooses: it holds
// the adapter of the kind last opened and passes every call to it. Choosing another kind closes
// the current adapter and makes one of the new kind through the factory it was given, with the
// same send mode, frame callback and release observer; its counters start at zero. So the send
// engine, the receive hand-over and the status bar hold one link that never changes.
//
// It also counts the bits the frames took on the bus (BusBitCounter), whichever adapter carried
// them: it stands between each adapter and the frame callback and release observer registered
// here.
//
// Threads: as CanLink. The adapter is replaced only by Open on the controlling thread, so every
// call but the frame callback and the release observer belongs to that thread here.

#include <functional>
#include <memory>

#include "BusBitCounter.h"
#include "CanLink.h"

class AdapterLink : public CanLink {
public:
    // Makes the adapter of a kind; nullptr when this build has none of that kind.
    using Factory = std::function<std::unique_ptr<CanLink>(AdapterKind)>;

    explicit AdapterLink(Factory factory);
    ~AdapterLink() override;

    // The adapter now behind the link (the package adapter until another kind is opened).
    CanLink& Current() { return *current_; }
    const CanLink& Current() const { return *current_; }

    AdapterKind Kind() const override { return current_->Kind(); }
    bool Open(const AdapterDesc& adapter) override;
    std::string OpenFailure() const override;
    OpenFailureFacts FailureFacts() const override;
    bool ListenOnlyInForce() const override { return current_->ListenOnlyInForce(); }
    void Close() override { current_->Close(); }
    bool IsOpen() const override { return current_->IsOpen(); }
    const AdapterDesc& Adapter() const override { return current_->Adapter(); }
    std::string InterfaceName() const override { return current_->InterfaceName(); }
    uint32_t BusBitrate() const override { return current_->BusBitrate(); }
    bool SetSendMode(SendMode mode) override;
    SendMode GetSendMode() const override { return current_->GetSendMode(); }
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs) override;
    CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner) override;
    size_t WithdrawQueued(uint64_t owner, TimePoint after) override {
        return current_->WithdrawQueued(owner, after);
    }
    size_t QueuedPackages() const override { return current_->QueuedPackages(); }
    bool SetFrameCallback(FrameCallback callback, void* user) override;
    bool SetReleaseObserver(ReleaseObserver observer, void* user) override;
    void ClearCounters() override { current_->ClearCounters(); }
    uint64_t GetRxBytes() const override { return current_->GetRxBytes(); }
    uint64_t GetRxPackages() const override { return current_->GetRxPackages(); }
    uint64_t GetTxPackages() const override { return current_->GetTxPackages(); }
    uint64_t GetTxBytes() const override { return current_->GetTxBytes(); }
    uint64_t GetLostPackages() const override { return current_->GetLostPackages(); }
    uint64_t GetRefusedSends() const override { return current_->GetRefusedSends(); }
    uint64_t GetDroppedSends() const override { return current_->GetDroppedSends(); }
    LinkHealth Health() const override { return current_->Health(); }
    int LastError() const override { return current_->LastError(); }

    // The bits of the frames received and of those put wholly on the line, whichever adapter
    // carried them; never reset (ClearCounters leaves them: the bus load works with differences).
    // Any thread.
    uint64_t ReceivedBits() const { return bits_.Received(); }
    uint64_t SentBits() const { return bits_.Sent(); }

private:
    // A blocking send that put the frame on the line is counted here; queued ones when the
    // writer releases them.
    CanSendResult CountBlocking(const CanMessage* message, CanSendResult result);

    Factory factory_;
    // Made before the adapter, which calls into it from its threads.
    BusBitCounter bits_;
    std::unique_ptr<CanLink> current_;
    SendMode sendMode_ = SendMode::Blocking;
    // Set when the kind asked for has no adapter in this build.
    std::string failure_;
};
