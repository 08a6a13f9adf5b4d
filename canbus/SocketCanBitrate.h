#pragma once
// The bit rate the system configured on a SocketCAN interface ("ip link set can0 type can
// bitrate N"), read from the kernel over rtnetlink, as "ip -details link show" reads it. Qt's
// SocketCAN plugin reports no rate for an interface it did not configure itself.
//
// Threads: any; one short netlink exchange.

#include <cstdint>
#include <string>

// 0 when the interface does not exist, is not a CAN controller with bit timing (vcan has none),
// or the kernel does not answer.
uint32_t ReadSocketCanBitrate(const std::string& interface);
