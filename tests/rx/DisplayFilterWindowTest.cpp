// The filter line over the text display: lines hidden from view, never from the trace, its
// capture log (unless the user says so) or the database.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "CaptureCommands.h"
#include "ChartDatabase.h"
#include "DisplayFilterBar.h"
#include "RxArea.h"
#include "RxFrames.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "TraceView.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Identifiers 100, 200 and 7DF in turn.
CanMessage Cycled(uint32_t n) {
    static const uint32_t ids[] = {0x100, 0x200, 0x7DF};
    CanMessage m = MakeFrame(ids[n % 3], 0, 0, 4);
    std::memcpy(m.Data, &n, sizeof n);
    return m;
}

struct FilterWindow : ::testing::Test {
    FilterWindow() : area(handOver, pending, prompter, Limits()) {
        area.resize(600, 300);
        area.show();
        view = area.View();
        edit = area.findChild<QLineEdit*>(QStringLiteral("DisplayFilterEdit"));
    }
    TraceStore::Limits Limits() {
        // A small memory window: most lines come back from the scratch file.
        TraceStore::Limits limits;
        limits.chunkRecords = 256;
        limits.memoryRecords = 512;
        limits.scratchFolder = dir.filePath(QStringLiteral("cache")).toStdString();
        return limits;
    }
    void ReceiveCycled(uint32_t count) {
        std::vector<CanMessage> frames;
        for (uint32_t i = 0; i < count; ++i)
            frames.push_back(Cycled(i));
        Receive(handOver, frames);
        area.RxPackageTimerTimer();
    }
    // Lets the view take in the filter's scan until it has finished.
    bool Scanned() {
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            view->Refresh();
            return !view->Lines().Scanning();
        });
    }
    bool SaveTo(const QString& path) {
        prompter.saveFileAnswers.push_back(path);
        area.SaveRxLogClick();
        return WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !area.Capture().Busy();
            },
            20s);
    }
    int YesNoAsked() const {
        int n = 0;
        for (const ScriptedPrompter::Shown& s : prompter.shown)
            n += s.kind == ScriptedPrompter::Kind::YesNo;
        return n;
    }
    static QList<QByteArray> LogLines(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
        return lines;
    }

    QTemporaryDir dir;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RxArea area;
    TraceView* view = nullptr;
    QLineEdit* edit = nullptr;
};

}  // namespace

