// The capture log reader over real files in a temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureLog.h"
#include "CaptureLogReader.h"
#include "TestFrames.h"

namespace {

// Each test gets its own new folder. Write records each file it creates so TearDown can unlink
// them all before removing the folder, because rmdir only removes an empty directory.
class CaptureLogReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array;
        // ASSERT_NE ends SetUp and the test when no folder could be made.
        char pattern[] = "/tmp/varnel-caplog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        for (const std::string& f : files_)
            ::unlink(f.c_str());
        ::rmdir(folder_.c_str());
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // whole before any reader opens it; binary mode keeps "\r\n" as given, so the file size
        // equals text.size().
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }
    // Reads everything in calls of at most perCall frames.
    static std::vector<CapturedFrame> ReadAll(CaptureLogReader& reader, size_t perCall) {
        std::vector<CapturedFrame> frames;
        size_t calls = 0;
        // Read appends to frames, so the vector gathers each call's frames in file order. The cap
        // of 100000 calls turns a reader that never reaches its end into a failure instead of a
        // hang.
        while (!reader.AtEnd()) {
            const size_t n = reader.Read(frames, perCall);
            EXPECT_LE(n, perCall);
            EXPECT_LT(++calls, 100000u);
            if (calls >= 100000u) break;
        }
        return frames;
    }

    std::string folder_;
    std::vector<std::string> files_;
};

TEST_F(CaptureLogReaderTest, FramesProblemsAndProgressOverAnyBlockSize) {
    std::string text;
    text += "(1700000000.000001) can0 123#0102\r\n";                    // 1
    text += "# a comment\n";                                            // 2
    text += "(1700000000.000002)  can0  18FF50E5   [1]  AA\n";          // 3
    text += "not a frame at all\n";                                     // 4
    text += "\r\n";                                                     // 5
    text += "(1700000000.000003) can0 20000080#0000000000000000\n";     // 6
    text += "  can0  7FF   [2]  remote request\n";                      // 7
    text += "(1700000000.000004) can0 123##0AA\n";                      // 8
    text += "(1700000000.000004) can0 43E# 00 90 10 8C 72 34 4A 7B\n";  // 9, text after the frame
    text += "(1700000000.000005) can0 00000001#1122334455667788";       // 10, no line end
    const std::string path = Write("mixed.log", text);

    // Block sizes that split lines anywhere, down to blocks shorter than most lines.
    for (size_t block : {size_t{64}, size_t{80}, size_t{97}, size_t{1} << 20}) {
        // A quota of one frame per call makes the reader stop and resume after every frame, across
        // block edges too; 1000 reads the whole file in one call.
        for (size_t perCall : {size_t{1}, size_t{2}, size_t{1000}}) {
            SCOPED_TRACE("block " + std::to_string(block) + ", per call " + std::to_string(perCall));
            CaptureLogReader reader(path, block);
            EXPECT_EQ(reader.Error(), 0);
            // FileSize is known straight after construction, before any Read.
            EXPECT_EQ(reader.FileSize(), text.size());
            const std::vector<CapturedFrame> frames = ReadAll(reader, perCall);
            EXPECT_EQ(reader.Error(), 0);
            EXPECT_EQ(reader.BytesConsumed(), text.size());
            // LinesRead counts every line, including comment and blank lines and the last line
            // without its '\n'.
            EXPECT_EQ(reader.LinesRead(), 10u);
            ASSERT_EQ(frames.size(), 4u);
            EXPECT_TRUE(frames[0].hasTime);
            EXPECT_EQ(frames[0].micros, 1700000000000001);
            EXPECT_TRUE(SameRecord(frames[0].message, MakeFrame(0x123, 0, 0, 2, {1, 2})));
            EXPECT_EQ(frames[1].micros, 1700000000000002);
            EXPECT_TRUE(SameRecord(frames[1].message, MakeFrame(0x18FF50E5, 1, 0, 1, {0xAA})));
            EXPECT_FALSE(frames[2].hasTime);
            EXPECT_TRUE(SameRecord(frames[2].message, MakeFrame(0x7FF, 0, 1, 2, {})));
            EXPECT_EQ(frames[3].micros, 1700000000000005);
            EXPECT_TRUE(SameRecord(frames[3].message,
                                   MakeFrame(1, 1, 0, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})));
            EXPECT_EQ(reader.SkippedLines(), 4u);
            ASSERT_EQ(reader.FirstProblems().size(), 4u);
            // Problem line numbers count from 1 over all lines, so comment and blank lines still
            // advance them.
            EXPECT_EQ(reader.FirstProblems()[0].line, 4u);
            EXPECT_EQ(reader.FirstProblems()[0].fault, CaptureFault::IdLength);
            EXPECT_EQ(reader.FirstProblems()[1].line, 6u);
            EXPECT_EQ(reader.FirstProblems()[1].fault, CaptureFault::ErrorFrame);
            EXPECT_EQ(reader.FirstProblems()[2].line, 8u);
            EXPECT_EQ(reader.FirstProblems()[2].fault, CaptureFault::FdFrame);
            EXPECT_EQ(reader.FirstProblems()[3].line, 9u);
            EXPECT_EQ(reader.FirstProblems()[3].fault, CaptureFault::TextAfterFrame);
            // Reading on at the end gives nothing.
            std::vector<CapturedFrame> more;
            EXPECT_EQ(reader.Read(more, 10), 0u);
        }
    }
}

