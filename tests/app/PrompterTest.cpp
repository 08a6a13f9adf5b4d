// The real prompter's boxes: a detail such as "串口打开失败！"'s device path and reason is shown on
// lines of its own, not wrapped into a narrow column; with Qt's own translation installed as the
// program does at start, a question's buttons speak the window's language.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <vector>

#include "QtPrompter.h"
#include "QtTranslation.h"

namespace {

// Shows one box through the prompter and gives the width its detail label had on screen.
template <class Show>
int DetailWidthShown(Show&& show) {
    // The width stays −1 if no modal message box or no detail label is found.
    int width = -1;
    // show() blocks in the box's own event loop, so this queued call runs while the box is up,
    // records the label's width, and closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // qt_msgbox_informativelabel is the object name Qt gives the label that holds a message
        // box's informative text.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            width = label->width();
        // Accepting the box lets show() return.
        box->accept();
    });
    show();
    return width;
}

TEST(QtPrompterTest, ALongDetailLineIsNotWrappedIntoANarrowBox) {
    QtPrompter prompter;
    const QString path = QStringLiteral("/dev/serial/by-id/usb-Varnel_Adapter_0123456789-if00-port0");
    const QString detail = path + QStringLiteral(": Permission denied");
    const int needed = QFontMetrics(QApplication::font()).horizontalAdvance(detail);
    // If even the widest box could not fit the text on one line, wrapping it would be correct, so
    // the check would prove nothing.
    ASSERT_LT(needed, 560) << "the detail must fit the widest box for this check";

    const int messageWidth = DetailWidthShown(
        [&] { prompter.Message(QString(), QStringLiteral("串口打开失败！"), Prompter::Icon::None, detail); });
    // A label at least as wide as the text shows the text on one line.
    EXPECT_GE(messageWidth, needed);
    const int reportWidth =
        DetailWidthShown([&] { prompter.ErrorReport(QStringLiteral("打开串口失败"), detail); });
    EXPECT_GE(reportWidth, needed);
    EXPECT_FALSE(prompter.Showing());
}

TEST(QtPrompterTest, TheDeleteQuestionsButtonsReadChineseWithQtsTranslation) {
    // The translation is removed and deleted after the question so that later tests run without
    // it.
    QTranslator* translation = InstallQtTranslation(*qApp);
    ASSERT_NE(translation, nullptr) << "Qt's Chinese translation is part of the set-up";
    QtPrompter prompter;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QMessageBox::StandardButton which : {QMessageBox::Ok, QMessageBox::Cancel})
            if (QAbstractButton* button = box->button(which)) buttons << button->text();
        // Clicking Cancel makes Question return false.
        box->button(QMessageBox::Cancel)->click();
    });
    const bool answer = prompter.Question(QStringLiteral("警告"), QStringLiteral("确定删除该页面？"),
                                          Prompter::Icon::Information);
    QCoreApplication::removeTranslator(translation);
    delete translation;

    EXPECT_EQ(buttons, QStringList({QStringLiteral("确定"), QStringLiteral("取消")}));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(prompter.Showing());
}

TEST(QtPrompterTest, TheYesNoQuestionSpeaksChineseAndClosingItCancels) {
    QtPrompter prompter;
    // Only the first round records button texts.
    QStringList buttons;
    // Each round answers the next box: a button, or its close button.
    std::vector<std::function<void(QMessageBox*)>> rounds = {
        [&](QMessageBox* box) {
            for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(which)) buttons << button->text();
            box->button(QMessageBox::Yes)->click();
        },
        [](QMessageBox* box) { box->button(QMessageBox::No)->click(); },
        [](QMessageBox* box) { box->close(); },
    };
    std::vector<Prompter::Answer> answers;
    // Each round queues its own single-shot before YesNo blocks. The lambda captures round by
    // reference, which stays valid because YesNo returns only after that box is closed.
    for (auto& round : rounds) {
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) round(box);
        });
        answers.push_back(
            prompter.YesNo(QStringLiteral("保存接收记录"), QStringLiteral("是否只保存当前显示的行？")));
    }
    EXPECT_EQ(buttons, QStringList({QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}));
    // Closing the box without pressing a button counts as Cancel.
    EXPECT_EQ(answers, (std::vector<Prompter::Answer>{Prompter::Answer::Yes, Prompter::Answer::No,
                                                      Prompter::Answer::Cancel}));
    EXPECT_FALSE(prompter.Showing());
}

}  // namespace
