#include "VirtualCanServer.h"

#include <QCanBusDevice>
#include <QCoreApplication>
#include <QThread>

namespace {

QThread* serverThread = nullptr;
QObject* serverContext = nullptr;

void StopServerThread() {
    if (serverThread == nullptr) return;
    serverThread->quit();
    serverThread->wait();
}

// The thread's object, the thread made and started on the first call.
QObject* ServerContext() {
    // Links of several threads may connect at once.
    static QObject* const context = [] {
        // Lives until the application ends; never destroyed while it runs.
        serverThread = new QThread;
        serverThread->setObjectName(QStringLiteral("virtualcan server"));
        serverContext = new QObject;
        serverContext->moveToThread(serverThread);
        serverThread->start();
        qAddPostRoutine(StopServerThread);
        return serverContext;
    }();
    return context;
}

}  // namespace

bool ConnectVirtualCanDevice(QCanBusDevice& device) {
    QObject* const context = ServerContext();
    QThread* const caller = QThread::currentThread();
    // At the application's end the server thread no longer runs: nothing could wait for it.
    if (caller == serverThread || !serverThread->isRunning()) return device.connectDevice();
    bool connected = false;
    device.moveToThread(serverThread);
    QMetaObject::invokeMethod(
        context,
        [&device, &connected, caller] {
            connected = device.connectDevice();
            // The socket the device made goes with it; its connection completes on the caller's
            // thread.
            device.moveToThread(caller);
        },
        Qt::BlockingQueuedConnection);
    return connected;
}
