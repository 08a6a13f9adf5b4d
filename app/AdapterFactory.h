#pragma once
// The adapters this build of the window can open, read from the adapter kinds' list: the link the
// window keeps makes its adapter here when the user chooses a kind, the port settings list the
// kinds and the interfaces the system offers from here, and the status bar words each kind's
// open and failures from here.
//
// Threads: user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "AdapterKinds.h"
#include "CanLink.h"

// Every kind the window offers, each made.
const AdapterKindList& WindowAdapterKinds();

// nullptr for a kind this build has no adapter for.
std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind);

// One interface the system offers for a kind opened by its interface.
struct CanInterfaceEntry {
    QString Name;         // "PLUGIN:INTERFACE", as stored and typed: "socketcan:can0"
    QString Description;  // the plugin's words for it; may be empty
};
// The interfaces the system offers now, kind by kind in the list's order, each in its lister's.
std::vector<CanInterfaceEntry> ListCanInterfaces();
