#pragma once
// The serial port specialised for the adapter's 16-byte CanMessage packages: the package
// adapter behind the CanLink interface. On the wire nothing differs from the serial port's
// framed packages; RxBytes and TxBytes count the serial line's bytes, framing included.
//
// Threads: as RT_COM and CanLink. The frame callback runs on the reader thread, once per frame.

#include "CanMessage.h"
#include "SerialCanLink.h"

class RT_CAN : public SerialCanLink {
public:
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

protected:
    // Keeps 16-byte packages that are not adapter replies; a reply is dropped after a 1 ms
    // pause and not counted. A kept package goes to the frame callback with its time, then to
    // the serial port's own package callback and counter.
    void OnPackage(const uint8_t* payload, uint32_t length, int64_t micros) override;
};
