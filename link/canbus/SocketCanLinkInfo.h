#pragma once
// What the kernel tells of a network interface over rtnetlink, as "ip -details link show" reads
// it, with no privilege: whether it is up and running, and for a CAN controller its bit rate
// ("ip link set can0 type can bitrate N") and its control mode (listen-only). Qt's SocketCAN
// plugin reports no rate for an interface it did not configure itself, and no control mode and
// no link state at all.
//
// Threads: any; one short netlink exchange.

#include <cstdint>
#include <string>

struct SocketCanLinkInfo {
    // The kernel knows an interface of that name; everything below is false or 0 otherwise.
    bool Exists = false;
    bool Up = false;       // IFF_UP: the administrator brought it up
    bool Running = false;  // IFF_RUNNING: its link works (a CAN controller not stopped)
    // A CAN controller reports its control mode (a vcan interface has none: it has no
    // controller, and a virtual bus has no acknowledgements to withhold).
    bool HasControlMode = false;
    bool ListenOnly = false;
    // The configured bit rate in bit/s; 0 for an interface without bit timing (vcan).
    uint32_t Bitrate = 0;

    // Up and running: frames can flow.
    bool Working() const { return Up && Running; }
};

// All false when the interface does not exist or the kernel does not answer.
SocketCanLinkInfo ReadSocketCanLinkInfo(const std::string& interface);

// A reader of an interface's state in place of the kernel's (CanBusLink::SetInterfaceReader).
using SocketCanLinkReader = SocketCanLinkInfo (*)(void* user, const std::string& interface);
