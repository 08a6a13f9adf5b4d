/*
 * Routes Qt messages through Handle, which chains to the handler installed before it and then
 * turns warnings and criticals about threads or parents into a gtest failure, or into a count when
 * no test is running; WithQtThreadWarnings turns that count into a failing exit code.
 */
#include "QtThreadWarnings.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;
// Atomic because Handle can run on any thread.
std::atomic<int> warningsOutsideTests{0};

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousHandler != nullptr) previousHandler(type, context, text);
    if (type != QtWarningMsg && type != QtCriticalMsg) return;
    const std::string message = text.toStdString();
    if (!IsQtThreadWarning(message)) return;
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        warningsOutsideTests.fetch_add(1);
        return;
    }
    ADD_FAILURE() << "Qt warned about threads or parents: " << message;
}

}  // namespace

bool IsQtThreadWarning(const std::string& message) {
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("thread") != std::string::npos || lower.find("parent") != std::string::npos;
}

void InstallQtThreadWarnings() {
    previousHandler = qInstallMessageHandler(&Handle);
}

int WithQtThreadWarnings(int testResult) {
    if (const int outside = warningsOutsideTests.load(); outside > 0) {
        std::fprintf(stderr, "%d Qt warning(s) about threads or parents came outside every test\n", outside);
        return testResult != 0 ? testResult : 1;
    }
    return testResult;
}
