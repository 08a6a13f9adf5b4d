/*
 * Declares the message-box and file-dialog form of Prompter, which parents every box to parent_;
 * SetParent may replace that parent after construction. showing_ counts the boxes currently open,
 * so Showing stays true while any box, nested ones included, is on screen.
 */
#pragma once
// The prompter of the running program: QMessageBox and QFileDialog over the main window.
//
// Threads: user-interface thread only.

#include "Prompter.h"

class QWidget;

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Message(const QString& title, const QString& text, Icon icon, const QString& detail = {}) override;
    bool Question(const QString& title, const QString& text, Icon icon = Icon::None) override;
    Answer YesNo(const QString& title, const QString& text) override;
    QString SaveFileName(const QString& title, const QString& filter) override;
    QString OpenFileName(const QString& title, const QString& filter) override;
    void ErrorReport(const QString& what, const QString& systemText) override;
    bool Showing() const override { return showing_ > 0; }

private:
    QWidget* parent_;
    int showing_ = 0;
};
