// Saving the received traffic as a capture log and opening a log into the trace and the charts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "CaptureCommands.h"
#include "CaptureLog.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "RxArea.h"
#include "RxFrames.h"
#include "ScriptedPrompter.h"
#include "TraceView.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A receive area with its own queue, prompter and scratch folder; feeds are recorded.
struct Side {
    explicit Side(const QString& cache) : area(handOver, pending, prompter, Limits(cache)) {
        area.SetFeedChartPages([this](const CanMessage& m) { fed.push_back(m); });
    }
    static TraceStore::Limits Limits(const QString& cache) {
        TraceStore::Limits limits;
        limits.scratchFolder = cache.toStdString();
        return limits;
    }
    // Runs the event loop until the save or open has ended.
    bool Settle() {
        return WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !area.Capture().Busy();
            },
            20s);
    }
    std::vector<RxFrame> Records() const {
        std::vector<RxFrame> out(area.Trace().Count());
        area.Trace().Read(0, out.size(), out.data());
        return out;
    }

    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RxArea area;
    std::vector<CanMessage> fed;
};

// What a capture log line keeps of a frame: identifier, format, type, length and the bytes
// within the length (a remote frame carries none).
void ExpectSameOnTheBus(const CanMessage& got, const CanMessage& want, size_t i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.MsgID, want.MsgID);
    EXPECT_EQ(got.Format, want.Format);
    EXPECT_EQ(got.Type, want.Type);
    EXPECT_EQ(got.DataLen, want.DataLen);
    if (want.Type != 0) return;
    for (int b = 0; b < want.DataLen; ++b) {
        EXPECT_EQ(got.Data[b], want.Data[b]) << "byte " << b;
    }
}

