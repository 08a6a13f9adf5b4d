#pragma once
// Shared pieces of the transmit tests: a sender that records each frame, a send box over plain
// fields, rows built from short descriptions, and a controllable steady clock.

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "CanSender.h"
#include "ConfigStore.h"
#include "RowFrame.h"
#include "TxGridModel.h"

class RecordingSender : public CanSender {
public:
    int SendMessage(const CanMessage& message) override {
        frames.push_back(message);
        if (onSend) onSend(message);
        return 1;
    }
    bool WaitsForLine() const override { return waitsForLine; }
    std::vector<CanMessage> frames;
    bool waitsForLine = false;  // a blocking link
    std::function<void(const CanMessage&)> onSend;
};

class FakeSendBox : public SendBox {
public:
    bool AutoSendChecked() const override { return autoSend; }
    QString IntervalText() const override { return interval; }
    bool SendButtonEnabled() const override { return enabled; }
    void SetSendEnabled(bool e) override { enabled = e; }
    void FocusCell(int row, int column) override { focused.push_back({row, column}); }

    bool autoSend = false;
    QString interval = QStringLiteral("1000");
    bool enabled = false;
    std::vector<std::pair<int, int>> focused;
};

// One basic row: check cell, identifier, delay; the rest at simple values.
struct RowSpec {
    QString checked;
    QString id;
    QString delay;
};
StoredTxRecord StoredRow(const RowSpec& r);
void LoadRows(TxGridModel& grid, const std::vector<RowSpec>& rows);

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    void Advance(std::chrono::microseconds d) { now += d; }
    std::function<std::chrono::steady_clock::time_point()> Fn() {
        return [this] { return now; };
    }
};
