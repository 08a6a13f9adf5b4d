#include <gtest/gtest.h>

#include <QAccessible>

#include "LinkSender.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "TestFrames.h"
#include "TxPage.h"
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

// "定时发送" toggled by an accessibility client alone (no click) starts the timed send on the
// line, and toggled again stops it.
TEST_F(TxEndToEndTest, TheTimedSendIsStartedAndStoppedThroughAccessibility) {
    rig->AddRow("1", true);
    rig->area->SetPortOpen(true);
    rig->interval->setText("10");
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(rig->autoSend);
    ASSERT_TRUE(box && box->actionInterface());
    EXPECT_EQ(box->text(QAccessible::Name), "定时发送");
    EXPECT_FALSE(box->state().checked);
    ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(box->state().checked);
    const std::vector<uint8_t> one = EncodeRecord(RowRecord(1));
    ASSERT_EQ(ReadWhileRunning(one.size()), one);
    EXPECT_EQ(ReadWhileRunning(one.size()), one);  // the next pass, after the interval

    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(box->state().checked);
    EXPECT_FALSE(rig->timer->isActive());
    QTest::qWait(5);
    pty.Drain(std::chrono::milliseconds(5));  // a frame already on its way
    QTest::qWait(40);
    EXPECT_TRUE(pty.Drain(std::chrono::milliseconds(5)).empty());
}

// The mouse, the space key and the accessibility action each run the box's handler once per
// toggle, on and off alike.
TEST_F(TxEndToEndTest, EveryWayOfTogglingTheTimedSendRunsItsHandlerOnce) {
    rig->area->SetPortOpen(true);
    int runs = 0;
    QObject::connect(rig->area->Page(0), &TxPage::AutoSendClicked, [&runs] { ++runs; });
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(rig->autoSend);
    ASSERT_TRUE(box && box->actionInterface());
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"mouse", [&] { QTest::mouseClick(rig->autoSend, Qt::LeftButton); }},
        {"space", [&] { QTest::keyClick(rig->autoSend, Qt::Key_Space); }},
        {"accessibility",
         [&] { box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); }},
    };
    for (const auto& [way, toggle] : ways) {
        runs = 0;
        toggle();
        EXPECT_EQ(runs, 1) << way;
        EXPECT_TRUE(rig->autoSend->isChecked()) << way;
        EXPECT_TRUE(rig->timer->isActive()) << way;
        toggle();
        EXPECT_EQ(runs, 2) << way;
        EXPECT_FALSE(rig->timer->isActive()) << way;
    }
}
}  // namespace
