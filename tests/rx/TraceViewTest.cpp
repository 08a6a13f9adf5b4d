#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <ctime>

#include "RxArea.h"
#include "RxFrames.h"
#include "ScriptedPrompter.h"
#include "TraceView.h"

namespace {

struct TraceViewing : ::testing::Test {
    TraceViewing() : area(handOver, pending, prompter, Limits()) {
        area.resize(600, 300);
        area.show();
        view = area.View();
    }
    TraceStore::Limits Limits() {
        TraceStore::Limits limits;
        limits.scratchFolder = cache.path().toStdString();
        return limits;
    }
    // Queues frames numbered first.., runs one tick and lets the coalescing timer refresh.
    void ReceiveNumbered(uint32_t first, uint32_t count) {
        std::vector<CanMessage> frames;
        for (uint32_t i = 0; i < count; ++i)
            frames.push_back(Numbered(first + i));
        Receive(handOver, frames);
        area.RxPackageTimerTimer();
        view->Refresh();
    }
    QString LineOf(uint32_t n) { return QString::fromStdString(FrameText(Numbered(n))); }
    QPoint RowPoint(uint64_t row) {
        return QPoint(20, static_cast<int>(row - view->TopRow()) * view->RowHeight() + view->RowHeight() / 2);
    }
    void Mouse(QEvent::Type type, uint64_t row, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPointF pos = RowPoint(row);
        QMouseEvent event(type, pos, view->viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(view->viewport(), &event);
    }

    QTemporaryDir cache;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RxArea area;
    TraceView* view = nullptr;
};

}  // namespace

TEST_F(TraceViewing, LinesOfOneTickAppearTogetherInOneCoalescedRepaint) {
    std::vector<CanMessage> frames;
    for (uint32_t i = 0; i < 100; ++i)
        frames.push_back(Numbered(i));
    Receive(handOver, frames);
    area.RxPackageTimerTimer();
    // The tick itself only notes the change; the view still shows the state before it.
    EXPECT_TRUE(view->RefreshPending());
    EXPECT_EQ(view->Rows(), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(view->Rows(), 100u, 5000);
    EXPECT_FALSE(view->RefreshPending());
    EXPECT_EQ(view->RowText(99), LineOf(99));
}

TEST_F(TraceViewing, FollowsTheEndUnlessScrolledAway) {
    ReceiveNumbered(0, 1000);
    const int visible = view->VisibleRows();
    ASSERT_GT(visible, 1);
    EXPECT_TRUE(view->FollowingEnd());
    EXPECT_EQ(view->TopRow(), 1000u - visible);
    EXPECT_EQ(view->verticalScrollBar()->value(), 1000 - visible);

    ReceiveNumbered(1000, 500);
    EXPECT_EQ(view->TopRow(), 1500u - visible);

    // The user scrolls up with the keyboard and the wheel: the view stays on its lines.
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->TopRow(), 1500u - 2 * visible);
    QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    const uint64_t top = view->TopRow();
    EXPECT_EQ(top, 1500u - 2 * visible - QApplication::wheelScrollLines());
    EXPECT_FALSE(view->FollowingEnd());
    ReceiveNumbered(1500, 500);
    EXPECT_EQ(view->TopRow(), top);
    EXPECT_EQ(view->Rows(), 2000u);

    // Dragging the scroll bar to its end follows the end again.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_TRUE(view->FollowingEnd());
    ReceiveNumbered(2000, 10);
    EXPECT_EQ(view->TopRow(), 2010u - visible);
}

TEST_F(TraceViewing, MouseSelectionAndCtrlCCopyExactLines) {
    ReceiveNumbered(0, 5);  // fewer rows than the screen: row r is at the r-th line
    struct Case {
        const char* name;
        std::function<void()> select;
        std::vector<uint32_t> lines;
    };
    const Case cases[] = {
        {"click", [&] { Mouse(QEvent::MouseButtonPress, 3); }, {3}},
        {"shift-click after click",
         [&] {
             Mouse(QEvent::MouseButtonPress, 1);
             Mouse(QEvent::MouseButtonRelease, 1, Qt::NoModifier, Qt::NoButton);
             Mouse(QEvent::MouseButtonPress, 3, Qt::ShiftModifier);
         },
         {1, 2, 3}},
        {"drag upwards",
         [&] {
             Mouse(QEvent::MouseButtonPress, 4);
             Mouse(QEvent::MouseMove, 2);
             Mouse(QEvent::MouseMove, 0);
         },
         {0, 1, 2, 3, 4}},
        {"Ctrl+A", [&] { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); }, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->clear();
        c.select();
        Mouse(QEvent::MouseButtonRelease, 0, Qt::NoModifier, Qt::NoButton);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QStringList expected;
        for (uint32_t n : c.lines)
            expected << LineOf(n);
        EXPECT_EQ(QApplication::clipboard()->text(), expected.join('\n'));
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TraceViewing, CopyBeyondTheLimitCopiesTheFirstLinesAndSaysSo) {
    ReceiveNumbered(0, 20);
    view->SetCopyLimit(3);
    view->SelectRows(12, 5);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringList({LineOf(5), LineOf(6), LineOf(7)}).join('\n'));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "警告");
    EXPECT_TRUE(prompter.shown[0].text.contains("8")) << prompter.shown[0].text.toStdString();
}

