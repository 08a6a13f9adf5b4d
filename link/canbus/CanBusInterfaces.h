#pragma once
// The Qt SerialBus interfaces this machine can offer, and the text form that names one:
// "PLUGIN:INTERFACE" (socketcan:can0, virtualcan:tcp://127.0.0.1:35468/can0). No Qt in this
// header, so the port dialog and the command-line tools use it as they use the link.
//
// Threads: any thread that may use Qt SerialBus (the user-interface thread, a tool's main
// thread); Qt loads the plugins on the first call. While a listing runs, the plugins' messages
// are silenced through Qt's category filter, which is the whole process's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CanBusInterface {
    std::string Plugin;     // "socketcan", "virtualcan", "peakcan" ...
    std::string Interface;  // "can0", "vcan0", "tcp://127.0.0.1:35468/can0" ...
    std::string Description;

    // "PLUGIN:INTERFACE".
    std::string Text() const { return Plugin + ":" + Interface; }
};

// Every interface of every Qt SerialBus plugin that lists any, plugin by plugin in Qt's order.
// A plugin whose vendor library is missing lists nothing and so does not appear, silently.
std::vector<CanBusInterface> ListCanBusInterfaces();

// "PLUGIN:INTERFACE" split at the first colon, so an interface may hold colons itself (a URL).
// No value when either part is empty or there is no colon.
std::optional<CanBusInterface> ParseCanBusInterface(std::string_view text);
