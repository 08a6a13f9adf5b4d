#pragma once
// One CAN adapter, whatever carries its frames: what the window, the send engine, capture and the
// command-line tools talk to. Three adapters implement it, each in its own folder: the 16-byte
// package adapter on a serial port (RT_CAN, package/), SLCAN on a serial port (slcan/), both over
// the serial port's code (serial/), and the Qt SerialBus interfaces (SocketCAN and Qt's other
// plugins, canbus/). Everything above the link goes through this interface; only the adapter
// behind it changes.
//
// Threads: Open, Close, the sends, WithdrawQueued, ClearCounters and the setters run on one
// controlling thread (the user-interface thread, or a command-line tool's main thread). The
// frame callback and the release observer run on the adapter's own threads and must only hand
// over (RxHandOver). The counters, Health, IsOpen and QueuedPackages read atomics or take a short
// lock: any thread. Close must never be called from the adapter's threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CanMessage.h"

// Which adapter carries the frames. The numbers are stored in the workspace: never reuse one.
enum class AdapterKind : int32_t {
    Package = 0,  // the serial adapter of 16-byte CanMessage packages (the default)
    Slcan = 1,    // a LAWICEL-compatible ASCII adapter on a serial port (CANable, USBtin ...)
    CanBus = 2,   // a Qt SerialBus interface: socketcan:can0, virtualcan:tcp://host:port/can0 ...
};

// What to open.
struct AdapterDesc {
    AdapterKind Kind = AdapterKind::Package;
    // Serial adapters: the port as stored or typed (RT_COM::ResolvePortPath) and the serial
    // line's rate.
    std::string Port;
    int32_t BaudRate = 115200;
    // The CAN bit rate in bit/s. 0: the adapter's own (the package adapter always; a Qt SerialBus
    // interface as the system configured it).
    uint32_t Bitrate = 0;
    // Take no part in the bus (no acknowledgements, no sends): SLCAN's "L", a Qt SerialBus
    // interface where its plugin can.
    bool ListenOnly = false;
    // Qt SerialBus: the plugin ("socketcan") and its interface ("can0").
    std::string Plugin;
    std::string Interface;
};

// What the link did with one frame given to send.
enum CanSendResult : int {
    kCanNotSent = 0,       // port closed, or (blocking) the frame was not wholly written
    kCanSent = 1,          // blocking: on the line; queued: in the send queue
    kCanRefusedReply = 3,  // the record's ReplyFlag is 0xFF
    kCanRefusedNull = 4,   // no record given
    // Queued sends only; both are counted in RefusedSends.
    kCanRefusedQueueFull = 5,  // the adapter takes no frames and the send queue is full
    kCanRefusedLinkDown = 6,   // the line hung up or failed three times in a row
};

enum class SendMode {
    Blocking,  // sends write on the calling thread, within their time limit
    Queued,    // sends only queue; the adapter's writer thread writes
};

// The line's health, for the status bar. A snapshot read without a lock.
struct LinkHealth {
    // The line reported a hang-up (POLLHUP, end of file, EIO, ENXIO), or the interface went away:
    // an unplugged adapter or a peer that went away. Cleared when frames flow again or the port is
    // closed.
    bool HungUp = false;
    // Read and write errors since data last flowed (a byte read or a package written).
    uint32_t ErrorsInARow = 0;
    // A queued send was refused because the queue was full, and no frame has reached the line
    // since: the adapter stopped taking frames.
    bool SendStalled = false;
    // The CAN controller is bus-off (adapters that report their bus state).
    bool BusOff = false;
    // Sends refused (queue full, link down, refused by the adapter) and frames dropped from the
    // queue (still queued at Close, or failed on the line) since the counters were cleared.
    uint64_t RefusedSends = 0;
    uint64_t DroppedSends = 0;
    // Error frames by kind since the counters were cleared (adapters that report them).
    uint64_t BusOffErrors = 0;
    uint64_t ErrorPassiveErrors = 0;
    uint64_t ArbitrationErrors = 0;
    uint64_t ControllerErrors = 0;
    // SLCAN: the status flags of the last "F" answer; -1 while the adapter gave none.
    int32_t StatusFlags = -1;

    static constexpr uint32_t kErrorsForDown = 3;
    // While down, queued sends are refused.
    bool Down() const { return HungUp || ErrorsInARow >= kErrorsForDown; }
};

// What the writer thread did with one queued frame: when it was due, when the queue handed it
// over, when the write that put its last byte in the kernel returned, and whether it all went in.
struct LinkRelease {
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint due;
    TimePoint handed;
    TimePoint written;
    uint64_t owner = 0;
    bool whole = false;
    // The bits the frame takes on the bus (CanFrameBits), for the bus load.
    uint32_t bits = 0;
};

