#pragma once
// Qt's virtualcan plugin carries its bus over a TCP server that it starts once per process, on
// the thread of the first device that connects, and that serves only while that thread runs. A
// link's device thread ends when the link closes, so the server is started here instead, on a
// thread that lasts as long as the application: reopening a link, and other programs on the same
// bus, keep working.
//
// Threads: the link's controlling thread calls KeepVirtualCanServer; it makes the server thread
// once, which the application's destruction stops.

#include <QString>

// Starts the bus server for a virtualcan interface ("can0", "tcp://127.0.0.1:35468/can0") on
// the server thread, unless this process has one already (Qt keeps one per process).
void KeepVirtualCanServer(const QString& interface);
