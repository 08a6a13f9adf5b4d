#pragma once
// Shared pieces of the transmit tests: a sender that records each frame, a send box over plain
// fields, rows built from short descriptions, data-group pages written straight into data.mdb,
// and a controllable steady clock.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "CanSender.h"
#include "ConfigStore.h"
#include "RowFrame.h"
#include "TxGridModel.h"

class ConfigDatabase;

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
    void UntickAutoSend() override { autoSend = false; }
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

// A data-group page as the transmit page editor would have stored it: its name, its message
// identifier and its fields (name, type, byte list) in order.
struct TxFieldDef {
    QString name, type, list;
};
struct TxPageDef {
    QString name, msgId;
    std::vector<TxFieldDef> fields;
};
// Writes the pages into VLTxPage and VLTxDataGroup with plain SQL, in order, and gives their new
// IDs. A statement that fails throws std::runtime_error with the driver's words.
std::vector<int64_t> WriteTxPages(ConfigDatabase& db, const std::vector<TxPageDef>& pages);

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    void Advance(std::chrono::microseconds d) { now += d; }
    std::function<std::chrono::steady_clock::time_point()> Fn() {
        return [this] { return now; };
    }
};
