#pragma once
// The tests' prompter: records every message and answers from prepared queues (OK, Yes or an
// empty path when a queue is empty). It never shows anything, so handlers run straight through.
// A test that must see the window while a box is up (a real box runs the event loop until it is
// answered) sets whileShown: it runs right after each box is recorded.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "Prompter.h"

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, Question, YesNo, SaveFileName, OpenFileName, ErrorReport };
    struct Shown {
        Kind kind;
        QString title;
        QString text;
        Icon icon;
        QString detail;
    };

    void Message(const QString& title, const QString& text, Icon icon, const QString& detail = {}) override;
    bool Question(const QString& title, const QString& text, Icon icon = Icon::None) override;
    // Answers from yesNoAnswers; Yes when it is empty (as Question answers OK).
    Answer YesNo(const QString& title, const QString& text) override;
    QString SaveFileName(const QString& title, const QString& filter) override;
    QString OpenFileName(const QString& title, const QString& filter) override;
    void ErrorReport(const QString& what, const QString& systemText) override;
    bool Showing() const override { return false; }

    // Texts of every message shown, in order.
    QStringList Texts() const;

    std::vector<Shown> shown;
    std::function<void(const Shown&)> whileShown;
    std::deque<bool> questionAnswers;
    std::deque<Answer> yesNoAnswers;
    std::deque<QString> saveFileAnswers;
    std::deque<QString> openFileAnswers;

private:
    void Record(const Shown& box);
};
