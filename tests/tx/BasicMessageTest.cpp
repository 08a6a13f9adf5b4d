/*
 * Checks how a basic send grid row becomes a CanMessage, and how SendEngine::SendRow handles such
 * rows. The first test loads one StoredTxRecord per case into a fresh TxGridModel, builds row 0
 * with MakeBasicMessage and compares every field of the result. The second test sends three rows
 * through a registered SendControl and watches the shared pending counter, the recorded frames,
 * the prompter text and the focused cell.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>

#include "RowFrame.h"
#include "ScriptedPrompter.h"
#include "SendEngine.h"
#include "TxColumns.h"
#include "TxTestSupport.h"

namespace {
// One row's cells as typed, and the frame it must give.
struct MessageCase {
    const char* name;
    const char* id;
    const char* len;
    // A null entry leaves that cell of the record as it was, and an initializer of {} makes all
    // eight entries null.
    std::array<const char*, 8> data;
    const char* format;
    const char* type;
    uint32_t msgId;
    // Expected contents of all eight data bytes, zero where none is given.
    std::array<uint8_t, 8> bytes;
    uint8_t dataLen, frameFormat, frameType;
};

TEST(BuildBasicMessage, RowCellsBecomeTheRecord) {
    const MessageCase cases[] = {
        {"all cells",
         "18FF50E5",
         "8",
         {"1", "2", "3", "4", "5", "6", "7", "FF"},
         "扩展帧",
         "数据帧",
         0x18FF50E5,
         {1, 2, 3, 4, 5, 6, 7, 0xFF},
         8,
         1,
         0},
        {"above 7FFFFFFF", "FFFFFFFF", "0", {}, "标准帧", "数据帧", 0xFFFFFFFF, {}, 0, 0, 0},
        {"nine significant digits", "123456789", "1", {"a"}, "扩展帧", "数据帧", 0, {0x0A}, 1, 1, 0},
        {"not masked to 11 bits", "7FF1", "2", {}, "标准帧", "数据帧", 0x7FF1, {}, 2, 0, 0},
        {"empty cells give 0", "1", "", {"", "", "", "", "", "", "", ""}, "", "", 1, {}, 0, 0, 0},
        {"bytes beyond the length travel",
         "2",
         "1",
         {"11", "22"},
         "扩展帧",
         "远程帧",
         2,
         {0x11, 0x22},
         1,
         1,
         1},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TxGridModel grid(BasicTxColumns());
        StoredTxRecord rec;
        rec.MsgID = QString::fromUtf8(c.id);
        rec.DataLen = QString::fromUtf8(c.len);
        for (int i = 0; i < 8; ++i) {
            // Only non-null cells are assigned, so cases written with {} leave the record's Data
            // cells unset.
            if (c.data[size_t(i)]) rec.Data[size_t(i)] = QString::fromUtf8(c.data[size_t(i)]);
        }
        rec.Format = QString::fromUtf8(c.format);
        rec.Type = QString::fromUtf8(c.type);
        grid.LoadRows({rec});
        const std::optional<CanMessage> m = MakeBasicMessage(grid, 0);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->MsgID, c.msgId);
        // All eight bytes are compared whatever DataLen says, so bytes past the length must still
        // arrive.
        EXPECT_EQ(0, std::memcmp(m->Data, c.bytes.data(), 8));
        EXPECT_EQ(m->DataLen, c.dataLen);
        EXPECT_EQ(m->ReplyFlag, 0);
        EXPECT_EQ(m->Format, c.frameFormat);
        EXPECT_EQ(m->Type, c.frameType);
    }
}

TEST(BuildBasicMessage, RemoteFramesCountAndEmptyIdSendsNothing) {
    TxGridModel grid(BasicTxColumns());
    StoredTxRecord remote = StoredRow({"1", "10", "0"});
    remote.Type = QStringLiteral("远程帧");
    StoredTxRecord data = StoredRow({"1", "20", "0"});
    StoredTxRecord noId = StoredRow({"1", "", "0"});
    grid.LoadRows({remote, data, noId});

    RecordingSender sender;
    sender.onSend = [](const CanMessage&) {};
    // Starts at 5 so that any change of the count can be seen.
    int32_t pending = 5;
    ScriptedPrompter prompter;
    SendEngine engine(sender, pending, prompter);
    FakeSendBox box;
    QTimer timer;
    SendControl& sc = engine.RegisterBasicSendControl(
        std::make_unique<SendControl>(nullptr, &box, &timer, &grid, BasicRowFrame));

    // The count grows before the send, also when the link would not write it.
    int32_t pendingAtSend = -1;
    sender.onSend = [&](const CanMessage&) { pendingAtSend = pending; };
    // Row 0 holds the remote frame, and the count already reads 6 inside onSend.
    EXPECT_EQ(engine.SendRow(sc, 0), RowSendOutcome::Sent);
    EXPECT_EQ(pendingAtSend, 6);
    EXPECT_EQ(engine.SendRow(sc, 1), RowSendOutcome::Sent);
    // The data frame of row 1 leaves the count at 6.
    EXPECT_EQ(pending, 6);
    // With an empty identifier no frame is sent: the outcome is Shown, one message is given and
    // the focus goes to that row's identifier cell.
    EXPECT_EQ(engine.SendRow(sc, 2), RowSendOutcome::Shown);
    EXPECT_EQ(sender.frames.size(), 2u);
    ASSERT_EQ(prompter.Texts(), QStringList{QStringLiteral("ID不能为空")});
    ASSERT_EQ(box.focused.size(), 1u);
    EXPECT_EQ(box.focused[0], std::make_pair(2, int(BasicColumn::kId)));
}
}  // namespace