// Why the last Open failed, as facts: the window words them in its own language with what to do,
// the command-line tools print OpenFailure()'s English. Cause::System means LastError's errno says
// it all.
struct OpenFailureFacts {
    enum class Cause {
        None,                // the last Open succeeded, or none failed yet
        System,              // the system refused (LastError's errno)
        NoAdapterOfKind,     // this build has no adapter of the kind asked for
        NoInterface,         // no Qt SerialBus interface given
        UnknownPlugin,       // no Qt SerialBus plugin of that name
        InterfaceRefused,    // the plugin could not make or connect the interface (SystemText)
        ConnectTimeout,      // the interface did not connect within WaitMs
        BitrateUnsupported,  // the adapter has no such bit rate (Bitrate)
        BitrateRefused,      // the interface refused to run at Bitrate (SystemText)
        CommandRefused,      // the adapter answered Answer ("BEL") to Command
        CommandUnanswered,   // the adapter did not answer Command within WaitMs
        ListenOnlyNotSet,    // listen-only asked for, and the interface is not in listen-only mode
    };
    Cause cause = Cause::None;
    std::string Command;     // an adapter's command without its line end ("S5")
    std::string Answer;      // what it answered ("BEL")
    uint32_t Bitrate = 0;    // the bit rate concerned, in bit/s
    uint32_t WaitMs = 0;     // how long the open waited
    std::string Interface;   // a CAN interface's name ("can0") or the plugin's ("peakcan")
    std::string SystemText;  // the system's or the plugin's own words, as given
};

class CanLink {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Adapter's thread: count frames in arrival order, each with its time (RxFrame::Stamp).
    using FrameCallback = void (*)(void* user, const RxFrame* frames, size_t count);
    using ReleaseObserver = void (*)(void* user, const LinkRelease& release);
    // "Wait until the write completes" for a blocking send.
    static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;

    CanLink() = default;
    virtual ~CanLink() = default;
    CanLink(const CanLink&) = delete;
    CanLink& operator=(const CanLink&) = delete;

    virtual AdapterKind Kind() const = 0;
    // True when the adapter is open afterwards with these settings; the same settings on an open
    // link change nothing, others reopen. On failure the link is closed and OpenFailure says why.
    virtual bool Open(const AdapterDesc& adapter) = 0;
    // Why the last Open failed, in the adapter's own words (a refused command and its answer, a
    // plugin's error text); empty when errno (LastError) says it all.
    virtual std::string OpenFailure() const = 0;
    // The same, as facts (Cause::None after a successful Open).
    virtual OpenFailureFacts FailureFacts() const = 0;
    // Open and taking no part in the bus (no acknowledgements, no sends): SLCAN opened with "L",
    // a CAN interface whose controller is in listen-only mode. Sends are refused meanwhile.
    virtual bool ListenOnlyInForce() const = 0;
    // Stops the adapter's threads at once and drops what is still queued, counted.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // What the last Open asked for (kept when it failed).
    virtual const AdapterDesc& Adapter() const = 0;
    // The name capture logs and messages give the adapter: the serial device's path, or the CAN
    // interface's name.
    virtual std::string InterfaceName() const = 0;
    // The CAN bit rate the bus runs at while the adapter is open, in bit/s, as far as the adapter
    // tells: the rate asked for, the rate an adapter opens at when none is asked, or the rate the
    // system gave an interface. 0 when it is not known (the package adapter keeps its own).
    virtual uint32_t BusBitrate() const = 0;

    // Only while closed (false while open): how sends reach the line. Blocking at first.
    virtual bool SetSendMode(SendMode mode) = 0;
    virtual SendMode GetSendMode() const = 0;
    // Blocking mode: writes, waiting up to the limit (kNoTimeLimit: until the write completes).
    // Queued mode: queues and returns at once; the limit is not used.
    virtual CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs) = 0;
    // Queued mode: queues the record to reach the line at `due` (monotonic clock), never before,
    // withdrawable by owner (not 0) until then. Blocking mode: as Send with no time limit.
    virtual CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner) = 0;
    // Takes back owner's queued frames due after `after` that the writer has not taken yet;
    // gives how many. They are not counted anywhere: they were never due.
    virtual size_t WithdrawQueued(uint64_t owner, TimePoint after) = 0;
    // Frames waiting in the send queue (queued mode).
    virtual size_t QueuedPackages() const = 0;

    // Register while closed (false while open; the old one stays).
    virtual bool SetFrameCallback(FrameCallback callback, void* user) = 0;
    virtual bool SetReleaseObserver(ReleaseObserver observer, void* user) = 0;

    // Counters since the last clear. RxBytes and TxBytes count what the adapter's medium carried:
    // bytes on the serial line for the serial adapters (framing and ASCII included), and the
    // frames' data bytes for a Qt SerialBus interface.
    virtual void ClearCounters() = 0;
    virtual uint64_t GetRxBytes() const = 0;
    virtual uint64_t GetRxPackages() const = 0;
    virtual uint64_t GetTxPackages() const = 0;
    virtual uint64_t GetTxBytes() const = 0;
    virtual uint64_t GetLostPackages() const = 0;
    virtual uint64_t GetRefusedSends() const = 0;
    virtual uint64_t GetDroppedSends() const = 0;
    virtual LinkHealth Health() const = 0;
    // errno of the last failed call (0 when none).
    virtual int LastError() const = 0;
};