TEST_F(TraceViewing, DroppedLinesKeepTheUserOnHisLines) {
    // The fixture's constructor already built the area; rebuild one with a dropping trace.
    TraceStore::Limits limits;
    limits.chunkRecords = 4;
    limits.memoryRecords = 40;
    limits.scratchBytes = 0;
    limits.scratchFolder = cache.path().toStdString();
    RxArea small(handOver, pending, prompter, limits);
    small.resize(600, 120);
    small.show();
    TraceView* v = small.View();
    auto tick = [&](uint32_t first, uint32_t count) {
        std::vector<CanMessage> frames;
        for (uint32_t i = 0; i < count; ++i)
            frames.push_back(Numbered(first + i));
        Receive(handOver, frames);
        small.RxPackageTimerTimer();
        v->Refresh();
    };
    tick(0, 40);
    v->ScrollToRow(30);
    const QString shown = v->RowText(v->TopRow());
    EXPECT_EQ(shown, LineOf(30));
    v->SelectRows(31, 32);
    tick(40, 8);  // drops the oldest chunks
    EXPECT_GT(small.DroppedLines(), 0u);
    EXPECT_EQ(small.LineCount() + small.DroppedLines(), 48u);
    EXPECT_EQ(v->RowText(v->TopRow()), shown);
    EXPECT_EQ(v->SelectedText(), QStringList({LineOf(31), LineOf(32)}).join('\n'));
    EXPECT_EQ(v->RowText(0), LineOf(static_cast<uint32_t>(small.DroppedLines())));
    small.ClearText();
    EXPECT_EQ(small.DroppedLines(), 0u);
}

TEST_F(TraceViewing, ScaledScrollBarBeyondItsPositions) {
    // 100 positions stand in for the 2^30 of a trace with billions of lines.
    view->SetScaledRange(100);
    ReceiveNumbered(0, 1000);
    ASSERT_TRUE(view->ScaledScrollBar());
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 100);
    const uint64_t maxTop = 1000u - view->VisibleRows();
    EXPECT_EQ(view->TopRow(), maxTop);

    bar->setValue(50);
    EXPECT_EQ(view->TopRow(), maxTop / 2);
    EXPECT_EQ(view->RowText(view->TopRow()), LineOf(static_cast<uint32_t>(maxTop / 2)));
    // Keys still move by exact rows.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->TopRow(), maxTop / 2 + 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(view->FollowingEnd());
    EXPECT_EQ(bar->value(), 100);

    // Fewer rows than positions: the scroll bar counts rows again.
    view->SetScaledRange(1 << 30);
    EXPECT_FALSE(view->ScaledScrollBar());
    EXPECT_EQ(static_cast<uint64_t>(bar->maximum()), maxTop);
}

TEST_F(TraceViewing, TheLongestLineScrollsFullyIntoView) {
    // A standard frame prints its identifier unmasked: eight digits make the longest line.
    Receive(handOver, {MakeFrame(0xFFFFFFFF, 0, 1, 8), MakeFrame(0x123, 1, 0, 8)});
    area.RxPackageTimerTimer();
    area.resize(300, 300);
    QApplication::processEvents();
    view->Refresh();
    const QString longest = view->RowText(0);
    EXPECT_EQ(longest.size(), 76);
    EXPECT_EQ(TraceView::LineChars(), 76);
    ASSERT_LT(view->viewport()->width(), longest.size() * view->CharAdvance());
    QScrollBar* bar = view->horizontalScrollBar();
    bar->setValue(bar->maximum());
    // Scrolled fully right, the end of the line is on screen.
    EXPECT_LE(view->TextMargin() + longest.size() * view->CharAdvance() - bar->value(),
              view->viewport()->width());
}

