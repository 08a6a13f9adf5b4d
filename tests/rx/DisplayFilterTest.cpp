#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "DisplayFilter.h"
#include "ShownLines.h"

namespace {

CanMessage Frame(uint32_t id, bool extended) {
    CanMessage m{};
    m.MsgID = id;
    m.Format = extended ? 1 : 0;
    return m;
}

struct Sample {
    uint32_t id;
    bool extended;
    bool shown;
};

struct Good {
    const char* text;
    std::vector<Sample> samples;
};

}  // namespace

TEST(DisplayFilterText, GoodTextsShowAndHideTheLinesTheySay) {
    const std::vector<Good> table = {
        {"", {{0x7DF, false, true}, {0x18FF50E5, true, true}}},
        {" ,, ", {{0x123, false, true}}},
        // Three digits or fewer: standard frames only; four to eight: extended only.
        {"7DF", {{0x7DF, false, true}, {0x7DF, true, false}, {0x7DE, false, false}}},
        {"000007DF", {{0x7DF, true, true}, {0x7DF, false, false}}},
        {"18FF50E5, 100-1FF",
         {{0x18FF50E5, true, true},
          {0x100, false, true},
          {0x1FF, false, true},
          {0x200, false, false},
          {0x18FF50E6, true, false},
          {0x150, true, false}}},
        // Hide only: everything not hidden is shown.
        {"!7DF, !700-70F",
         {{0x7DF, false, false}, {0x705, false, false}, {0x710, false, true}, {0x7DF, true, true}}},
        // Hide wins where both match.
        {"700-7FF !7DF", {{0x7DE, false, true}, {0x7DF, false, false}, {0x123, false, false}}},
        {"100 - 1ff, ! 1f0", {{0x150, false, true}, {0x1F0, false, false}}},
        {"1000-1FFF,1800-2FFF !2000-20FF",
         {{0x1000, true, true}, {0x2FFF, true, true}, {0x2050, true, false}, {0x3000, true, false}}},
        // A standard frame beyond three hex digits is matched by no standard item.
        {"!123", {{0x1234, false, true}}},
        {"123", {{0x1234, false, false}}},
        // "0x" as the trace prints identifiers; the digits after it say the kind.
        {"0x7DF", {{0x7DF, false, true}, {0x7DE, false, false}, {0x7DF, true, false}}},
        {"0X100 - 0x1ff, !0x150", {{0x100, false, true}, {0x150, false, false}, {0x1FF, false, true}}},
        {"0x18FF50E5", {{0x18FF50E5, true, true}, {0x18FF50E4, true, false}}},
        {"0x000007DF", {{0x7DF, true, true}, {0x7DF, false, false}}},
        // The largest identifier of each kind.
        {"7FF, 1FFFFFFF", {{0x7FF, false, true}, {0x1FFFFFFF, true, true}, {0x7FE, false, false}}},
        {"!0-7FF", {{0x7FF, false, false}, {0x0, false, false}, {0x7FF, true, true}}},
    };
    for (const Good& g : table) {
        QString error = QStringLiteral("untouched");
        const std::optional<DisplayFilter> f = DisplayFilter::Parse(QString::fromUtf8(g.text), &error);
        ASSERT_TRUE(f.has_value()) << g.text << ": " << error.toStdString();
        EXPECT_EQ(error, QStringLiteral("untouched")) << g.text;
        for (const Sample& s : g.samples)
            EXPECT_EQ(f->Shows(Frame(s.id, s.extended)), s.shown)
                << g.text << " id " << std::hex << s.id << (s.extended ? " extended" : " standard");
    }
    EXPECT_TRUE(DisplayFilter::Parse(QString())->Empty());
    EXPECT_FALSE(DisplayFilter::Parse(QStringLiteral("!1"))->Empty());
}

