#pragma once
// The adapters this build of the window can open, by kind: the link the window keeps makes its
// adapter here when the user chooses a kind.
//
// Threads: user-interface thread.

#include <memory>

#include "CanLink.h"

// nullptr for a kind this build has no adapter for.
std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind);
