#pragma once
// varnel-cli's Qt SerialBus interfaces (--adapter PLUGIN:INTERFACE, and their lines in `ports`):
// only in builds with Qt, so the Qt-free tools library and the ThreadSanitizer build never see
// Qt. The caller keeps a QCoreApplication for as long as a link made here lives: the device's
// thread and the plugins need one.
//
// Threads: the tool's main thread; the link's own threads as CanLink says.

#include <memory>
#include <string>
#include <vector>

#include "CliAdapter.h"

// "PLUGIN:INTERFACE" of every interface a Qt SerialBus plugin offers, in Qt's order.
std::vector<std::string> CanBusInterfaceNames();

// The link for desc (Kind CanBus), not yet open; nullptr with a message naming the plugin when
// Qt SerialBus has no plugin of that name.
std::unique_ptr<CliLink> MakeCanBusCliLink(const AdapterDesc& desc, std::string& error);