// The boxes shown: messages and error reports, not the file dialogs.
QStringList Reports(const ScriptedPrompter& prompter) {
    QStringList texts;
    for (const ScriptedPrompter::Shown& s : prompter.shown)
        if (s.kind == ScriptedPrompter::Kind::Message || s.kind == ScriptedPrompter::Kind::ErrorReport)
            texts << s.text;
    return texts;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Frames received through a pseudo-terminal, saved, read back by the simulator's replay parser
// and opened in a fresh window: the same frames with the same times to the microsecond.
TEST(Capture, ASavedLogReadsBackAndOpensWithTheSameFramesAndTimes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Side live(dir.filePath("cache1"));
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_CAN link;
    live.handOver.Attach(link);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 921600));
    live.area.SetPortName(QString::fromStdString(pty.SlavePath()));

    const std::vector<CanMessage> sent = {MakeFrame(0x123, 0, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
                                          MakeFrame(0x18FF50E5, 1, 0, 3, {0xAA, 0xBB, 0xCC}),
                                          MakeFrame(0x7FF, 0, 1, 0),  // remote, standard
                                          MakeFrame(0x1ABCDEF, 1, 1, 4), MakeFrame(0x000, 0, 0, 0)};
    for (const CanMessage& m : sent) {
        ASSERT_TRUE(pty.WriteFrame(m));
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(WaitUntil([&] { return live.handOver.Size() == sent.size(); }));
    live.area.RxPackageTimerTimer();
    link.Close();
    const std::vector<RxFrame> received = live.Records();
    ASSERT_EQ(received.size(), sent.size());

    const QString path = dir.filePath("capture");  // ".log" is added
    live.prompter.saveFileAnswers.push_back(path);
    live.area.SaveRxLogClick();
    ASSERT_TRUE(live.Settle());
    EXPECT_EQ(Reports(live.prompter), QStringList());
    ASSERT_TRUE(QFile::exists(path + ".log"));

    // The simulator's replay reads every line, with the port's name as interface.
    std::ifstream in((path + ".log").toStdString());
    std::vector<std::string> problems;
    const std::vector<ReplayFrame> replay = LoadCandumpLog(
        in, [&](size_t line, const std::string& why) { problems.push_back(std::to_string(line) + why); });
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(replay.size(), sent.size());
    const std::string iface = CaptureInterfaceName(pty.SlavePath());
    const QByteArray text = ReadAll(path + ".log");
    EXPECT_TRUE(text.startsWith(QByteArray("(") + QByteArray::number(received[0].Micros() / 1000000)));
    EXPECT_TRUE(
        text.contains(QByteArray(" ") + QByteArray::fromStdString(iface) + " 123#0102030405060708\n"));
    EXPECT_TRUE(text.contains(" 7FF#R\n"));
    for (size_t i = 0; i < sent.size(); ++i) {
        ExpectSameOnTheBus(replay[i].message, sent[i], i);
        EXPECT_EQ(replay[i].micros, received[i].Micros()) << i;
    }

    // Opened in a fresh window: the trace shows the same frames with their own times, marked as
    // read from a log, and the data frames are fed to the charts.
    Side next(dir.filePath("cache2"));
    next.prompter.openFileAnswers.push_back(path + ".log");
    next.area.OpenRxLogClick();
    ASSERT_TRUE(next.Settle());
    EXPECT_EQ(Reports(next.prompter), QStringList());
    const std::vector<RxFrame> opened = next.Records();
    ASSERT_EQ(opened.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ExpectSameOnTheBus(opened[i].Msg, sent[i], i);
        EXPECT_EQ(opened[i].Micros(), received[i].Micros()) << i;
        EXPECT_TRUE(opened[i].FromLog()) << i;
    }
    ASSERT_EQ(next.fed.size(), 3u);  // the data frames only
    EXPECT_EQ(next.fed[1].MsgID, 0x18FF50E5u);

    // Saved again, frames that came from a log are written with the interface "can0".
    next.prompter.saveFileAnswers.push_back(dir.filePath("again.log"));
    next.area.SaveRxLogClick();
    ASSERT_TRUE(next.Settle());
    QByteArray expected = text;
    expected.replace(QByteArray(" ") + QByteArray::fromStdString(iface) + " ", " can0 ");
    EXPECT_EQ(ReadAll(dir.filePath("again.log")), expected);
}

// A cancelled save writes nothing: no new file, and an existing target (after the question to
// replace it) is left exactly as it was; declining the question does not start a save at all.
TEST(Capture, ACancelledSaveLeavesNoFileAndTheTargetUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Side side(dir.filePath("cache"));
    std::vector<CanMessage> frames;
    for (uint32_t i = 0; i < 300'000; ++i)
        frames.push_back(Numbered(i & 0x7FF));
    Receive(side.handOver, frames);
    side.area.RxPackageTimerTimer();
    ASSERT_EQ(side.area.LineCount(), frames.size());

    const QString existing = dir.filePath("kept.log");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("what was there\n");
    }
    const QString fresh = dir.filePath("fresh.log");
    struct Case {
        const char* name;
        QString target;
        bool replace;
    };
    const Case cases[] = {
        {"new file", fresh, true}, {"existing file", existing, true}, {"declined", existing, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        side.prompter.shown.clear();
        side.prompter.saveFileAnswers.push_back(c.target);
        side.prompter.questionAnswers.push_back(c.replace);
        side.area.SaveRxLogClick();
        if (side.area.Capture().Busy()) {
            QProgressDialog* progress = side.area.Capture().Progress();
            ASSERT_NE(progress, nullptr);
            QPushButton* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        ASSERT_TRUE(side.Settle());
        EXPECT_FALSE(QFile::exists(fresh));
        EXPECT_EQ(ReadAll(existing), "what was there\n");
        // Only the question (for the existing file) was shown; nothing else.
        for (const ScriptedPrompter::Shown& s : side.prompter.shown)
            EXPECT_TRUE(s.kind == ScriptedPrompter::Kind::SaveFileName ||
                        s.kind == ScriptedPrompter::Kind::Question);
    }
    // Nothing else was left in the folder (no temporary file).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.log"}));
}

// A log with lines that do not parse: every good line arrives, in order, and one report at the
// end names the bad lines' numbers. Received frames wait until the log is in, then follow it.
TEST(Capture, OpeningALogWithBadLinesKeepsEveryGoodLineAndNamesTheBadOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("mixed.log");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "(1700000000.000001) can0 100#11\n"
            "# a comment\n"
            "(1700000000.000002) can0 101#2222\n"
            "this is not a frame\n"
            "(1700000000.000003) can1 18FF50E5#R\n"
            "  can0  102   [1]  33\n"                        // candump's plain form: no time
            "(1700000000.000005)  can0  103   [2]  44 55\n"  // -ta form
            "(1700000000.000006) can0 1234#00\n");           // four digits: no identifier candump writes
    }
    Side side(dir.filePath("cache"));
    // A frame received before the open waits for the log.
    Receive(side.handOver, {Numbered(0x7AB)});
    side.prompter.openFileAnswers.push_back(path);
    side.area.OpenRxLogClick();
    ASSERT_TRUE(side.area.Capture().Busy());
    side.area.RxPackageTimerTimer();  // the receive tick leaves the queue alone meanwhile
    EXPECT_EQ(side.handOver.Size(), 1u);
    ASSERT_TRUE(side.Settle());
    side.area.RxPackageTimerTimer();

    const std::vector<RxFrame> got = side.Records();
    const uint32_t ids[] = {0x100, 0x101, 0x18FF50E5, 0x102, 0x103, 0x7AB};
    ASSERT_EQ(got.size(), std::size(ids));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].Msg.MsgID, ids[i]) << i;
    EXPECT_EQ(got[0].Micros(), 1'700'000'000'000'001);
    EXPECT_EQ(got[3].Micros(), 0);  // no time in the plain form
    EXPECT_TRUE(got[3].FromLog());
    EXPECT_EQ(got[4].Micros(), 1'700'000'000'000'005);
    EXPECT_FALSE(got[5].FromLog());
    EXPECT_EQ(side.fed.size(), 5u);  // the remote frame is shown, not charted

    ASSERT_EQ(side.prompter.shown.size(), 2u);  // the dialog, then one report
    const ScriptedPrompter::Shown& report = side.prompter.shown[1];
    EXPECT_EQ(report.title, "警告");
    EXPECT_EQ(report.text, "接收记录中有 2 行无法读取，已跳过：第 4、8 行。");
    EXPECT_TRUE(report.detail.startsWith("第 4 行："));

    // A file that cannot be opened is the standard error report, and nothing arrives.
    side.prompter.shown.clear();
    side.prompter.openFileAnswers.push_back(dir.filePath("missing.log"));
    side.area.OpenRxLogClick();
    ASSERT_TRUE(side.Settle());
    ASSERT_EQ(side.prompter.shown.size(), 2u);
    EXPECT_EQ(side.prompter.shown[1].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_EQ(side.prompter.shown[1].text, "打开接收记录失败");
    EXPECT_EQ(side.area.LineCount(), std::size(ids));
}

// What the window says when a log cannot be opened or saved, or some of its lines are skipped:
// Chinese words with what to do, the system's own text quoted after them.
TEST(Capture, FailuresAndSkippedLinesAreToldInTheWindowsWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.log"));
    const QString mend = QStringLiteral("可用文本编辑器改正这些行，再重新打开接收记录。");
    auto quoted = [](int error) {
        return QStringLiteral("“%1”").arg(QString::fromLocal8Bit(std::strerror(error)));
    };
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file of that name is written
        ScriptedPrompter::Kind kind;
        QString text;
        QString detail;  // for a save: how the detail starts (Qt's own words follow)
        bool save = false;
    };
    const std::vector<Case> cases = {
        {"missing.log", nullptr, ScriptedPrompter::Kind::ErrorReport, QStringLiteral("打开接收记录失败"),
         QStringLiteral("找不到这个文件或设备，请检查名称和路径是否正确。（系统信息：") + quoted(ENOENT) +
             QStringLiteral("）")},
        {"folder.log", nullptr, ScriptedPrompter::Kind::ErrorReport, QStringLiteral("打开接收记录失败"),
         QStringLiteral("这是一个文件夹，不是文件，请选择一个文件。（系统信息：") + quoted(EISDIR) +
             QStringLiteral("）")},
        {"edited.log",
         "(1732221905.458229) can0 43E#0090108C72344A7B\n"
         "(1732221905.458230) can0 43E# 00 90 10 8C 72 34 4A 7B\n",
         ScriptedPrompter::Kind::Message, QStringLiteral("接收记录中有 1 行无法读取，已跳过：第 2 行。"),
         QStringLiteral("第 2 行：帧之后还有多余的内容（一行只写一帧，数据中间不能有空格）\n") + mend},
        {"identifiers.log",
         "(1.000000) can0 1234#11\n"
         "(1.000001) can0 800#11\n"
         "(1.000002) can0 123#1\n",
         ScriptedPrompter::Kind::Message,
         QStringLiteral("接收记录中有 3 行无法读取，已跳过：第 1、2、3 行。"),
         QStringLiteral("第 1 行：标准帧ID必须是3位十六进制数，扩展帧ID必须是8位十六进制数\n"
                        "第 2 行：标准帧ID不能大于 7FF\n"
                        "第 3 行：数据的十六进制数字个数是奇数（每个字节两位）\n") +
             mend},
        // Nothing in a text editor makes these frames readable: no advice to edit them.
        {"bus.log",
         "(1.000000) can0 20000080#0000000000000000\n"
         "(1.000001) can0 123##1AA\n",
         ScriptedPrompter::Kind::Message, QStringLiteral("接收记录中有 2 行无法读取，已跳过：第 1、2 行。"),
         QStringLiteral("第 1 行：错误帧，接收区不显示\n第 2 行：CAN FD 帧，本程序不支持")},
        {"no-such-folder/saved.log", nullptr, ScriptedPrompter::Kind::ErrorReport,
         QStringLiteral("保存接收记录失败"),
         QStringLiteral(
             "无法在这个位置创建文件，请检查文件夹是否存在、是否有写入权限，或换一个位置。（系统信息：“"),
         true},
    };
    Side side(dir.filePath("cache"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.content != nullptr) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        side.prompter.shown.clear();
        if (c.save) {
            side.prompter.saveFileAnswers.push_back(path);
            side.area.SaveRxLogClick();
        } else {
            side.prompter.openFileAnswers.push_back(path);
            side.area.OpenRxLogClick();
        }
        ASSERT_TRUE(side.Settle());
        ASSERT_EQ(side.prompter.shown.size(), 2u);  // the file dialog, then one box
        const ScriptedPrompter::Shown& box = side.prompter.shown[1];
        EXPECT_EQ(box.kind, c.kind);
        EXPECT_EQ(box.text, c.text);
        if (c.save) {
            EXPECT_TRUE(box.detail.startsWith(c.detail)) << box.detail.toStdString();
            EXPECT_TRUE(box.detail.endsWith(QStringLiteral("”）"))) << box.detail.toStdString();
        } else {
            EXPECT_EQ(box.detail, c.detail);
        }
    }
}

// An empty display saves an empty log; a window closed while a save or an open runs stops them
// (the save leaves no file behind).
TEST(Capture, EmptyTracesAndWindowsClosedMidwayAreHandled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        Side side(dir.filePath("cache"));
        side.prompter.saveFileAnswers.push_back(dir.filePath("empty.log"));
        side.area.SaveRxLogClick();
        ASSERT_TRUE(side.Settle());
        EXPECT_EQ(Reports(side.prompter), QStringList());
        ASSERT_TRUE(QFile::exists(dir.filePath("empty.log")));
        EXPECT_EQ(ReadAll(dir.filePath("empty.log")), QByteArray());
    }
    const QString big = dir.filePath("big.log");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200'000; ++i)
            f.write("(1700000000.000001) can0 123#0102030405060708\n");
    }
    {
        Side side(dir.filePath("cache"));
        side.prompter.openFileAnswers.push_back(big);
        side.area.OpenRxLogClick();
        ASSERT_TRUE(side.area.Capture().Busy());
    }
    {
        Side side(dir.filePath("cache"));
        std::vector<CanMessage> frames(300'000, Numbered(5));
        Receive(side.handOver, frames);
        side.area.RxPackageTimerTimer();
        side.prompter.saveFileAnswers.push_back(dir.filePath("unfinished.log"));
        side.area.SaveRxLogClick();
        ASSERT_TRUE(side.area.Capture().Busy());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("unfinished.log")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.log", "empty.log"}));
}
