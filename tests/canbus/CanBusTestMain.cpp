// The canbus tests run Qt's event loop on their main thread (the virtualcan peer and its server
// live there) and find the fake plugin through the library path added before Qt SerialBus loads
// its plugins.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The virtualcan plugin tells of every client that comes and goes.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    QCoreApplication::addLibraryPath(QStringLiteral(VARNEL_FAKE_PLUGIN_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
