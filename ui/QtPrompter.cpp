#include "QtPrompter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>

namespace {
QMessageBox::Icon ToQt(Prompter::Icon icon) {
    switch (icon) {
        case Prompter::Icon::Information:
            return QMessageBox::Information;
        case Prompter::Icon::Warning:
            return QMessageBox::Warning;
        case Prompter::Icon::Critical:
            return QMessageBox::Critical;
        case Prompter::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A detail such as a device path with the system's reason reads badly when the box wraps it
// into a narrow column: the box grows to the detail's longest line, up to a sensible width.
void FitDetail(QMessageBox& box, const QString& detail) {
    if (detail.isEmpty()) return;
    box.setInformativeText(detail);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) return;
    const QFontMetrics fm(label->font());
    int widest = 0;
    for (const QString& line : detail.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    constexpr int kMaxDetailWidth = 560;
    label->setMinimumWidth(std::min(widest + 2, kMaxDetailWidth));
}

// Counts a box as showing for as long as it is open, also when exec() returns by an exception.
struct ShowingScope {
    explicit ShowingScope(int& n) : count(n) { ++count; }
    ~ShowingScope() { --count; }
    int& count;
};
}  // namespace

void QtPrompter::Message(const QString& title, const QString& text, Icon icon, const QString& detail) {
    ShowingScope scope(showing_);
    QMessageBox box(ToQt(icon), title, text, QMessageBox::Ok, parent_);
    FitDetail(box, detail);
    box.exec();
}

bool QtPrompter::Question(const QString& title, const QString& text, Icon icon) {
    ShowingScope scope(showing_);
    QMessageBox box(icon == Icon::None ? QMessageBox::Question : ToQt(icon), title, text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    return box.exec() == QMessageBox::Ok;
}

Prompter::Answer QtPrompter::YesNo(const QString& title, const QString& text) {
    ShowingScope scope(showing_);
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close button give Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

QString QtPrompter::SaveFileName(const QString& title, const QString& filter) {
    ShowingScope scope(showing_);
    // Replacing an existing file is asked by the caller under the final name (it may still add
    // an extension), so the dialog's own question is switched off.
    return QFileDialog::getSaveFileName(parent_, title, QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtPrompter::OpenFileName(const QString& title, const QString& filter) {
    ShowingScope scope(showing_);
    return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
}

void QtPrompter::ErrorReport(const QString& what, const QString& systemText) {
    ShowingScope scope(showing_);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Varnel"), what, QMessageBox::Ok, parent_);
    FitDetail(box, systemText);
    box.exec();
}
