// The canbus tests run Qt's event loop on their main thread (the virtualcan peer lives there) and
// find the fake plugin through the library path added before Qt SerialBus loads its plugins. A Qt
// warning about threads or parents fails the test that runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include "QtThreadWarnings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The virtualcan plugin tells of every client that comes and goes.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    QCoreApplication::addLibraryPath(QStringLiteral(VARNEL_FAKE_PLUGIN_DIR));
    InstallQtThreadWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return WithQtThreadWarnings(RUN_ALL_TESTS());
}