TEST_F(FilterWindow, HiddenLinesLeaveTheDisplayButTheCaptureSaveKeepsThemUnlessAskedNotTo) {
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name), QStringLiteral("过滤:"));
    constexpr uint32_t kLines = 3000;
    ReceiveCycled(kLines);
    ASSERT_TRUE(Scanned());
    ASSERT_GT(area.Trace().ScratchRecords(), 0u);
    ASSERT_EQ(view->Rows(), kLines);

    // Typed and confirmed with Enter.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("!7DF"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(Scanned());
    EXPECT_EQ(area.DisplayFilterText(), QStringLiteral("!7DF"));
    EXPECT_EQ(view->Rows(), 2000u);
    EXPECT_EQ(area.HiddenLines(), 1000u);
    EXPECT_EQ(area.Trace().Count(), kLines);
    for (uint64_t row : {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(1999)})
        EXPECT_EQ(view->RowText(row),
                  QString::fromStdString(FrameText(Cycled(uint32_t(row / 2 * 3 + row % 2)))))
            << row;
    // Selection and copy work on the rows shown.
    view->SelectRows(1, 4);
    EXPECT_EQ(view->SelectedCount(), 4u);
    EXPECT_EQ(view->SelectedText().split(QLatin1Char('\n')).size(), 4);
    EXPECT_FALSE(view->SelectedText().contains(QStringLiteral(" 7DF ")));

    // New frames that match follow at the end.
    ReceiveCycled(3);
    view->Refresh();
    EXPECT_EQ(view->Rows(), 2002u);
    EXPECT_EQ(area.HiddenLines(), 1001u);

    // 否: every line goes into the log; 是: only the lines shown.
    prompter.yesNoAnswers = {Prompter::Answer::No, Prompter::Answer::Yes, Prompter::Answer::Cancel};
    ASSERT_TRUE(SaveTo(dir.filePath(QStringLiteral("all.log"))));
    ASSERT_TRUE(SaveTo(dir.filePath(QStringLiteral("shown.log"))));
    EXPECT_EQ(prompter.shown.at(0).kind, ScriptedPrompter::Kind::YesNo);
    EXPECT_EQ(prompter.shown.at(0).text, QStringLiteral("是否只保存当前显示的行？"));
    const QList<QByteArray> all = LogLines(dir.filePath(QStringLiteral("all.log")));
    const QList<QByteArray> shown = LogLines(dir.filePath(QStringLiteral("shown.log")));
    EXPECT_EQ(all.size(), int(kLines + 3));
    ASSERT_EQ(shown.size(), 2002);
    for (const QByteArray& line : shown)
        ASSERT_FALSE(line.contains(" 7DF#")) << line.toStdString();
    EXPECT_TRUE(all[2].contains(" 7DF#"));
    // Closing the question saves nothing and asks for no file.
    const size_t before = prompter.shown.size();
    area.SaveRxLogClick();
    EXPECT_EQ(prompter.shown.size(), before + 1);
    EXPECT_FALSE(area.Capture().Busy());

    // A text that does not parse turns the line red, names every bad part, and leaves the filter
    // in force.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("100, 12G, 800"));
    const QString bad = QStringLiteral("无法识别: 12G\n标准帧ID最大为7FF: 800");
    QTRY_COMPARE_WITH_TIMEOUT(edit->toolTip(),
                              bad + QStringLiteral("\n请修改以上部分。") + DisplayFilterBar::kHint, 5000);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description), bad);
    EXPECT_FALSE(edit->styleSheet().isEmpty());
    view->Refresh();
    EXPECT_EQ(view->Rows(), 2002u);

    // Without a filter every line is shown again and the save asks nothing.
    area.SetDisplayFilterText(QString());
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    ASSERT_TRUE(Scanned());
    EXPECT_EQ(view->Rows(), uint64_t(kLines + 3));
    EXPECT_EQ(area.HiddenLines(), 0u);
    const int asked = YesNoAsked();
    ASSERT_TRUE(SaveTo(dir.filePath(QStringLiteral("again.log"))));
    EXPECT_EQ(YesNoAsked(), asked);
    EXPECT_EQ(LogLines(dir.filePath(QStringLiteral("again.log"))).size(), int(kLines + 3));

    // "清空文本" empties the filtered view too.
    area.SetDisplayFilterText(QStringLiteral("200"));
    ASSERT_TRUE(Scanned());
    EXPECT_EQ(view->Rows(), 1001u);
    area.ClearText();
    view->Refresh();
    EXPECT_EQ(view->Rows(), 0u);
    EXPECT_EQ(area.HiddenLines(), 0u);
    ReceiveCycled(6);
    view->Refresh();
    EXPECT_EQ(view->Rows(), 2u);
}

// The line's clear button as a screen reader finds it: by its name among the line's children;
// pressing it empties the filter as typing would.
TEST_F(FilterWindow, TheClearButtonIsNamedAndShowsEveryLineAgain) {
    ASSERT_NE(edit, nullptr);
    ReceiveCycled(30);
    area.SetDisplayFilterText(QStringLiteral("0x200"));
    ASSERT_TRUE(Scanned());
    ASSERT_EQ(view->Rows(), 10u);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(line, nullptr);
    QAccessibleInterface* clear = nullptr;
    for (int i = 0; i < line->childCount(); ++i) {
        QAccessibleInterface* child = line->child(i);
        if (child && child->text(QAccessible::Name) == QStringLiteral("清除过滤")) clear = child;
    }
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->role(), QAccessible::Button);
    ASSERT_NE(clear->actionInterface(), nullptr);
    clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(edit->text().isEmpty());
    // Applied after the pause in typing, as a cleared line is.
    QTRY_VERIFY_WITH_TIMEOUT((view->Refresh(), view->Rows() == 30u), 5000);
    EXPECT_EQ(area.HiddenLines(), 0u);
}

TEST(FilterSettings, TheFilterIsKeptInTheDatabase) {
    ChartDatabase data;
    QString error;
    ASSERT_TRUE(data.Open(&error)) << error.toStdString();
    WriteDisplayFilter(data.Query(), QStringLiteral("!7DF"));
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RxArea area(handOver, pending, prompter);
    QMenu menu;
    area.BuildRxPages(data.Db(), &menu);
    EXPECT_EQ(area.DisplayFilterText(), QStringLiteral("!7DF"));
    EXPECT_TRUE(area.View()->Lines().Active());

    area.SetDisplayFilterText(QStringLiteral("100-1FF"));
    EXPECT_EQ(ReadViewFilterSettings(data.Query())->DisplayFilter, QStringLiteral("100-1FF"));
    // A text that does not parse is not kept.
    area.SetDisplayFilterText(QStringLiteral("1FF-100"));
    EXPECT_EQ(ReadViewFilterSettings(data.Query())->DisplayFilter, QStringLiteral("100-1FF"));
    EXPECT_TRUE(prompter.shown.empty());
}
