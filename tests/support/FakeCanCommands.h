#pragma once
// What a test asks of the fake Qt SerialBus plugin's device: a data frame of identifier
// kFakeCommandId whose first byte is one of these.

#include <cstdint>

constexpr uint32_t kFakeCommandId = 0x7E0;

enum FakeCanCommand : uint8_t {
    kFakeErrorFrames = 1,      // an arbitration, an error-passive, a controller and a protocol error frame
    kFakeBusOff = 2,           // a bus-off error frame; the bus status turns bus-off
    kFakeRestart = 3,          // a controller-restarted error frame; the bus status turns good
    kFakeStatusBusOff = 4,     // the bus status alone turns bus-off
    kFakeStatusGood = 5,       // the bus status alone turns good
    kFakeUnplug = 6,           // a connection error, and the device disconnects
    kFakeKernelQueueFull = 7,  // the next byte-1 writes fail with "No buffer space available"
};
