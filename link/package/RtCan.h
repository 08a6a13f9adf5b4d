#pragma once
// The adapter's 16-byte CanMessage packages on a serial port: the package adapter behind the
// CanLink interface. The serial port (RT_COM) carries the bytes; the package framing is this
// class's own: the reader thread's bytes go through the package parser (FrameCodec), and every
// send is framed here before it reaches the line or the send queue. RxBytes and TxBytes count
// the serial line's bytes, framing included.
//
// Threads: as RT_COM and CanLink. SendPackage, QueuePackage and QueuePackageAt run on the
// controlling thread. The reader thread runs the parser, OnPackage and so the frame callback
// (once per frame) and the package callback.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CanMessage.h"
#include "FrameCodec.h"
#include "SerialCanLink.h"

class RT_CAN : public SerialCanLink {
public:
    // micros: the wall-clock time at which the package's last byte was read, as RT_COM gives the
    // time of a read.
    using PackageCallback = void (*)(void* user, const uint8_t* payload, uint32_t length, int64_t micros);

    // The package buffers hold the adapter's largest payload, 4096 bytes, with its checksum, every
    // byte stuffed.
    static constexpr size_t kPackageBufferBytes = 2 * 4096 + 2;
    // SendPackage refuses larger payloads instead of writing past its buffer.
    static constexpr uint32_t kMaxSendPayload = 4094;

    RT_CAN();
    ~RT_CAN() override;

    // ---- CanLink ----
    AdapterKind Kind() const override { return AdapterKind::Package; }
    // Opens adapter.Port at adapter.BaudRate; the CAN bit rate is the adapter's own.
    bool Open(const AdapterDesc& adapter) override;
    using RT_COM::Open;
    std::string OpenFailure() const override { return {}; }
    uint32_t BusBitrate() const override { return 0; }
    void Close() override { RT_COM::Close(); }
    // Controlling thread. Blocking mode: writes, waiting up to the limit (RT_COM::kNoTimeLimit:
    // until the write completes). Queued mode: queues and returns at once; the limit is not used.
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs) override;
    // Controlling thread. Queued mode: queues the record to reach the line at `due` (monotonic
    // clock), never before, withdrawable by owner (not 0) until then (WithdrawQueued). Blocking
    // mode: writes at once, as Send with no time limit.
    CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner) override;

    // ---- Packages ----
    // Blocking mode: bytes written for the framed package; 0 when refused, closed, or not wholly
    // written. Queued mode: the framed package's size when it was queued (the limit is not
    // used), 0 otherwise (QueuePackage tells why).
    uint32_t SendPackage(const uint8_t* payload, uint32_t length, uint32_t timeLimitMs);
    // Queued mode: frames the payload and queues it; never waits for the line. Blocking mode:
    // Invalid, nothing sent.
    // bits: the bits the package's frame takes on the bus, handed to the release observer.
    QueueResult QueuePackage(const uint8_t* payload, uint32_t length, uint32_t bits = 0);
    // Queued mode: the same, but the writer thread holds the package until `due` (monotonic
    // clock) and owner (not 0) may withdraw it until then. Packages due at the same moment go out
    // in the order they were queued.
    QueueResult QueuePackageAt(const uint8_t* payload, uint32_t length, TimePoint due, uint64_t owner,
                               uint32_t bits = 0);
    // Register before Open; the same rule as RT_COM's bytes callback: refused (false) while open.
    bool SetPackageCallback(PackageCallback callback, void* user);

protected:
    // Reader thread: the bytes of one read through the package parser; each package whose
    // checksum is right goes to OnPackage with the time of that read.
    void OnReadBytes(const uint8_t* data, uint32_t length, int64_t micros) override;
    // Reader thread. Keeps 16-byte packages that are not adapter replies; a reply is dropped
    // after a 1 ms pause and not counted. A kept package goes to the frame callback with its
    // time, then to PackageReceived.
    virtual void OnPackage(const uint8_t* payload, uint32_t length, int64_t micros);
    // Reader thread: calls the package callback, then counts the package in RxPackages.
    void PackageReceived(const uint8_t* payload, uint32_t length, int64_t micros);

private:
    // Controlling thread: QueuePackage(At), also giving the framed size. Without a due moment the
    // package is due at once.
    QueueResult Enqueue(const uint8_t* payload, uint32_t length, size_t& size, const TimePoint* due = nullptr,
                        uint64_t owner = 0, uint32_t bits = 0);

    PackageCallback packageCallback_ = nullptr;
    void* packageUser_ = nullptr;
    // Controlling thread: the package being sent or queued. The writer thread has its own.
    std::vector<uint8_t> txBuffer_;
    // Reader thread only.
    PackageParser parser_;
};
