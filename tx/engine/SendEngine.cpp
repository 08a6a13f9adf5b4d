#include "SendEngine.h"

#include <QScopedValueRollback>
#include <QTimer>

#include "CanSender.h"
#include "CellToInt.h"
#include "Prompter.h"
#include "TxGridModel.h"

SendEngine::SendEngine(CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter, QObject* parent)
    : QObject(parent),
      sender_(sender),
      pendingRemoteCount_(pendingRemoteCount),
      prompter_(prompter),
      clock_([] { return std::chrono::steady_clock::now(); }) {}

SendEngine::~SendEngine() = default;

SendControl& SendEngine::RegisterBasicSendControl(std::unique_ptr<SendControl> basic) {
    for (const auto& old : SendControls) {
        if (old) Unwatch(*old);
    }
    SendControls.clear();
    return AddSendControl(std::move(basic));
}

SendControl& SendEngine::AddSendControl(std::unique_ptr<SendControl> control) {
    SendControls.push_back(std::move(control));
    SendControl& sc = *SendControls.back();
    Watch(sc);
    return sc;
}

void SendEngine::RemoveSendControl(const SendControl& control) {
    const int index = IndexOf(control);
    if (index < 0) return;
    SendControl& sc = *SendControls[size_t(index)];
    // Nothing of a removed page goes out after it: its frames not yet due come back.
    TakeBackAhead(sc);
    Unwatch(control);
    if (control.Timer) control.Timer->stop();
    SendControls[size_t(index)].reset();
}

int SendEngine::IndexOf(const SendControl& control) const {
    for (size_t i = 0; i < SendControls.size(); ++i) {
        if (SendControls[i].get() == &control) return int(i);
    }
    return -1;
}

void SendEngine::Unwatch(const SendControl& sc) {
    if (sc.Timer) QObject::disconnect(sc.Timer, nullptr, this, nullptr);
    if (sc.Grid) QObject::disconnect(sc.Grid, nullptr, this, nullptr);
}

template <class Call>
auto SendEngine::Forgiving(SendControl& sc, Call&& call) {
    const auto before = clock_();
    struct Account {
        SendControl& sc;
        std::chrono::steady_clock::time_point before;
        const Clock& clock;
        ~Account() {
            const auto spent = clock() - before;
            if (spent >= std::chrono::milliseconds(1)) sc.Forgiven += spent;
        }
    } account{sc, before, clock_};
    return call();
}

void SendEngine::Watch(SendControl& sc) {
    SendControl* p = &sc;
    if (sc.Timer) sc.Timer->setTimerType(Qt::PreciseTimer);
    if (sc.Grid) {
        connect(sc.Grid, &QAbstractItemModel::rowsInserted, this,
                [this, p](const QModelIndex&, int first, int last) { RowsInserted(*p, first, last); });
        connect(sc.Grid, &QAbstractItemModel::rowsRemoved, this,
                [this, p](const QModelIndex&, int first, int last) { RowsRemoved(*p, first, last); });
        connect(sc.Grid, &QAbstractItemModel::modelReset, this, [this, p] { GridReloaded(*p); });
        // Rows change under a pass at the moment they do: the frames prepared ahead of it come
        // back first, while the rows they were made from are still there.
        connect(sc.Grid, &QAbstractItemModel::rowsAboutToBeInserted, this, [this, p] { TakeBackAhead(*p); });
        connect(sc.Grid, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this, p] { TakeBackAhead(*p); });
        connect(sc.Grid, &QAbstractItemModel::modelAboutToBeReset, this, [this, p] { TakeBackAhead(*p); });
    }
}

void SendEngine::StartTimer(SendControl& sc) {
    sc.LastTick = clock_();
    if (sc.Timer) sc.Timer->start(1);
}

void SendEngine::cxButtonSendDefaultClick(SendControl& sc) {
    TakeBackAhead(sc);
    sc.IdMessageShown = false;
    sc.EncodingReported = false;
    ResetTimerElspe(sc);
    StartTimer(sc);
}

void SendEngine::cxCheckBoxAutoSendDefaultClick(SendControl& sc) {
    // Unticked: stops at once, with nothing sent that was not yet due.
    TakeBackAhead(sc);
    ResetTimerElspe(sc);
    sc.IntervalLeft = sc.Box ? CellToCount(sc.Box->IntervalText()) : 0;
    if (sc.Box && sc.Box->AutoSendChecked()) {
        sc.IdMessageShown = false;
        sc.EncodingReported = false;
        StartTimer(sc);
    } else if (sc.Timer) {
        sc.Timer->stop();
    }
    sc.RecordIndex = 0;
}

