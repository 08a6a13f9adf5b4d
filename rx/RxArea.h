#pragma once
// The receive area inside the main window's "接收区域" box: the page control cxPageControl2
// whose first tab "文本显示" holds the header bar and the text display of received frames.
// Its tick drains the received-frame queue.
//
// Threads: user-interface thread only (the queue is shared with the reader thread through
// RxHandOver's lock).

#include <QWidget>
#include <cstdint>
#include <memory>

struct RxHandOver;
class Prompter;

class RxArea : public QWidget {
    Q_OBJECT
public:
    RxArea(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& prompter, QWidget* parent = nullptr);
    ~RxArea() override;

    // One tick of RxPackageTimer (1 ms): take every queued record, store its line, reset
    // PendingRemoteCount on a data frame, hand data frames to FeedChartPages.
    void RxPackageTimerTimer();

    // "显示文本数据": only the lines of later ticks are affected.
    void SetTextDisplayOn(bool on);
    bool TextDisplayOn() const;
    // "清空文本".
    void ClearText();

    // Lines held by the display (all of them, in memory and in the scratch file).
    uint64_t LineCount() const;
    // Lines dropped because the scratch file could not take them (shown in the status bar).
    uint64_t DroppedLines() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
