#include <gtest/gtest.h>

#include "LinkSender.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "TestFrames.h"
#include "TxUiSupport.h"

namespace {
// The transmit area on a real link: RT_CAN opened on a pseudo-terminal's slave.
class TxEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(can.Open(pty.SlavePath(), 115200));
        rig = std::make_unique<AreaRig>(dir, sender);
        ASSERT_TRUE(rig->db && rig->view);
    }
    void TearDown() override {
        rig.reset();
        can.Close();
    }
    // Reads from the line while the user-interface thread keeps running its timers.
    std::vector<uint8_t> ReadWhileRunning(size_t count, int limitMs = 3000) {
        std::vector<uint8_t> got;
        WaitFor(
            [&] {
                const auto more = pty.ReadAvailable(count - got.size());
                got.insert(got.end(), more.begin(), more.end());
                return got.size() >= count;
            },
            limitMs);
        return got;
    }
    // The record of a row added by AddRow: extended, eight data bytes 01 02 .. 08.
    static CanMessage RowRecord(uint32_t id) { return SeededFrame(id, 1, 1); }

    QTemporaryDir dir;
    PtyPair pty;
    RT_CAN can;
    LinkSender sender{can};
    std::unique_ptr<AreaRig> rig;
};

TEST_F(TxEndToEndTest, ATickedRowGoesOnTheWireExactly) {
    rig->AddRow("18FF50E5", true);
    rig->AddRow("55", false);
    rig->area->SetPortOpen(true);
    QTest::mouseClick(rig->sendButton, Qt::LeftButton);
    const std::vector<uint8_t> expected = EncodeRecord(RowRecord(0x18FF50E5));
    EXPECT_EQ(ReadWhileRunning(expected.size()), expected);
    QTest::qWait(20);
    EXPECT_TRUE(pty.Drain(std::chrono::milliseconds(20)).empty());
}

TEST_F(TxEndToEndTest, EnterInTheGridSendsLikeTheButton) {
    rig->AddRow("AA55", true);
    rig->area->SetPortOpen(true);
    rig->view->setFocus();
    rig->view->setCurrentIndex(rig->model->index(0, 1));
    QTest::keyClick(rig->view, Qt::Key_Enter);
    const std::vector<uint8_t> expected = EncodeRecord(RowRecord(0xAA55));
    EXPECT_EQ(ReadWhileRunning(expected.size()), expected);
}

TEST_F(TxEndToEndTest, AClosedLinkWritesNothingAndTheTimedSendGoesOn) {
    rig->AddRow("1", true);
    rig->area->SetPortOpen(true);
    rig->interval->setText("10");
    QTest::mouseClick(rig->autoSend, Qt::LeftButton);
    const std::vector<uint8_t> one = EncodeRecord(RowRecord(1));
    ASSERT_EQ(ReadWhileRunning(one.size()), one);

    can.Close();
    rig->area->SetPortOpen(false);
    QTest::qWait(30);
    pty.Drain(std::chrono::milliseconds(5));  // a frame already on its way
    QTest::qWait(60);
    EXPECT_TRUE(pty.Drain(std::chrono::milliseconds(5)).empty());
    EXPECT_TRUE(rig->timer->isActive());

    // Reopening lets the frames go out again without a click.
    ASSERT_TRUE(can.Open(pty.SlavePath(), 115200));
    rig->area->SetPortOpen(true);
    EXPECT_EQ(ReadWhileRunning(one.size()), one);
}
}  // namespace
