#include "VirtualCanServer.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QThread>
#include <memory>

namespace {

QThread* serverThread = nullptr;
QObject* serverContext = nullptr;

void StopServerThread() {
    if (serverThread == nullptr) return;
    serverThread->quit();
    serverThread->wait();
}

}  // namespace

void KeepVirtualCanServer(const QString& interface) {
    if (serverThread == nullptr) {
        // Lives until the application ends; never destroyed while it runs.
        serverThread = new QThread;
        serverThread->setObjectName(QStringLiteral("virtualcan server"));
        serverContext = new QObject;
        serverContext->moveToThread(serverThread);
        serverThread->start();
        qAddPostRoutine(StopServerThread);
    }
    QMetaObject::invokeMethod(
        serverContext,
        [interface] {
            // A device that connects starts the server (when its host is this machine); the
            // device itself is not needed.
            std::unique_ptr<QCanBusDevice> device(
                QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), interface));
            if (!device) return;
            device->connectDevice();
            device->disconnectDevice();
        },
        Qt::BlockingQueuedConnection);
}
