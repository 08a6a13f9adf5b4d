#pragma once
// CanLink over a Qt SerialBus device (QCanBusDevice): SocketCAN and Qt's other CAN plugins
// (virtualcan, peakcan, passthru, tinycan), opened with AdapterDesc{Kind = CanBus, Plugin,
// Interface, Bitrate, ListenOnly}. Classic CAN only: CAN FD stays off, and a frame of more than
// eight bytes that a plugin delivers anyway is counted as lost.
//
// RxBytes and TxBytes count the frames' data bytes (a remote frame carries none); RxPackages and
// TxPackages count frames. Received error frames are not handed over as frames: they are
// counted by kind in Health().
//
// Bit rate: 0 uses the interface as the system configured it; any other rate is given to the
// plugin before it connects (BitRateKey), and a plugin that refuses it fails the open with its
// own words and the command that sets a SocketCAN interface's rate. After an open,
// BusBitrate() gives the rate the plugin reports for the interface, or for SocketCAN the
// rate the kernel has for it (0 when neither says: vcan, virtualcan); Adapter().Bitrate stays
// what was asked for.
//
// Error frames by kind (Health): BusOffErrors, ErrorPassiveErrors (a controller that went
// error-passive), ArbitrationErrors, and ControllerErrors for every other error the controller
// reports (its other controller problems, protocol violations, missing acknowledgements,
// transceiver and bus errors, transmit timeouts).
//
// Listen-only: Qt's plugins have no setting for it, and setting a SocketCAN controller's control
// mode takes the right to administer the network and the interface down (cutting off every other
// program on it), so the link reads the mode instead of setting it. ListenOnlyInForce() is the
// controller's own mode where the kernel reports one (socketcan); an interface in listen-only
// mode refuses every send, counted, whether or not listen-only was asked for. Asked for on a
// controller that is not in that mode, the open is refused (Cause::ListenOnlyNotSet, Command the
// commands that set it). A bus without acknowledgements (virtualcan, SocketCAN's vcan) has
// nothing to withhold but sends: opened listen-only, the link refuses every send and listen-only
// is in force. Every other plugin (peakcan, passthru, tinycan ...) can neither set nor report the
// mode: a listen-only open is refused (Cause::ListenOnlyNotSet, Interface the plugin's name, no
// Command), since its controller would still acknowledge every frame.
//
// Timestamps: the kernel's receive time where the plugin gives it as wall-clock time
// (socketcan); the host's time of the read otherwise (virtualcan's times are milliseconds of its
// own). Host times of one opening advance with the monotonic clock from the wall-clock time of
// the open, so a step of the system clock never reorders them.
//
// Sends: queued mode puts frames in a bounded queue of kSendQueueFrames; the device thread
// releases each at its due moment (monotonic clock), never before, sleeping out the last
// fraction of a millisecond itself. A full kernel transmit queue (SocketCAN's "No buffer space
// available") holds the frame and retries it a millisecond later, uncounted; a full send queue
// refuses and counts. Blocking mode hands the frame to the device thread and waits until the
// device took it or the limit passed.
//
// Health: HungUp when the interface goes away (the plugin's connection error, a device that
// disconnects by itself, a SocketCAN interface that no longer exists) and while a SocketCAN
// interface is down or not running ("ip link set can0 down": its socket reports that only once),
// read every kHealthPeriod and cleared when it works again; BusOff while the controller is
// bus-off, from error frames and, where the plugin reads it, the bus status.
//
// Close: a plugin that keeps frames of its own to write (an outbox) writes them out first; then
// the device disconnects and the device thread runs until it is unconnected, so a plugin that
// disconnects through its peer (virtualcan's server reads every frame sent before the disconnect)
// loses nothing. Both within kCloseFlushLimit; frames the device took and could not confirm as
// gone in that time count as dropped, as does the send queue's content.
//
// Threads: as CanLink. Open starts the device thread (a QThread with its own event loop): the
// device is made, connected, read, written and destroyed there, and the frame callback (once per
// batch of received frames) and the release observer run there. Open waits for the device
// thread's answer (at most kOpenLimit for a plugin that connects over a network); Close quits
// and joins it.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "CanBusLimits.h"
#include "CanLink.h"
#include "SocketCanLinkInfo.h"

class CanBusDeviceThread;
struct CanBusShared;

class CanBusLink : public CanLink {
public:
    static constexpr size_t kSendQueueFrames = 4096;
    static constexpr std::chrono::milliseconds kOpenLimit = CanBusLimits::kOpenLimit;
    // A blocking send with no time limit waits at most this long.
    static constexpr std::chrono::milliseconds kBlockingLimit{60000};
    // A blocking send waits at least this long, whatever its limit: the frame must reach the
    // device thread before the device can take it.
    static constexpr std::chrono::milliseconds kHandOver{20};
    static constexpr std::chrono::milliseconds kCloseFlushLimit = CanBusLimits::kCloseFlushLimit;
    static constexpr std::chrono::milliseconds kHealthPeriod = CanBusLimits::kHealthPeriod;

    // What the device thread reads of an interface (Exists, Up, Running, the control mode, the
    // bit rate): at the open and every kHealthPeriod, on the device thread. Without one, a
    // socketcan interface is read from the kernel (ReadSocketCanLinkInfo) and other plugins'
    // interfaces are not read.
    using InterfaceReader = SocketCanLinkReader;

    CanBusLink();
    ~CanBusLink() override;

    AdapterKind Kind() const override { return AdapterKind::CanBus; }
    bool Open(const AdapterDesc& adapter) override;
    std::string OpenFailure() const override { return failure_; }
    OpenFailureFacts FailureFacts() const override { return facts_; }
    bool ListenOnlyInForce() const override;
    void Close() override;
    bool IsOpen() const override;
    const AdapterDesc& Adapter() const override { return adapter_; }
    // "PLUGIN:INTERFACE".
    std::string InterfaceName() const override;

    bool SetSendMode(SendMode mode) override;
    SendMode GetSendMode() const override;
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs) override;
    CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner) override;
    size_t WithdrawQueued(uint64_t owner, TimePoint after) override;
    size_t QueuedPackages() const override;

    bool SetFrameCallback(FrameCallback callback, void* user) override;
    bool SetReleaseObserver(ReleaseObserver observer, void* user) override;
    // Only while closed (false while open): reads interfaces with reader instead (nullptr: as
    // without one).
    bool SetInterfaceReader(InterfaceReader reader, void* user);

    void ClearCounters() override;
    uint64_t GetRxBytes() const override;
    uint64_t GetRxPackages() const override;
    uint64_t GetTxPackages() const override;
    uint64_t GetTxBytes() const override;
    uint64_t GetLostPackages() const override;
    uint64_t GetRefusedSends() const override;
    uint64_t GetDroppedSends() const override;
    LinkHealth Health() const override;
    int LastError() const override;
    // The interface's bit rate as the plugin (or, for SocketCAN, the kernel) reports it after the
    // open; 0 when neither does (vcan, virtualcan).
    uint32_t BusBitrate() const override;

private:
    CanSendResult Queue(const CanMessage* message, const TimePoint* due, uint64_t owner);
    CanSendResult SendBlocking(const CanMessage& message, uint32_t timeLimitMs);
    // Listen-only asked for, or the controller in listen-only mode: counts the refusal.
    bool RefusesSends();

    std::unique_ptr<CanBusShared> shared_;
    std::unique_ptr<CanBusDeviceThread> thread_;
    AdapterDesc adapter_;
    std::string failure_;
    OpenFailureFacts facts_;
};
