#pragma once
// A Qt message handler for the Qt test programs: a Qt warning about threads or parents ("Cannot
// create children for a parent that is in a different thread", "Timers cannot be stopped from
// another thread", "QThread: Destroyed while thread is still running" ...) fails the test that
// runs, whichever thread said it, and fails the program when no test ran then. Every message is
// still handed to the handler before it, so it shows as always.
//
// Threads: install once from main() before the tests run; the handler runs on any thread.

#include <string>

// Installs the handler.
void InstallQtThreadWarnings();

// Whether a message is about threads or parents (the rule the handler applies).
bool IsQtThreadWarning(const std::string& message);

// RUN_ALL_TESTS()'s result, made a failure when such a warning came outside every test.
int WithQtThreadWarnings(int testResult);