void SendEngine::AutoSendTimerDefaultTimer(SendControl& sc) {
    using namespace std::chrono;
    // A tick of this page is still running under a message box: it alone goes on.
    if (sc.InTick) return;
    const steady_clock::time_point now = clock_();
    ForgetPast(sc, now);
    // Only ticks whose moment has come run, unless the link holds their frames until then: a
    // frame never leaves before its time.
    const bool ahead = sender_.ReleasesOnTime();
    const steady_clock::time_point horizon = ahead ? now + kLookAhead : now;
    const int64_t owed = duration_cast<milliseconds>(now - sc.LastTick).count();
    const int64_t limit = owed > kMaxCatchUpTicks ? kMaxCatchUpTicks : owed + kLookAhead.count() + 1;
    for (int64_t i = 0; i < limit; ++i) {
        const steady_clock::time_point due = sc.LastTick + milliseconds(1);
        if (due > horizon) return;
        if (sc.Timer && !sc.Timer->isActive()) return;
        sc.TickAhead = due > now;
        if (sc.TickAhead) {
            AheadTick start{due, sc.LastTick, sc.RecordIndex, sc.IntervalLeft, sc.IntervalWaiting, {}};
            if (sc.Grid) {
                start.delayLeft.reserve(size_t(sc.Grid->RowCount()));
                for (int r = 0; r < sc.Grid->RowCount(); ++r)
                    start.delayLeft.push_back(sc.Grid->DelayLeft(r));
            }
            sc.AheadTicks.push_back(std::move(start));
        }
        if (ahead) sc.TickDue = due;
        sc.Forgiven = {};
        const TickResult r = OnTimerSendMessage(sc);
        sc.TickDue.reset();
        if (sc.CourseTakenBack) {
            // The tick the page went back to is due again, later by the time the box was up.
            sc.CourseTakenBack = false;
            sc.LastTick += sc.Forgiven;
            return;
        }
        // The next tick is due one period after this one was due, not after it ran; time spent
        // inside a box or a blocked write moves the schedule on by as much.
        sc.LastTick += milliseconds(1) + sc.Forgiven;
        if (r.messageShown) return;
        // A burst never comes early and passes never repeat back to back: the ticks still owed
        // run at the timer's next timeouts. Ticks run ahead need no such pause, since the link
        // holds each of their frames until its own moment.
        if (!sc.TickAhead && (r.framesSent > 0 || r.passEnded)) return;
    }
    // Far behind (the machine stalled): the debt beyond the catch-up limit is dropped.
    if (owed > kMaxCatchUpTicks) sc.LastTick = clock_();
}

uint64_t SendEngine::Key(const SendControl& sc) {
    return uint64_t(reinterpret_cast<uintptr_t>(&sc));
}

void SendEngine::ForgetPast(SendControl& sc, std::chrono::steady_clock::time_point now) {
    while (!sc.AheadTicks.empty() && sc.AheadTicks.front().due <= now)
        sc.AheadTicks.pop_front();
    while (!sc.AheadFrames.empty() && sc.AheadFrames.front().due <= now)
        sc.AheadFrames.pop_front();
}

void SendEngine::TakeBackAhead(SendControl& sc) {
    if (sc.AheadTicks.empty()) return;
    const std::chrono::steady_clock::time_point now = clock_();
    ForgetPast(sc, now);
    // Inside a tick (an action taken under its message box) the tick's own course must not
    // change under it; the ticks run ahead of it had come due long before a box could be
    // answered.
    if (!sc.AheadTicks.empty() && !sc.InTick) WithdrawAhead(sc, now);
    sc.AheadTicks.clear();
    sc.AheadFrames.clear();
}

bool SendEngine::WithdrawAhead(SendControl& sc, std::chrono::steady_clock::time_point now) {
    // Frames of this page go out in the order they were handed over: the ones taken back are
    // the last ones, and any before them went out while this ran.
    const size_t taken = std::min(sender_.Withdraw(Key(sc), now), sc.AheadFrames.size());
    const size_t released = sc.AheadFrames.size() - taken;
    // A remote frame taken back was never sent: it awaits no answer.
    for (size_t i = released; i < sc.AheadFrames.size(); ++i) {
        if (sc.AheadFrames[i].remote && pendingRemoteCount_ > 0) --pendingRemoteCount_;
    }
    if (released == 0) {
        // Nothing run ahead has gone out: back to the first tick whose moment has not come.
        const AheadTick& tick = sc.AheadTicks.front();
        Restore(sc, tick, tick.recordIndex);
        return true;
    }
    if (taken > 0) {
        // Some frames went out while this ran: back to the first frame taken back. Its tick
        // runs again from that frame's row (the rows before it in that tick stay sent).
        const AheadFrame& first = sc.AheadFrames[released];
        for (const AheadTick& tick : sc.AheadTicks) {
            if (tick.due == first.due) {
                Restore(sc, tick, first.row);
                return true;
            }
        }
        return false;
    }
    // Every frame went out: back to the first tick after the last of them.
    for (const AheadTick& tick : sc.AheadTicks) {
        if (tick.due > sc.AheadFrames.back().due) {
            Restore(sc, tick, tick.recordIndex);
            return true;
        }
    }
    return false;
}