TEST_F(CaptureLogReaderTest, ALineLongerThanTheBlockIsSkippedAndCounted) {
    const std::string good = "(1.000000) can0 123#11\n";
    for (bool lastLine : {false, true}) {
        SCOPED_TRACE(lastLine ? "long last line" : "long middle line");
        std::string text =
            good + "(2.000000) can0 123#" + std::string(300, '0') + (lastLine ? "" : "\n" + good);
        const std::string path = Write(lastLine ? "long-last.log" : "long.log", text);
        CaptureLogReader reader(path, 64);
        const std::vector<CapturedFrame> frames = ReadAll(reader, 100);
        EXPECT_EQ(reader.Error(), 0);
        EXPECT_EQ(frames.size(), lastLine ? 1u : 2u);
        EXPECT_EQ(reader.LinesRead(), lastLine ? 2u : 3u);
        EXPECT_EQ(reader.SkippedLines(), 1u);
        ASSERT_EQ(reader.FirstProblems().size(), 1u);
        EXPECT_EQ(reader.FirstProblems()[0].line, 2u);
        EXPECT_EQ(reader.FirstProblems()[0].fault, CaptureFault::LineTooLong);
        // The bytes of the too-long line are consumed, not left behind, so progress still reaches
        // the file size in both cases.
        EXPECT_EQ(reader.BytesConsumed(), text.size());
    }
}

TEST_F(CaptureLogReaderTest, OnlyTheFirstProblemsAreKeptButAllAreCounted) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += i % 2 == 0 ? "bad line\n" : "(1.000000) can0 123#\n";
    const std::string path = Write("many-bad.log", text);
    CaptureLogReader reader(path);
    // Seven per call does not divide 12, so the last call returns fewer frames than its quota.
    const std::vector<CapturedFrame> frames = ReadAll(reader, 7);
    EXPECT_EQ(frames.size(), 12u);
    EXPECT_EQ(reader.SkippedLines(), 13u);
    ASSERT_EQ(reader.FirstProblems().size(), CaptureLogReader::kKeptProblems);
    for (size_t i = 0; i < CaptureLogReader::kKeptProblems; ++i)
        EXPECT_EQ(reader.FirstProblems()[i].line, 2 * i + 1);
}

