#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <stdexcept>

#include "RxArea.h"
#include "RxFrames.h"
#include "ScriptedPrompter.h"
#include "TraceHeader.h"
#include "TraceView.h"

namespace {

// A prompter whose box can be "on screen" and whose Message can run code while it is open, as
// the real box's event loop runs the receive timer.
class BoxPrompter : public ScriptedPrompter {
public:
    void Message(const QString& title, const QString& text, Icon icon, const QString& detail = {}) override {
        ScriptedPrompter::Message(title, text, icon, detail);
        if (whileOpen) {
            open = true;
            whileOpen();
            open = false;
        }
    }
    bool Showing() const override { return open && reportShowing; }
    bool open = false;
    bool reportShowing = true;
    std::function<void()> whileOpen;
};

struct RxTick : ::testing::Test {
    RxTick() : area(handOver, pending, prompter, Limits()) {}

    TraceStore::Limits Limits() {
        TraceStore::Limits limits;
        limits.scratchFolder = cache.path().toStdString();
        return limits;
    }
    QStringList Lines() {
        area.View()->Refresh();
        QStringList lines;
        for (uint64_t i = 0; i < area.View()->Rows(); ++i)
            lines << area.View()->RowText(i);
        return lines;
    }
    QString LineOf(const CanMessage& m) { return QString::fromStdString(FrameText(m)); }

    QTemporaryDir cache;
    RxHandOver handOver;
    int32_t pending = 0;
    BoxPrompter prompter;
    RxArea area;
    std::vector<CanMessage> fed;
};

}  // namespace

TEST_F(RxTick, LayoutAndNames) {
    auto* pages = area.findChild<QTabWidget*>("cxPageControl2");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages, area.PageControl());
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->widget(0)->objectName(), "cxTabSheetRxText");
    EXPECT_EQ(pages->tabText(0), "文本显示");
    auto* header = pages->widget(0)->findChild<TraceHeader*>("RxHeader");
    auto* view = pages->widget(0)->findChild<TraceView*>("RxTextDisplay");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(area.TextDisplayOn());

    EXPECT_EQ(header->height(), 17);
    EXPECT_FALSE(header->sectionsClickable());
    ASSERT_EQ(header->count(), 13);
    QStringList titles;
    for (int i = 0; i < header->count(); ++i)
        titles << header->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Time", "ID", "Da0", "Da1", "Da2", "Da3", "Da4", "Da5", "Da6", "Da7",
                                   "Len", "Fmt", "Typ"}));
    for (int i = 0; i < header->count(); ++i)
        EXPECT_EQ(header->sectionResizeMode(i), QHeaderView::Fixed);
    // The time column is off at first: the header is the frame line's alone.
    EXPECT_FALSE(area.ShowRxTime());
    EXPECT_TRUE(header->isSectionHidden(0));
    EXPECT_EQ(header->sectionPosition(1), 0);
    if (view->CourierNew() && view->CharAdvance() == 7.0) {
        const int classic[] = {74, 35, 35, 35, 35, 35, 35, 35, 35, 35, 50, 60};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(header->sectionSize(i + 1), classic[i]);
    }
    area.SetShowRxTime(true);
    EXPECT_FALSE(header->isSectionHidden(0));
    EXPECT_EQ(header->sectionPosition(0), 0);
    area.SetShowRxTime(false);
    EXPECT_TRUE(header->isSectionHidden(0));
}

// Each section's left edge sits over the first character of its column as the line is really
// laid out, whatever the font's fractional advance: a width rounded to whole pixels per character
// drifts by the fraction times the characters (about 19 pixels by "Typ" at 7.19 pixels a
// character).
TEST_F(RxTick, HeaderSectionsStayOverTheirColumnsInEveryFont) {
    auto* header = area.findChild<TraceHeader*>("RxHeader");
    TraceView* view = area.View();
    ASSERT_NE(header, nullptr);
    Receive(handOver, {MakeFrame(0x18FF50E5, 1, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8})});
    area.RxPackageTimerTimer();
    view->Refresh();
    // The first character of each column of the frame's line: "ID", " 0x.." fields, then
    // " Extended", " Data".
    const int columns[] = {0, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 64};

    std::vector<QFont> fonts{view->TextFont()};
    for (const char* family :
         {"Noto Sans Mono", "DejaVu Sans Mono", "Noto Sans Mono CJK SC", "Courier New"}) {
        QFont font{QString::fromLatin1(family)};
        font.setPixelSize(QString::fromLatin1(family) == "Courier New" ? 11 : 12);
        // A family that is missing falls back to some other font: only monospaced ones count.
        if (QFontInfo(font).fixedPitch()) fonts.push_back(font);
    }
    // With the time column, its 16 characters come first and "Time" is the first section.
    for (bool time : {false, true}) {
        area.SetShowRxTime(time);
        const QString line = view->RowText(0);
        const int shift = time ? TraceView::kTimeChars : 0;
        for (const QFont& font : fonts) {
            view->SetTextFont(font);
            const QFontMetricsF fm(view->TextFont());
            const qreal textLeft = view->frameWidth() + view->TextMargin();
            // The first section shown starts at the edge, over the margin.
            for (int i = time ? 0 : 1; i < 12; ++i) {
                const qreal x = textLeft + fm.horizontalAdvance(line.left(shift + columns[i]));
                const int section = i + 1;
                EXPECT_LE(std::abs(header->sectionPosition(section) - x), 1.0)
                    << QFontInfo(font).family().toStdString() << " " << font.pixelSize() << "px, time "
                    << time << ", section " << section << " at " << header->sectionPosition(section)
                    << ", column at " << x;
            }
        }
    }
}

