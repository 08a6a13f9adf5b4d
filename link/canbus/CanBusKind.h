#pragma once
// The adapter kinds of a program built with Qt: the link's list, with the Qt SerialBus kind made
// here (its link, the listing of its interfaces, varnel-cli's check of a plugin's name and its
// waited send). The window and varnel-cli built with Qt read this list; the caller keeps a
// QCoreApplication for as long as a link made here lives: the device's thread and the plugins
// need one.
//
// Threads: built on first use and never changed afterwards: any thread. The links as CanLink
// says.

#include "AdapterKinds.h"

const AdapterKindList& QtAdapterKinds();
