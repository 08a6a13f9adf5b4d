#include <gtest/gtest.h>

#include <QCoreApplication>

// Timers need an application object and the SQLite driver is a plugin; no display is used.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