bool SendEngine::TakeBackBeforeBox(SendControl& sc) {
    // Only a tick the timer handler runs ahead has frames ahead of it.
    if (!sc.TickDue || !sc.TickAhead || sc.AheadTicks.empty()) return false;
    const std::chrono::steady_clock::time_point now = clock_();
    ForgetPast(sc, now);
    const bool restored = !sc.AheadTicks.empty() && WithdrawAhead(sc, now);
    sc.AheadTicks.clear();
    sc.AheadFrames.clear();
    return restored;
}

void SendEngine::Restore(SendControl& sc, const AheadTick& tick, int row) {
    sc.LastTick = tick.lastTick;
    sc.RecordIndex = row;
    sc.IntervalLeft = tick.intervalLeft;
    sc.IntervalWaiting = tick.intervalWaiting;
    if (sc.Grid) {
        const int rows = std::min(sc.Grid->RowCount(), int(tick.delayLeft.size()));
        for (int r = 0; r < rows; ++r)
            sc.Grid->SetDelayLeft(r, tick.delayLeft[size_t(r)]);
    }
    // The tick ran while the timer was on; a pass that ended ahead of its moment had not ended.
    if (sc.Timer && !sc.Timer->isActive()) sc.Timer->start(1);
}

TickResult SendEngine::OnTimerSendMessage(SendControl& sc) {
    if (sc.InTick || !sc.Grid) return {};
    const QScopedValueRollback<bool> inTick(sc.InTick, true);
    if (!sc.IntervalWaiting) return SendTheMessage(sc, *sc.Grid);
    if (sc.IntervalLeft > 0) {
        --sc.IntervalLeft;
    } else {
        sc.IntervalLeft = sc.Box ? CellToCount(sc.Box->IntervalText()) : 0;
        sc.IntervalWaiting = false;
    }
    return {};
}

TickResult SendEngine::SendTheMessage(SendControl& sc, TxGridModel& grid) {
    TickResult result;
    for (;;) {
        const int rows = grid.RowCount();
        if (rows == 0) return result;
        if (sc.RecordIndex < 0) sc.RecordIndex = 0;
        if (sc.RecordIndex >= rows) {
            // The rows from here on were deleted while the pass waited: the pass is over.
            sc.RecordIndex = rows - 1;
            if (CheckTxRecordIndex(rows, sc)) {
                result.passEnded = true;
                return result;
            }
        }
        while (!grid.IsTicked(sc.RecordIndex)) {
            if (CheckTxRecordIndex(rows, sc)) {
                result.passEnded = true;
                return result;
            }
        }
        const int row = sc.RecordIndex;
        if (grid.DelayLeft(row) > 0) {
            grid.SetDelayLeft(row, grid.DelayLeft(row) - 1);
            return result;
        }
        const RowSendOutcome outcome = SendRow(sc, row);
        if (outcome == RowSendOutcome::Sent) ++result.framesSent;
        if (outcome == RowSendOutcome::Shown) result.messageShown = true;
        // The page was put back to an earlier tick: this tick's course ends here.
        if (sc.CourseTakenBack) return result;
        // A message box runs its own event loop, in which rows may have been deleted.
        const int rowsNow = grid.RowCount();
        if (rowsNow == 0) return result;
        if (CheckTxRecordIndex(rowsNow, sc)) {
            result.passEnded = true;
            return result;
        }
    }
}

bool SendEngine::CheckTxRecordIndex(int rowCount, SendControl& sc) {
    if (sc.RecordIndex + 1 < rowCount) {
        ++sc.RecordIndex;
        return false;
    }
    sc.RecordIndex = 0;
    if (sc.Box && sc.Box->AutoSendChecked()) {
        sc.IntervalWaiting = true;
        ResetTimerElspe(sc);
    } else {
        sc.IntervalWaiting = false;
        if (sc.Timer) sc.Timer->stop();
    }
    return true;
}

void SendEngine::ResetTimerElspe(SendControl& sc) {
    if (!sc.Grid) return;
    TxGridModel& grid = *sc.Grid;
    const int delayColumn = grid.DelayColumn();
    for (int r = 0; r < grid.RowCount(); ++r)
        grid.SetDelayLeft(r, CellToCount(grid.CellText(r, delayColumn)));
}

