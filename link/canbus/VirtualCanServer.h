#pragma once
// Qt's virtualcan plugin carries its bus over a TCP server that a device starts as it connects,
// once per process. The server object belongs to the thread that first connected a device, and
// it must be started on that thread: Qt 6.4 makes the listening socket a child of the server
// object on whichever thread connects, and when another process already serves the port, every
// connect from another thread tries again ("Cannot create children for a parent that is in a
// different thread"). A link's device thread ends when the link closes, so every virtualcan
// device of this process connects on one thread that lasts as long as the application: reopening
// a link, and other programs on the same bus, keep working.
//
// Threads: any thread with an event loop's objects (a link's device thread, the main thread);
// the server thread is made once and stopped by the application's destruction.

class QCanBusDevice;

// Connects a virtualcan device (QCanBusDevice::connectDevice) on the server thread and hands it
// back to the calling thread, which owns it and runs its events. The device has no parent.
// Gives connectDevice's answer; the connection itself completes later, as for any device.
bool ConnectVirtualCanDevice(QCanBusDevice& device);
