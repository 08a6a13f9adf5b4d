// A Qt SerialBus plugin for the tests: the bus events no machine produces on demand (error
// frames, bus-off, a refused bit rate, an interface that goes away, a full kernel transmit
// queue), played by a device that the test commands through the frames it sends.
//
// Commands: a data frame of identifier kCommandId whose first byte says what to do (see
// FakeCanCommands.h). Every other frame is echoed back with its identifier plus one. The
// interface "fake-bitrate" refuses any bit rate as SocketCAN does (an error, yet connected);
// "fake0" takes any and reports 500000 when none was set; "fake-silent" (not listed) starts to
// connect and never gets there, as a network interface whose peer does not answer.

#include <QCanBusDevice>
#include <QCanBusFactory>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <cerrno>

#include "FakeCanCommands.h"

namespace {

class FakeCanDevice : public QCanBusDevice {
public:
    explicit FakeCanDevice(const QString& name) : name_(name) {}

    static QList<QCanBusDeviceInfo> Interfaces() {
        return {createDeviceInfo(QStringLiteral("fakecan"), QStringLiteral("fake0"), QString(),
                                 QStringLiteral("Varnel test interface"), QString(), 0, true, false),
                createDeviceInfo(QStringLiteral("fakecan"), QStringLiteral("fake-bitrate"), QString(),
                                 QStringLiteral("Varnel test interface refusing bit rates"), QString(), 1,
                                 true, false)};
    }

    bool writeFrame(const QCanBusFrame& frame) override {
        if (state() != ConnectedState) {
            setError(QStringLiteral("not connected"), WriteError);
            return false;
        }
        if (kernelQueueFull_ > 0) {
            --kernelQueueFull_;
            setError(qt_error_string(ENOBUFS), WriteError);
            return false;
        }
        if (frame.frameId() == kFakeCommandId && !frame.payload().isEmpty()) {
            Command(frame.payload());
        } else {
            QCanBusFrame echo = frame;
            echo.setFrameId(frame.frameId() + 1);
            Later([this, echo] { enqueueReceivedFrames({echo}); });
        }
        emit framesWritten(1);
        return true;
    }

    QString interpretErrorFrame(const QCanBusFrame&) override { return {}; }
    bool hasBusStatus() const override { return true; }
    CanBusStatus busStatus() override { return status_; }

protected:
    bool open() override {
        if (name_ == QLatin1String("fake-silent")) return true;
        const QVariant rate = configurationParameter(BitRateKey);
        if (name_ == QLatin1String("fake-bitrate") && rate.isValid())
            setError(QStringLiteral("Cannot set bitrate to %1.").arg(rate.toUInt()), ConfigurationError);
        if (!rate.isValid()) QCanBusDevice::setConfigurationParameter(BitRateKey, QVariant(quint32(500000)));
        setState(ConnectedState);
        return true;
    }
    void close() override { setState(UnconnectedState); }

private:
    template <typename F>
    void Later(F f) {
        QTimer::singleShot(0, this, f);
    }

    static QCanBusFrame ErrorFrame(QCanBusFrame::FrameErrors errors, quint8 controllerState = 0) {
        QCanBusFrame frame(QCanBusFrame::ErrorFrame);
        frame.setError(errors);
        QByteArray payload(8, '\0');
        payload[1] = static_cast<char>(controllerState);
        frame.setPayload(payload);
        return frame;
    }

    void Command(const QByteArray& payload) {
        switch (static_cast<uint8_t>(payload[0])) {
            case kFakeErrorFrames:
                Later([this] {
                    enqueueReceivedFrames({ErrorFrame(QCanBusFrame::LostArbitrationError),
                                           ErrorFrame(QCanBusFrame::ControllerError, 0x20),
                                           ErrorFrame(QCanBusFrame::ControllerError, 0x01),
                                           ErrorFrame(QCanBusFrame::ProtocolViolationError)});
                });
                break;
            case kFakeBusOff:
                status_ = CanBusStatus::BusOff;
                Later([this] { enqueueReceivedFrames({ErrorFrame(QCanBusFrame::BusOffError)}); });
                break;
            case kFakeRestart:
                status_ = CanBusStatus::Good;
                Later([this] { enqueueReceivedFrames({ErrorFrame(QCanBusFrame::ControllerRestartError)}); });
                break;
            case kFakeStatusBusOff:
                status_ = CanBusStatus::BusOff;
                break;
            case kFakeStatusGood:
                status_ = CanBusStatus::Good;
                break;
            case kFakeUnplug:
                Later([this] {
                    setError(QStringLiteral("The device went away."), ConnectionError);
                    setState(UnconnectedState);
                });
                break;
            case kFakeKernelQueueFull:
                kernelQueueFull_ = payload.size() > 1 ? static_cast<uint8_t>(payload[1]) : 1;
                break;
            default:
                break;
        }
    }

    const QString name_;
    CanBusStatus status_ = CanBusStatus::Good;
    int kernelQueueFull_ = 0;
};

}  // namespace

class FakeCanPlugin : public QObject, public QCanBusFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QCanBusFactory" FILE "FakeCanPlugin.json")
    Q_INTERFACES(QCanBusFactory)

public:
    QList<QCanBusDeviceInfo> availableDevices(QString* errorMessage) const override {
        if (errorMessage != nullptr) errorMessage->clear();
        return FakeCanDevice::Interfaces();
    }

    QCanBusDevice* createDevice(const QString& interfaceName, QString* errorMessage) const override {
        if (interfaceName != QLatin1String("fake0") && interfaceName != QLatin1String("fake-bitrate") &&
            interfaceName != QLatin1String("fake-silent")) {
            if (errorMessage != nullptr)
                *errorMessage = QStringLiteral("No such fake interface: %1").arg(interfaceName);
            return nullptr;
        }
        return new FakeCanDevice(interfaceName);
    }
};

#include "FakeCanPlugin.moc"