RowSendOutcome SendEngine::SendRow(SendControl& sc, int row) {
    if (!sc.Grid || !sc.Encode) return RowSendOutcome::Skipped;
    const RowFrame frame = sc.Encode(*sc.Grid, row, sc.Box);
    if (frame.kind != RowFrame::Kind::Frame) {
        // Once per start of sending for each kind of fault, and never a second box over one
        // already open.
        const bool emptyId = frame.kind == RowFrame::Kind::EmptyId;
        bool& shown = emptyId ? sc.IdMessageShown : sc.EncodingReported;
        if (shown || prompter_.Showing()) return RowSendOutcome::Skipped;
        shown = true;
        // The frames this page prepared ahead of the row would go out while the box is up: they
        // come back first, and the page stands where it stood at the first of them, as when
        // 定时发送 is unticked. After the box the pass goes on from there; this row is then
        // skipped without a box.
        sc.CourseTakenBack = TakeBackBeforeBox(sc);
        Forgiving(sc, [&] {
            if (emptyId) {
                prompter_.Message(QString(), QStringLiteral("ID不能为空"), Prompter::Icon::None);
            } else {
                prompter_.ErrorReport(QStringLiteral("发送行的字段无法转换，该行未发送"), frame.failure);
            }
        });
        if (sc.Box && row < sc.Grid->RowCount()) sc.Box->FocusCell(row, frame.column);
        return RowSendOutcome::Shown;
    }
    // Counted before the send, whether or not the link manages to write it.
    if (frame.message.Type == 1) ++pendingRemoteCount_;
    if (sc.TickDue) {
        // Held by the link until the tick's moment; one run ahead may be taken back until then.
        const int result = sender_.SendMessageAt(frame.message, *sc.TickDue, Key(sc));
        if (result == 1 && sc.TickAhead)
            sc.AheadFrames.push_back({*sc.TickDue, row, frame.message.Type == 1});
    } else if (sender_.WaitsForLine()) {
        Forgiving(sc, [&] { return sender_.SendMessage(frame.message); });
    } else {
        sender_.SendMessage(frame.message);
    }
    return RowSendOutcome::Sent;
}

void SendEngine::SetPortOpen(bool open, const QString& noSendsWhy) {
    const QString why = open ? noSendsWhy : QString();
    for (const auto& sc : SendControls) {
        if (!sc || !sc->Box) continue;
        sc->Box->SetSendEnabled(open && why.isEmpty());
        sc->Box->SetSendDisabledReason(why);
        // An adapter that takes no part in the bus would refuse every frame of a timed send
        // left ticking: the pass stops as if unticked, rather than counting refusals unseen.
        if (!why.isEmpty() && sc->Box->AutoSendChecked()) {
            sc->Box->UntickAutoSend();
            cxCheckBoxAutoSendDefaultClick(*sc);
        }
    }
}

SendControl* SendEngine::ControlOfPage(const QObject* page) const {
    for (const auto& sc : SendControls) {
        if (sc && sc->Page == page) return sc.get();
    }
    return nullptr;
}

bool SendEngine::EnterPressed(const QObject* activePage) {
    SendControl* sc = ControlOfPage(activePage);
    if (!sc || !sc->Box || !sc->Box->SendButtonEnabled()) return false;
    cxButtonSendDefaultClick(*sc);
    return true;
}

bool SendEngine::PassRunning(const SendControl& sc) {
    return !sc.IntervalWaiting && sc.Timer && sc.Timer->isActive();
}

void SendEngine::RowsInserted(SendControl& sc, int first, int last) {
    // Rows put in at or before the row the pass stands on count as passed: that row keeps its
    // place and nothing already sent goes out again. Rows added to an empty grid are sent.
    const int count = last - first + 1;
    const int rowsBefore = sc.Grid ? sc.Grid->RowCount() - count : 0;
    if (PassRunning(sc) && first <= sc.RecordIndex && sc.RecordIndex < rowsBefore) sc.RecordIndex += count;
}

void SendEngine::GridReloaded(SendControl& sc) {
    // The grid was read back from the database: which rows went is unknown, so the pass keeps
    // its index while that row exists and ends where the rows end.
    if (!sc.Grid) return;
    const int rows = sc.Grid->RowCount();
    if (sc.RecordIndex < rows) return;
    if (PassRunning(sc)) {
        sc.RecordIndex = rows > 0 ? rows - 1 : 0;
        CheckTxRecordIndex(rows, sc);
    } else {
        sc.RecordIndex = 0;
    }
}

void SendEngine::RowsRemoved(SendControl& sc, int first, int last) {
    const int removed = last - first + 1;
    if (sc.RecordIndex > last) {
        sc.RecordIndex -= removed;
    } else if (sc.RecordIndex >= first) {
        // The row the pass stood on is gone; the one that followed it takes its place.
        sc.RecordIndex = first;
    }
    if (sc.Grid && sc.Grid->RowCount() == 0) {
        sc.RecordIndex = 0;
        // A pass over an emptied grid ends as it would at its last row.
        if (sc.Timer && sc.Timer->isActive() && !sc.IntervalWaiting) CheckTxRecordIndex(0, sc);
    }
}
