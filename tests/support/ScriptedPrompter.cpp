/*
 * Each prompt first appends a Shown entry through Record, which then calls whileShown, and only
 * afterwards takes its answer off the front of that kind's queue, so the hook sees the box before
 * the handler gets its answer. Message and ErrorReport take no answer.
 */
#include "ScriptedPrompter.h"

void ScriptedPrompter::Record(const Shown& box) {
    shown.push_back(box);
    // The hook gets its own copy: a box it leads to grows shown.
    if (whileShown) whileShown(box);
}

void ScriptedPrompter::Message(const QString& title, const QString& text, Icon icon, const QString& detail) {
    Record({Kind::Message, title, text, icon, detail});
}

bool ScriptedPrompter::Question(const QString& title, const QString& text, Icon icon) {
    Record({Kind::Question, title, text, icon, {}});
    // An empty queue answers true, as if OK was pressed; each queued answer is used once.
    if (questionAnswers.empty()) return true;
    bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

Prompter::Answer ScriptedPrompter::YesNo(const QString& title, const QString& text) {
    Record({Kind::YesNo, title, text, Icon::None, {}});
    if (yesNoAnswers.empty()) return Answer::Yes;
    const Answer answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::SaveFileName(const QString& title, const QString& filter) {
    // The filter goes in the text field, so Texts() lists it too.
    Record({Kind::SaveFileName, title, filter, Icon::None, {}});
    if (saveFileAnswers.empty()) return {};
    QString answer = saveFileAnswers.front();
    saveFileAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::OpenFileName(const QString& title, const QString& filter) {
    Record({Kind::OpenFileName, title, filter, Icon::None, {}});
    if (openFileAnswers.empty()) return {};
    QString answer = openFileAnswers.front();
    openFileAnswers.pop_front();
    return answer;
}

void ScriptedPrompter::ErrorReport(const QString& what, const QString& systemText) {
    // what is kept as the text and systemText as the detail, under an empty title.
    Record({Kind::ErrorReport, QString(), what, Icon::Critical, systemText});
}

QStringList ScriptedPrompter::Texts() const {
    QStringList texts;
    for (const auto& s : shown)
        texts << s.text;
    return texts;
}
