#pragma once
// What the two adapters on a serial port share behind the CanLink interface: the serial port's
// open state, send modes, queue, counters and health, the frame callback's registration and what
// a queued send's result means to a sender. RT_CAN (16-byte packages) and SlcanLink (SLCAN's
// ASCII lines) add the protocol.
//
// Threads: as RT_COM and CanLink. The frame callback is read by the reader thread without a lock,
// so it is set only while the port is closed.

#include <string>

#include "CanLink.h"
#include "RtCom.h"

class SerialCanLink : public RT_COM, public CanLink {
public:
    using TimePoint = CanLink::TimePoint;
    using ReleaseObserver = CanLink::ReleaseObserver;
    using RT_COM::kNoTimeLimit;

    explicit SerialCanLink(size_t maxPackageBytes) : RT_COM(maxPackageBytes) {}

    bool IsOpen() const override { return RT_COM::IsOpen(); }
    const AdapterDesc& Adapter() const override { return adapter_; }
    std::string InterfaceName() const override { return ResolvePortPath(PortName()); }
    bool SetSendMode(SendMode mode) override { return RT_COM::SetSendMode(mode); }
    SendMode GetSendMode() const override { return RT_COM::GetSendMode(); }
    size_t WithdrawQueued(uint64_t owner, TimePoint after) override {
        return RT_COM::WithdrawQueued(owner, after);
    }
    size_t QueuedPackages() const override { return RT_COM::QueuedPackages(); }
    bool SetFrameCallback(FrameCallback callback, void* user) override;
    bool SetReleaseObserver(ReleaseObserver observer, void* user) override {
        return RT_COM::SetReleaseObserver(observer, user);
    }
    void ClearCounters() override { RT_COM::ClearCounters(); }
    uint64_t GetRxBytes() const override { return RT_COM::GetRxBytes(); }
    uint64_t GetRxPackages() const override { return RT_COM::GetRxPackages(); }
    uint64_t GetTxPackages() const override { return RT_COM::GetTxPackages(); }
    uint64_t GetTxBytes() const override { return RT_COM::GetTxBytes(); }
    uint64_t GetLostPackages() const override { return RT_COM::GetLostPackages(); }
    uint64_t GetRefusedSends() const override { return RT_COM::GetRefusedSends(); }
    uint64_t GetDroppedSends() const override { return RT_COM::GetDroppedSends(); }
    LinkHealth Health() const override { return RT_COM::Health(); }
    int LastError() const override { return RT_COM::LastError(); }
    OpenFailureFacts FailureFacts() const override { return facts_; }
    bool ListenOnlyInForce() const override { return false; }

protected:
    // A queued send's result as the senders see it.
    static CanSendResult Queued(QueueResult result);

    // What the last Open asked for.
    AdapterDesc adapter_;
    // Why the last Open failed.
    OpenFailureFacts facts_;
    FrameCallback frameCallback_ = nullptr;
    void* frameUser_ = nullptr;
};
