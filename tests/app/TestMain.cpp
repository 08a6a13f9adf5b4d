// The window tests need a QApplication; test discovery runs this too, so the offscreen platform
// is chosen here when the environment names none. The fake Qt SerialBus plugin is found through
// the library path added before Qt SerialBus loads its plugins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>

#include "QtThreadWarnings.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The virtualcan plugin tells of every client that comes and goes.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    QCoreApplication::addLibraryPath(QStringLiteral(VARNEL_FAKE_PLUGIN_DIR));
    InstallQtThreadWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return WithQtThreadWarnings(RUN_ALL_TESTS());
}
