#include <gtest/gtest.h>

#include <QApplication>

#include "QtThreadWarnings.h"

int main(int argc, char** argv) {
    // Also when the test list is read at build time, outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtThreadWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return WithQtThreadWarnings(RUN_ALL_TESTS());
}
