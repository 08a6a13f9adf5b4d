#pragma once
// "保存接收记录…" and "打开接收记录…": the file dialogs, the progress dialog with its cancel
// button, and the pump that moves records between the trace and the writer (save) or from the
// reader to the receive side (open) a slice at a time, so the window answers throughout. The pump
// runs only when there is work: the open's reader wakes it when a batch is ready, and while the
// writer's queue or the trace's scratch file is behind it looks again after a few milliseconds.
//
// While a log is opened, live frames wait in the received-frame queue (the host's loading switch)
// and are shown after the log's frames, in their own order.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CanMessage.h"

class CaptureLoad;
class DisplayFilter;
class CaptureSave;
class Prompter;
class QProgressDialog;
class QWidget;
class TraceStore;

class CaptureCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        const TraceStore& trace;
        Prompter& prompter;
        // Parent of the progress dialog.
        QWidget* window;
        // The interface column of frames received from the port.
        std::function<std::string()> iface;
        // On while a log is opened: the receive tick leaves the queue alone.
        std::function<void(bool)> setLoading;
        // Takes a batch of the log's frames as received frames (the batch may be emptied).
        std::function<void(std::vector<RxFrame>&)> deliver;
        // True while the receive side cannot take more at once (the trace's disk lags behind).
        std::function<bool()> backlogged;
        // The display filter while it hides lines (nullptr otherwise), and the lines it shows.
        std::function<std::pair<std::shared_ptr<const DisplayFilter>, uint64_t>()> shown;
    };

    explicit CaptureCommands(Host host, QObject* parent = nullptr);
    ~CaptureCommands() override;

    void SaveRxLogClick();
    void OpenRxLogClick();
    // A save or an open is running.
    bool Busy() const { return save_ != nullptr || load_ != nullptr; }
    QProgressDialog* Progress() const { return progress_; }

    static const QString kSaveTitle;
    static const QString kOpenTitle;
    static const QString kSaveFilter;
    static const QString kOpenFilter;
    // Asked when a display filter hides lines: 是 saves the lines shown, 否 every line.
    static const QString kShownOnlyQuestion;
    // Time the pump works in one turn of the event loop.
    static constexpr int kSliceMs = 20;
    // How long the pump lets a writer or the trace's scratch file catch up before it looks again.
    static constexpr int kCatchUpMs = 5;

signals:
    // An open has ended (completed, cancelled or failed): the frames it brought.
    void LogOpened(quint64 frames);

private:
    // What the pump does after a turn.
    enum class Next { Now, CatchUp, Wake };
    void Pump();
    Next PumpSave();
    Next PumpLoad();
    void FinishSave();
    void FinishLoad();
    void ShowProgress(const QString& title, const QString& label);
    void EndProgress();

    Host host_;
    QTimer pump_;
    QProgressDialog* progress_ = nullptr;
    std::unique_ptr<CaptureSave> save_;
    std::unique_ptr<CaptureLoad> load_;
    std::vector<RxFrame> batch_;
    quint64 opened_ = 0;  // frames the running open has delivered
    bool pumping_ = false;
    bool wokenWhilePumping_ = false;
};