TEST(DisplayFilterText, BadTextsNameEveryBadPart) {
    const std::vector<std::pair<const char*, const char*>> table = {
        {"12G", "无法识别: 12G"},
        {"100, 12G, 7DF", "无法识别: 12G"},
        {"!", "无法识别: !"},
        {"123456789", "无法识别: 123456789"},
        {"100-", "无法识别: 100-"},
        {"-100", "无法识别: -100"},
        {"0x", "无法识别: 0x"},
        {"0x0x7DF", "无法识别: 0x0x7DF"},
        {"0x123456789", "无法识别: 0x123456789"},
        {"1-2-3", "无法识别: 1-2-3"},
        {"!!7DF", "无法识别: !!7DF"},
        {"100-1FFFF", "范围两端须同为标准帧或扩展帧: 100-1FFFF"},
        {"1FF-100", "范围起点大于终点: 1FF-100"},
        // No frame carries these: three digits above 7FF, eight above 1FFFFFFF.
        {"800", "标准帧ID最大为7FF: 800"},
        {"!0xFFF", "标准帧ID最大为7FF: !0xFFF"},
        {"700-8FF", "标准帧ID最大为7FF: 700-8FF"},
        {"20000000", "扩展帧ID最大为1FFFFFFF: 20000000"},
        {"1000-FFFFFFFF", "扩展帧ID最大为1FFFFFFF: 1000-FFFFFFFF"},
        // Every bad part, one a line, in the order written.
        {"12G 100, 800 ! 1FF-100, 7DF, 0xZZ",
         "无法识别: 12G\n标准帧ID最大为7FF: 800\n范围起点大于终点: !1FF-100\n无法识别: 0xZZ"},
    };
    for (const auto& [text, message] : table) {
        QString error;
        EXPECT_FALSE(DisplayFilter::Parse(QString::fromUtf8(text), &error).has_value()) << text;
        EXPECT_EQ(error, QString::fromUtf8(message)) << text;
    }
}

TEST(ShownLinesList, KeepsSequencesBeyondTwoToTheThirtyTwoAtFourBytesALine) {
    ShownLines lines;
    std::vector<uint64_t> seqs;
    for (uint64_t i = 0; i < 3 * ShownLines::kBlockLines + 5; ++i)
        seqs.push_back(i * 3);
    // Lines billions apart start blocks of their own.
    seqs.push_back(seqs.back() + (uint64_t(1) << 32) + 7);
    seqs.push_back(seqs.back() + 1);
    seqs.push_back(seqs.back() + (uint64_t(5) << 32));
    for (uint64_t s : seqs)
        lines.Append(s);
    ASSERT_EQ(lines.Size(), seqs.size());
    for (size_t i = 0; i < seqs.size(); i += 997)
        EXPECT_EQ(lines.At(i), seqs[i]);
    for (size_t i = seqs.size() - 4; i < seqs.size(); ++i) {
        EXPECT_EQ(lines.At(i), seqs[i]);
        EXPECT_EQ(lines.LowerBound(seqs[i]), i);
        EXPECT_EQ(lines.LowerBound(seqs[i] + 1), i + 1);
    }
    EXPECT_EQ(lines.LowerBound(4), 2u);  // 0 and 3

    // The same lines handed over as a scan's finds (runs of offsets from a base) make the same list.
    ShownLines runs;
    for (size_t i = 0; i < seqs.size();) {
        std::vector<uint32_t> offsets;
        const uint64_t base = seqs[i] - 1;
        while (i < seqs.size() && offsets.size() < 777 && seqs[i] - base <= 0xFFFFFFFFu)
            offsets.push_back(static_cast<uint32_t>(seqs[i++] - base));
        runs.AppendRun(base, offsets.data(), offsets.size());
    }
    ASSERT_EQ(runs.Size(), seqs.size());
    for (size_t i = 0; i < seqs.size(); ++i)
        ASSERT_EQ(runs.At(i), seqs[i]) << i;
    // Full blocks hold exactly their lines; only the newest keeps spare room.
    EXPECT_LE(lines.Bytes(), 4 * seqs.size() + 4 * ShownLines::kBlockLines +
                                 64 * (seqs.size() / ShownLines::kBlockLines + 4));

    // Lines leave from the front; positions count from the oldest held.
    EXPECT_EQ(lines.DropBefore(ShownLines::kBlockLines * 3 + 1), ShownLines::kBlockLines + 1);
    EXPECT_EQ(lines.At(0), seqs[ShownLines::kBlockLines + 1]);
    EXPECT_EQ(lines.Size(), seqs.size() - ShownLines::kBlockLines - 1);
    EXPECT_EQ(lines.LowerBound(0), 0u);
    EXPECT_EQ(lines.DropBefore(seqs.back() + 1), seqs.size() - ShownLines::kBlockLines - 1);
    EXPECT_TRUE(lines.Empty());
}
