#pragma once
// The one place where a handler's failure becomes the standard error report. Every entry point
// that runs a database statement or a conversion runs its work through ReportFailure, so no
// exception reaches the Qt event loop and every failure reads the same way: a database error
// with the program's words and the database's own, anything else under the handler's own words.
//
// Threads: user-interface thread only (it may show a box).

#include <QString>
#include <exception>
#include <utility>

#include "ConfigDatabase.h"
#include "Prompter.h"

// Runs work(); true when it returned normally, false when it threw and the failure was reported.
template <class Work>
bool ReportFailure(Prompter& prompter, const QString& what, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const DatabaseError& e) {
        prompter.ErrorReport(e.What, e.DatabaseText);
    } catch (const std::exception& e) {
        prompter.ErrorReport(what, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
