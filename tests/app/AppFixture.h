#pragma once
// A program folder in a temporary directory, a scripted prompter, and the main window over them.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "MainForm.h"
#include "ScriptedPrompter.h"

class AppFixture : public ::testing::Test {
protected:
    QString DbPath() const { return dir.path() + QStringLiteral("/data.mdb"); }

    // Stores the port settings in the folder's data.mdb (created when missing) before the window
    // exists, so the window starts with them.
    void StorePort(const QString& port, int32_t baudRate);
    // Stores the adapter choice the same way.
    void StoreAdapter(const AdapterSettings& adapter);
    // Runs write on the folder's data.mdb the same way (rows of the pages, chart pages).
    void Store(const std::function<void(ConfigDatabase&, ConfigQuery&)>& write);

    // The window over the folder; fails the test when it cannot be made.
    std::unique_ptr<TMainForm> MakeForm();

    template <typename T>
    static T* Find(QObject* form, const char* name) {
        T* found = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString Panel(TMainForm& form, const char* name) {
        QLabel* label = Find<QLabel>(&form, name);
        return label ? label->text() : QString();
    }
    static QAction* Action(TMainForm& form, const char* name) { return Find<QAction>(&form, name); }

    // Polls pred every 2 ms until it holds or timeoutMs pass; processEvents also runs the timers.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000, bool processEvents = false);

    QTemporaryDir dir;
    ScriptedPrompter prompter;
};
