#include <gtest/gtest.h>

#include <QApplication>

#include "QtThreadWarnings.h"

// Real widgets on the offscreen platform, also when the test list is gathered at build time.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtThreadWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return WithQtThreadWarnings(RUN_ALL_TESTS());
}