TEST_F(CaptureLogReaderTest, WhatTheFormatterWritesIsReadBack) {
    std::string text;
    std::vector<CanMessage> written;
    char line[kCaptureLineMax];
    for (uint32_t i = 0; i < 5000; ++i) {
        // Even i gives a standard identifier masked to 11 bits and odd i an extended one; the
        // largest, 4999 * 7919 = 39586981, stays below 1FFFFFFF, so no identifier is cut on
        // writing.
        CanMessage m = SeededFrame(i % 2 == 0 ? i & 0x7FF : i * 7919u, static_cast<uint8_t>(i), i % 2, 0);
        m.DataLen = static_cast<uint8_t>(i % 9);
        // Bytes past DataLen are cleared, because a line carries only DataLen bytes.
        for (uint8_t b = m.DataLen; b < 8; ++b)
            m.Data[b] = 0;
        // Every 11th frame is made remote, with its data cleared because a remote line writes no
        // data bytes.
        if (i % 11 == 0) {
            m.Type = 1;
            std::memset(m.Data, 0, sizeof m.Data);
        }
        written.push_back(m);
        // FormatCaptureLine returns the number of characters it wrote, so only those are appended;
        // the times step by 250 microseconds.
        text.append(line, FormatCaptureLine(int64_t{1700000000000000} + i * 250, "ttyACM0", m, line));
    }
    const std::string path = Write("saved.log", text);
    // With 4096-byte blocks, many of the 5000 lines straddle a block edge.
    CaptureLogReader reader(path, 4096);
    const std::vector<CapturedFrame> frames = ReadAll(reader, 1000);
    EXPECT_EQ(reader.SkippedLines(), 0u);
    ASSERT_EQ(frames.size(), written.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].micros, int64_t{1700000000000000} + static_cast<int64_t>(i) * 250);
        EXPECT_TRUE(SameRecord(frames[i].message, written[i])) << "frame " << i;
    }
}

TEST_F(CaptureLogReaderTest, ProgressFollowsTheLinesHandled) {
    const std::string first = "(1.000000) can0 123#11\n";
    const std::string second = "bad\n(2.000000) can0 123#22\n";
    const std::string path = Write("progress.log", first + second + first);
    CaptureLogReader reader(path);
    std::vector<CapturedFrame> frames;
    // The reader stops right after the line that fills the quota, so progress stands at the end of
    // the first line, not at the end of a buffered block.
    ASSERT_EQ(reader.Read(frames, 1), 1u);
    EXPECT_EQ(reader.BytesConsumed(), first.size());
    // The second call passes the bad line on its way to the next frame, so the bad line's bytes
    // count as consumed too.
    ASSERT_EQ(reader.Read(frames, 1), 1u);
    EXPECT_EQ(reader.BytesConsumed(), first.size() + second.size());
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Read(frames, 5), 1u);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.BytesConsumed(), reader.FileSize());
}

TEST_F(CaptureLogReaderTest, AFileThatCannotBeReadIsReportedNotShownEmpty) {
    CaptureLogReader missing(folder_ + "/no-such.log");
    // A file that cannot be opened reports its errno at once and is already at its end, so a read
    // loop over it ends immediately.
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_TRUE(missing.AtEnd());
    std::vector<CapturedFrame> frames;
    EXPECT_EQ(missing.Read(frames, 10), 0u);

    // A folder opens but fails on the first read.
    CaptureLogReader folder(folder_);
    EXPECT_EQ(folder.Read(frames, 10), 0u);
    EXPECT_TRUE(folder.AtEnd());
    EXPECT_EQ(folder.Error(), EISDIR);

    const std::string empty = Write("empty.log", "");
    // An empty file is not an error: the first Read finds its end with zero lines.
    CaptureLogReader nothing(empty);
    EXPECT_EQ(nothing.Read(frames, 10), 0u);
    EXPECT_TRUE(nothing.AtEnd());
    EXPECT_EQ(nothing.Error(), 0);
    EXPECT_EQ(nothing.LinesRead(), 0u);
}

}  // namespace
