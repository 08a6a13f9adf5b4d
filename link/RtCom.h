#pragma once
// The serial port: exclusive open of a device at any baud rate (8N1, raw), a reader thread that
// feeds received bytes through the package parser, framed sends with a time limit, and five
// traffic counters.
//
// Threads: Open, Close, Write, SendPackage, ClearCounters, the setters and the getters run on
// one controlling thread (the user-interface thread). The reader thread runs OnBytes, the
// parser and OnPackage (and so the callbacks). Counters are relaxed atomics: a reader accepts
// a value that is a moment old. Close must never be called from the reader thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameCodec.h"

class RT_COM {
public:
    using PackageCallback = void (*)(void* user, const uint8_t* payload, uint32_t length);
    using BytesCallback = void (*)(void* user, const uint8_t* data, uint32_t length);

    // "Wait until the write completes": bounded as the driver's write timeouts bounded it,
    // 1000 ms per byte plus 50,000 ms.
    static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;
    // SendPackage refuses larger payloads instead of writing past its buffer.
    static constexpr uint32_t kMaxSendPayload = 4094;

    RT_COM(int32_t maxPayload, bool framingEnabled);
    virtual ~RT_COM();
    RT_COM(const RT_COM&) = delete;
    RT_COM& operator=(const RT_COM&) = delete;

    // The system's serial port names (ttyUSB0, ttyACM0, ttyS0 ...), in natural order.
    static std::vector<std::string> EnumComPorts();
    // The device path for a stored or typed port: a bare decimal n >= 1 is the n-th legacy port
    // (/dev/ttyS(n-1)); n <= 0 means no port (empty result); a bare name is /dev/name; a path is
    // used as it is.
    static std::string ResolvePortPath(const std::string& port);

    // port as stored or typed (see ResolvePortPath). True when the port is open afterwards with
    // these settings; the same port and baud rate on an open link change nothing; others reopen.
    bool Open(const std::string& port, int32_t baudRate);
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }

    // Bytes written; 0 on failure. A write that puts only part of the bytes on the line within
    // the limit gives what was written (SendPackage treats that as a failure).
    uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t timeLimitMs);
    // Bytes written for the framed package; 0 when refused, closed, or not wholly written.
    uint32_t SendPackage(const uint8_t* payload, uint32_t length, uint32_t timeLimitMs);

    // Register before Open. While the port is open the reader thread calls the registered pair,
    // so a change is refused then (false) and the old pair stays; once closed, a call replaces it.
    bool SetPackageCallback(PackageCallback callback, void* user);
    bool SetBytesCallback(BytesCallback callback, void* user);

    void ClearCounters();
    uint64_t GetRxBytes() const { return rxBytes_.load(std::memory_order_relaxed); }
    uint64_t GetRxPackages() const { return rxPackages_.load(std::memory_order_relaxed); }
    uint64_t GetTxPackages() const { return txPackages_.load(std::memory_order_relaxed); }
    uint64_t GetTxBytes() const { return txBytes_.load(std::memory_order_relaxed); }
    uint64_t GetLostPackages() const { return lostPackages_.load(std::memory_order_relaxed); }

    // errno of the last failed call (0 when none). A read error seen here comes after every
    // package that the reader thread handed over before it.
    int LastError() const { return lastError_.load(std::memory_order_acquire); }
    // The port and baud rate last asked for (kept even when the open failed).
    const std::string& PortName() const { return portName_; }
    int32_t BaudRate() const { return baudRate_; }

protected:
    // Reader thread. Default versions call the registered callback, then count.
    virtual void OnPackage(const uint8_t* payload, uint32_t length);
    virtual void OnBytes(const uint8_t* data, uint32_t length);

    std::atomic<uint64_t> rxBytes_{0};
    std::atomic<uint64_t> rxPackages_{0};
    std::atomic<uint64_t> txPackages_{0};
    std::atomic<uint64_t> txBytes_{0};
    std::atomic<uint64_t> lostPackages_{0};

private:
    void ReaderLoop();

    void* packageUser_ = nullptr;
    void* bytesUser_ = nullptr;
    PackageCallback packageCallback_ = nullptr;
    BytesCallback bytesCallback_ = nullptr;

    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread reader_;
    std::atomic<bool> stopRequest_{false};
    std::atomic<bool> open_{false};
    std::atomic<int> lastError_{0};
    // The terminal's exclusive mode was set on fd_ (real devices only) and is cleared on Close.
    bool exclusive_ = false;
    std::string portName_;
    int32_t baudRate_ = 0;
    bool framingEnabled_;
    int32_t bufferSize_;
    std::vector<uint8_t> txBuffer_;
    PackageParser parser_;
};
