#pragma once
// The adapters this build of the window can open, by kind: the link the window keeps makes its
// adapter here when the user chooses a kind, and the port settings list the CAN interfaces the
// system offers from here.
//
// Threads: user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "CanLink.h"

// nullptr for a kind this build has no adapter for.
std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind);

// One Qt SerialBus interface the system offers.
struct CanInterfaceEntry {
    QString Name;         // "PLUGIN:INTERFACE", as stored and typed: "socketcan:can0"
    QString Description;  // the plugin's words for it; may be empty
};
// The interfaces the system offers now, in the plugins' order; empty for a build without them.
std::vector<CanInterfaceEntry> ListCanInterfaces();
