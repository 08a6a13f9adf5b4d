#include "ScriptedPrompter.h"

void ScriptedPrompter::Message(const QString& title, const QString& text, Icon icon, const QString& detail) {
    shown.push_back({Kind::Message, title, text, icon, detail});
}

bool ScriptedPrompter::Question(const QString& title, const QString& text, Icon icon) {
    shown.push_back({Kind::Question, title, text, icon, {}});
    if (questionAnswers.empty()) return true;
    bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

Prompter::Answer ScriptedPrompter::YesNo(const QString& title, const QString& text) {
    shown.push_back({Kind::YesNo, title, text, Icon::None, {}});
    if (yesNoAnswers.empty()) return Answer::Yes;
    const Answer answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::SaveFileName(const QString& title, const QString& filter) {
    shown.push_back({Kind::SaveFileName, title, filter, Icon::None, {}});
    if (saveFileAnswers.empty()) return {};
    QString answer = saveFileAnswers.front();
    saveFileAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::OpenFileName(const QString& title, const QString& filter) {
    shown.push_back({Kind::OpenFileName, title, filter, Icon::None, {}});
    if (openFileAnswers.empty()) return {};
    QString answer = openFileAnswers.front();
    openFileAnswers.pop_front();
    return answer;
}

void ScriptedPrompter::ErrorReport(const QString& what, const QString& systemText) {
    shown.push_back({Kind::ErrorReport, QString(), what, Icon::Critical, systemText});
}

QStringList ScriptedPrompter::Texts() const {
    QStringList texts;
    for (const auto& s : shown)
        texts << s.text;
    return texts;
}