TEST_F(RxTick, LinesOfTheTwoExamples) {
    Receive(handOver, {MakeFrame(0x123, 1, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}), MakeFrame(0x7FF, 0, 1, 0)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(Lines(),
              QStringList({"0x00000123 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x08 Extended Data  ",
                           "     0x7ff 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Standard Remote"}));
}

TEST_F(RxTick, TickTakesEverythingInOrderAndFeedsDataFramesOnly) {
    area.SetFeedChartPages([this](const CanMessage& m) { fed.push_back(m); });
    std::vector<CanMessage> frames;
    for (uint32_t i = 0; i < 50; ++i)
        frames.push_back(Numbered(i, i % 5 == 0 ? 1 : 0));
    Receive(handOver, frames);
    area.RxPackageTimerTimer();
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(area.LineCount(), 50u);
    QStringList expected;
    for (const CanMessage& m : frames)
        expected << LineOf(m);
    EXPECT_EQ(Lines(), expected);
    ASSERT_EQ(fed.size(), 40u);
    for (const CanMessage& m : fed)
        EXPECT_EQ(m.Type, 0);
    EXPECT_TRUE(SameRecord(fed.front(), frames[1]));
    EXPECT_TRUE(SameRecord(fed.back(), frames[49]));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(RxTick, PendingRemoteCountIsResetByDataFramesOnly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> types;
        int32_t after;
    };
    const Case cases[] = {
        {"nothing queued", {}, 5},       {"remote only", {1, 1}, 5},      {"data", {0}, 0},
        {"data then remote", {0, 1}, 0}, {"remote then data", {1, 0}, 0},
    };
    for (bool withFeed : {false, true}) {
        if (withFeed) area.SetFeedChartPages([](const CanMessage&) {});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            pending = 5;
            std::vector<CanMessage> frames;
            for (uint8_t t : c.types)
                frames.push_back(MakeFrame(0x10, 0, t));
            Receive(handOver, frames);
            area.RxPackageTimerTimer();
            EXPECT_EQ(pending, c.after);
        }
    }
}

