#pragma once
// The named operations on the workspace's tables, one header per table family. Window code calls
// these; the statements live in the matching source files, in one place per table. Every
// operation throws DatabaseError; a multi-statement operation runs in one transaction and leaves
// the file as it was when it fails.

#include "DbcStore.h"
#include "RxStore.h"
#include "SeriesStore.h"
#include "SettingsStore.h"
#include "TxStore.h"
