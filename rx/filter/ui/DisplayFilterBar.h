#pragma once
// The filter line above the text display: "过滤:" and the text of a DisplayFilter. A text is
// applied on Enter or after a short pause in typing. A text that does not parse turns the line
// red and names every bad part in the tool tip (and the accessible description); the filter in
// force stays until a text that parses is applied. The line's clear button is "清除过滤" to
// accessibility tools.
//
// Threads: user-interface thread only.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "DisplayFilter.h"

class QLineEdit;

class DisplayFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit DisplayFilterBar(QWidget* parent = nullptr);

    // Shows text and applies it at once, as if typed and confirmed.
    void SetText(const QString& text);
    QString Text() const;
    // The bad parts' messages, one a line, while the line holds a text that does not parse;
    // empty otherwise.
    const QString& Error() const { return error_; }
    QLineEdit* Edit() const { return edit_; }

    // The pause in typing after which the text is applied.
    static constexpr int kPauseMs = 500;
    static const QString kHint;
    static const QString kClearName;

signals:
    // A text that parses and differs from the one in force was applied: filter is empty for a
    // text without items.
    void Applied(std::shared_ptr<const DisplayFilter> filter, const QString& text);

private:
    void Apply();
    void ShowError(const QString& error);

    QLineEdit* edit_ = nullptr;
    QTimer pause_;
    QString applied_;
    QString error_;
};
