#pragma once
// The one way the program shows anything modal: message boxes, OK/Cancel and yes/no questions, the
// save-file dialog and the standard error report. The real one (QtPrompter, QtPrompter.h) uses
// QMessageBox and QFileDialog; tests use a scripted one that records every message and gives
// prepared answers. Nothing else calls QMessageBox or QFileDialog.
//
// Dialogs of our own are opened with QDialog::open() (modal, no nested event loop) and report
// through their finished() signal; no code path a test drives calls QDialog::exec().

#include <QString>
#include <QStringList>

class Prompter {
public:
    enum class Icon { None, Information, Warning, Critical };
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompter() = default;
    // A message box with one OK button. detail is shown as the box's detail text when not empty.
    virtual void Message(const QString& title, const QString& text, Icon icon,
                         const QString& detail = {}) = 0;
    // OK/Cancel question: true for OK. Icon::None shows the usual question mark.
    virtual bool Question(const QString& title, const QString& text, Icon icon = Icon::None) = 0;
    // A question with "是", "否" and "取消"; closing the box answers Cancel.
    virtual Answer YesNo(const QString& title, const QString& text) = 0;
    // Save-file dialog: the chosen path, or an empty text when cancelled.
    virtual QString SaveFileName(const QString& title, const QString& filter) = 0;
    // Open-file dialog for an existing file: the chosen path, or an empty text when cancelled.
    virtual QString OpenFileName(const QString& title, const QString& filter) = 0;
    // The standard error report: what failed, and the system's or the database's own words.
    virtual void ErrorReport(const QString& what, const QString& systemText) = 0;
    // True while a box of this prompter is on screen (guards against a second one).
    virtual bool Showing() const = 0;
};