TEST_F(RxTick, SwitchedOffTheQueueStillDrainsAndFeeds) {
    area.SetFeedChartPages([this](const CanMessage& m) { fed.push_back(m); });
    Receive(handOver, {Numbered(1)});
    area.RxPackageTimerTimer();
    area.SetTextDisplayOn(false);
    EXPECT_FALSE(area.TextDisplayOn());
    pending = 3;
    Receive(handOver, {Numbered(2), Numbered(3, 1), Numbered(4)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(fed.size(), 3u);  // 1, 2 and 4
    EXPECT_EQ(Lines(), QStringList({LineOf(Numbered(1))}));
    // Later ticks show lines again.
    area.SetTextDisplayOn(true);
    Receive(handOver, {Numbered(5)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(Lines(), QStringList({LineOf(Numbered(1)), LineOf(Numbered(5))}));
}

TEST_F(RxTick, EmptyQueueChangesNothingAndClearEmpties) {
    area.RxPackageTimerTimer();
    EXPECT_FALSE(area.View()->RefreshPending());
    EXPECT_EQ(area.LineCount(), 0u);

    Receive(handOver, {Numbered(1), Numbered(2)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(Lines().size(), 2);
    area.ClearText();
    EXPECT_EQ(area.LineCount(), 0u);
    EXPECT_TRUE(Lines().isEmpty());
    Receive(handOver, {Numbered(3)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(Lines(), QStringList({LineOf(Numbered(3))}));
}

TEST_F(RxTick, FailingChartFeedShowsOneBoxAndKeepsTheTick) {
    // Frame 2 and frame 5 fail; frame 3 is a remote frame and never reaches the feeding.
    area.SetFeedChartPages([this](const CanMessage& m) {
        fed.push_back(m);
        if (m.MsgID == 2 || m.MsgID == 5) throw std::runtime_error("chart");
    });
    Receive(handOver, {Numbered(1), Numbered(2), Numbered(3, 1), Numbered(4), Numbered(5), Numbered(6)});
    area.RxPackageTimerTimer();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Message);
    EXPECT_EQ(prompter.shown[0].title, "警告");
    EXPECT_EQ(prompter.shown[0].text, "发生错误！");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    // Lines gathered before the failure stay (the failing frame's own line was gathered before it
    // was fed); the rest waits for the next tick.
    EXPECT_EQ(Lines(), QStringList({LineOf(Numbered(1)), LineOf(Numbered(2))}));
    EXPECT_EQ(fed.size(), 2u);

    // While the box is on screen, a second failure opens no second box.
    prompter.open = true;
    area.RxPackageTimerTimer();
    prompter.open = false;
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(area.LineCount(), 5u);  // up to the failing frame 5

    Receive(handOver, {Numbered(7)});
    area.RxPackageTimerTimer();
    QStringList expected;
    for (uint32_t i = 1; i <= 7; ++i)
        expected << LineOf(Numbered(i, i == 3 ? 1 : 0));
    EXPECT_EQ(Lines(), expected);
    // No frame was fed twice; the failing ones were skipped, not retried.
    std::vector<uint32_t> ids;
    for (const CanMessage& m : fed)
        ids.push_back(m.MsgID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 4, 5, 6, 7}));
}

TEST_F(RxTick, TicksInsideTheOpenBoxShowNoSecondBox) {
    area.SetFeedChartPages([](const CanMessage& m) {
        if (m.MsgID % 2 == 0) throw std::runtime_error("chart");
    });
    // The box's own event loop keeps the timer running: more frames and more failures. The
    // prompter does not report its box, so the area's own guard is what keeps a second one away.
    prompter.reportShowing = false;
    prompter.whileOpen = [this] {
        for (int i = 0; i < 3; ++i)
            area.RxPackageTimerTimer();
    };
    Receive(handOver, {Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5), Numbered(6)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(area.LineCount(), 6u);
    EXPECT_EQ(handOver.Size(), 0u);
}

TEST_F(RxTick, AFailureUnderAnotherBoxIsShownOnceThatBoxHasClosed) {
    area.SetFeedChartPages([](const CanMessage& m) {
        if (m.MsgID % 2 == 0) throw std::runtime_error("chart");
    });
    // Some other box is on screen: failures wait, however many there are.
    prompter.open = true;
    for (uint32_t n : {2, 4, 6}) {
        Receive(handOver, {Numbered(n)});
        area.RxPackageTimerTimer();
    }
    EXPECT_TRUE(prompter.shown.empty());
    prompter.open = false;
    // The first tick with no box on screen shows it, once, even with nothing queued.
    area.RxPackageTimerTimer();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "警告");
    EXPECT_EQ(prompter.shown[0].text, "发生错误！");
    area.RxPackageTimerTimer();
    EXPECT_EQ(prompter.shown.size(), 1u);

    // A failure while our own box is open is the second one: it shows nothing, then or later.
    prompter.whileOpen = [this] {
        Receive(handOver, {Numbered(8)});
        area.RxPackageTimerTimer();
    };
    Receive(handOver, {Numbered(10)});
    area.RxPackageTimerTimer();
    EXPECT_EQ(prompter.shown.size(), 2u);
    prompter.whileOpen = nullptr;
    area.RxPackageTimerTimer();
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(area.LineCount(), 5u);
}

TEST_F(RxTick, LinesThatGetNoMemoryAreCountedAsDroppedAndNoFrameIsFedTwice) {
    TraceStore::Limits limits = Limits();
    // A chunk no allocator can give: every line of the trace fails for want of memory.
    limits.chunkRecords = std::numeric_limits<size_t>::max() / 8;
    RxArea starved(handOver, pending, prompter, limits);
    starved.SetFeedChartPages([this](const CanMessage& m) { fed.push_back(m); });
    Receive(handOver, {Numbered(1), Numbered(2), Numbered(3, 1)});
    EXPECT_NO_THROW(starved.RxPackageTimerTimer());
    Receive(handOver, {Numbered(4)});
    EXPECT_NO_THROW(starved.RxPackageTimerTimer());
    EXPECT_NO_THROW(starved.RxPackageTimerTimer());
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(starved.LineCount(), 0u);
    EXPECT_EQ(starved.DroppedLines(), 4u);
    std::vector<uint32_t> ids;
    for (const CanMessage& m : fed)
        ids.push_back(m.MsgID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(RxTick, TheTextDisplayGoesWhileTheTraceItShowsStillExists) {
    auto* own = new RxArea(handOver, pending, prompter, Limits());
    Receive(handOver, {Numbered(1), Numbered(2)});
    own->RxPackageTimerTimer();
    QObject* asObject = own;
    bool areaWhole = false;
    uint64_t linesSeen = 0;
    QObject::connect(own->View(), &QObject::destroyed, [&] {
        // Still inside the area's own destructor, not the base widget's: the trace is there.
        if (auto* a = qobject_cast<RxArea*>(asObject)) {
            areaWhole = true;
            linesSeen = a->LineCount();
        }
    });
    delete own;
    EXPECT_TRUE(areaWhole);
    EXPECT_EQ(linesSeen, 2u);
}
