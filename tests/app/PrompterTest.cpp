// The real prompter's boxes: a detail such as "串口打开失败！"'s device path and reason is shown on
// lines of its own, not wrapped into a narrow column.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "QtPrompter.h"

namespace {

// Shows one box through the prompter and gives the width its detail label had on screen.
template <class Show>
int DetailWidthShown(Show&& show) {
    int width = -1;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            width = label->width();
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
    ASSERT_LT(needed, 560) << "the detail must fit the widest box for this check";

    const int messageWidth = DetailWidthShown(
        [&] { prompter.Message(QString(), QStringLiteral("串口打开失败！"), Prompter::Icon::None, detail); });
    EXPECT_GE(messageWidth, needed);
    const int reportWidth =
        DetailWidthShown([&] { prompter.ErrorReport(QStringLiteral("打开串口失败"), detail); });
    EXPECT_GE(reportWidth, needed);
    EXPECT_FALSE(prompter.Showing());
}

}  // namespace
