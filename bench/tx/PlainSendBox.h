#pragma once
// A send box over plain fields for the transmit benchmarks; its send button is always enabled.

#include <QString>

#include "RowFrame.h"

class PlainSendBox : public SendBox {
public:
    bool AutoSendChecked() const override { return autoSend; }
    QString IntervalText() const override { return interval; }
    bool SendButtonEnabled() const override { return true; }
    void SetSendEnabled(bool) override {}
    void UntickAutoSend() override { autoSend = false; }
    bool autoSend = false;
    QString interval = QStringLiteral("1000");
};