TEST_F(TraceViewing, UnreadableRowsShowAsSuchAndAreLeftOutOfTheCopy) {
    TraceStore::Limits limits;
    limits.chunkRecords = 4;
    limits.memoryRecords = 8;
    limits.scratchBytes = 16 * 4 * sizeof(CanMessage);
    limits.scratchFolder = cache.path().toStdString();
    RxArea spilled(handOver, pending, prompter, limits);
    spilled.resize(600, 300);
    spilled.show();
    TraceView* v = spilled.View();
    std::vector<CanMessage> frames;
    for (uint32_t i = 0; i < 40; ++i)
        frames.push_back(Numbered(i));
    Receive(handOver, frames);
    spilled.RxPackageTimerTimer();
    // Rows 0 to 27 are in the file once the trace's writer is done with them.
    const_cast<TraceStore&>(spilled.Trace()).Settle();
    v->Refresh();
    ASSERT_EQ(spilled.Trace().ScratchRecords(), 28u);
    EXPECT_EQ(v->RowText(0), LineOf(0));

    // The scratch file loses its contents behind the trace's back (rows 0 to 27 live there).
    ASSERT_EQ(TruncateScratchFiles(QDir(cache.path()).canonicalPath().toStdString()), 1);

    EXPECT_EQ(v->RowText(0), TraceView::UnreadableText());
    EXPECT_EQ(v->RowText(27), TraceView::UnreadableText());
    EXPECT_EQ(v->RowText(28), LineOf(28));
    v->ScrollToRow(20);
    EXPECT_FALSE(v->grab().isNull());  // paints placeholder and frame rows alike
    v->SelectRows(26, 30);
    QApplication::clipboard()->clear();
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringList({LineOf(28), LineOf(29), LineOf(30)}).join('\n'));
    EXPECT_EQ(spilled.DroppedLines(), 0u);
    EXPECT_TRUE(prompter.shown.empty());
}

// "显示接收时间": each line starts with its frame's local time of day to the microsecond, the copy
// carries it too, a frame without a known time says so; off, the lines are the frame's alone.
TEST_F(TraceViewing, TheTimeColumnShowsEachFramesLocalTimeAndIsCopied) {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "CST-8");  // eight hours east of UTC, no summer time
    tzset();
    const CanMessage frames[] = {Numbered(1), Numbered(2), Numbered(3), Numbered(4)};
    // 2023-11-14 22:13:20 UTC and just around the next second; the last frame's time is unknown.
    const int64_t at[] = {kFirstArrival + 999'999, kFirstArrival + 1'000'000, kFirstArrival + 1'000'100, 0};
    for (size_t i = 0; i < std::size(frames); ++i)
        RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&frames[i]), sizeof(CanMessage),
                               at[i]);
    area.RxPackageTimerTimer();
    area.resize(300, 300);  // narrower than a line, with or without its time
    QApplication::processEvents();
    view->Refresh();
    const int offWidth = view->horizontalScrollBar()->maximum();
    ASSERT_GT(offWidth, 0);

    area.SetShowRxTime(true);
    const QStringList expected = {"06:13:20.999999 " + LineOf(1), "06:13:21.000000 " + LineOf(2),
                                  "06:13:21.000100 " + LineOf(3), "--:--:--.------ " + LineOf(4)};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(view->RowText(uint64_t(row)), expected[row]) << row;
    view->SelectRows(0, 3);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected.join('\n'));
    EXPECT_GE(view->horizontalScrollBar()->maximum(), offWidth + qFloor(15 * view->CharAdvance()));

    area.SetShowRxTime(false);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(view->RowText(uint64_t(row)), LineOf(uint32_t(row + 1))) << row;
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), offWidth);

    if (oldTz.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", oldTz);
    }
    tzset();
}

// Read by an accessibility client, the display is a list named after its tab whose items are the
// rows on screen and nothing more, each giving its line as painted (with the time column when it
// is shown), with the selected rows selected and the current row focused.
TEST_F(TraceViewing, AnAccessibilityClientReadsTheRowsOnScreen) {
    ReceiveNumbered(0, 5000);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "文本显示");

    // Following the end: the items are the newest lines, as many as the screen shows.
    const int onScreen = list->childCount();
    EXPECT_GE(onScreen, view->VisibleRows());
    EXPECT_LE(onScreen, view->VisibleRows() + 1);
    const uint64_t top = view->TopRow();
    for (int i = 0; i < onScreen; ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), LineOf(uint32_t(top + uint64_t(i)))) << i;
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), list);
        EXPECT_FALSE(row->state().selected);
    }
    EXPECT_EQ(list->child(onScreen), nullptr);
    EXPECT_EQ(list->child(onScreen - 1)->text(QAccessible::Name), LineOf(4999));

    // Scrolled back, the same items give the lines now on screen.
    view->ScrollToRow(10);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), LineOf(10));

    // The selection and the current row (where the selection's moving end is).
    view->SelectRows(11, 13);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->child(i)->state().selected, i >= 1 && i <= 3) << i;
    EXPECT_TRUE(list->child(3)->state().focused);
    EXPECT_FALSE(list->child(1)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(3));
    const QRect third = list->child(3)->rect();
    EXPECT_EQ(list->childAt(third.center().x(), third.center().y()), list->child(3));

    // With the time column, an item gives the line with its time, as painted.
    area.SetShowRxTime(true);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), view->RowText(10));
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).endsWith(LineOf(10)));
    EXPECT_EQ(list->child(0)->text(QAccessible::Name).size(), LineOf(10).size() + TraceView::kTimeChars);
}
