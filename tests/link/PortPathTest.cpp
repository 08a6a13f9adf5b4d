/*
 * ResolvePortPath maps a port spec to a device path. A positive decimal number n (leading zeros
 * allowed) names /dev/ttyS(n-1), a spec containing a slash is kept as typed, and any other name
 * gets "/dev/" in front. Zero, negative and empty specs give "". ListSerialPorts reads a tty class
 * folder and keeps entries with a device/driver link, dropping those whose type file holds 0. It
 * sorts them with NaturalPortLess.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RtCom.h"
#include "RtComPorts.h"

namespace {

TEST(ResolvePortPath, StoredAndTypedPorts) {
    struct Case {
        std::string port;
        std::string path;
    };
    const Case cases[] = {
        {"1", "/dev/ttyS0"},
        {"2", "/dev/ttyS1"},
        {"10", "/dev/ttyS9"},
        {"11", "/dev/ttyS10"},
        {"100", "/dev/ttyS99"},
        {"01", "/dev/ttyS0"},
        {"0", ""},
        {"-1", ""},
        {"", ""},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM3", "/dev/ttyACM3"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"/tmp/varnel-sim", "/tmp/varnel-sim"},
        {"./link", "./link"},
        {"1a", "/dev/1a"},
    };
    // "1a" is not all digits, so it is taken as a name and gets "/dev/".
    for (const Case& c : cases)
        EXPECT_EQ(RT_COM::ResolvePortPath(c.port), c.path) << "port \"" << c.port << "\"";
}

// A prepared copy of the kernel's tty class folder: entries with and without a driver link,
// legacy ports with and without a UART behind them.
TEST(EnumComPorts, DriverBackedPortsInNaturalOrder) {
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created folder's path.
    char tmpl[] = "/tmp/varnel-tty-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const std::string drivers = root + "/drivers";
    ASSERT_EQ(mkdir(drivers.c_str(), 0755), 0);
    // Each entry gets an optional device/driver symlink to the shared drivers folder, and an
    // optional type file holding a UART type.
    auto addEntry = [&](const std::string& name, bool driver, const char* uartType) {
        const std::string dir = root + "/" + name;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        if (driver) {
            ASSERT_EQ(mkdir((dir + "/device").c_str(), 0755), 0);
            ASSERT_EQ(symlink(drivers.c_str(), (dir + "/device/driver").c_str()), 0);
        }
        if (uartType != nullptr) {
            std::ofstream(dir + "/type") << uartType << "\n";
        }
    };
    addEntry("ttyUSB0", true, nullptr);
    addEntry("ttyS10", true, "4");
    addEntry("ttyS2", true, "4");
    addEntry("ttyS3", true, "0");  // no UART at this legacy address
    addEntry("ttyACM1", true, nullptr);
    addEntry("ttyACM0", true, nullptr);
    addEntry("tty5", false, nullptr);  // a virtual console: no device driver
    addEntry("ptmx", false, nullptr);

    // tty5 and ptmx have no driver and ttyS3 has type 0, so five names remain. ttyS2 sorts before
    // ttyS10 by number.
    const std::vector<std::string> expected = {"ttyACM0", "ttyACM1", "ttyS2", "ttyS10", "ttyUSB0"};
    EXPECT_EQ(ListSerialPorts(root), expected);
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(ListSerialPorts(root + "/missing").empty());

    std::filesystem::remove_all(root);
}

// Digit runs compare by value, so 2 < 10. With equal values, the run with more leading zeros sorts
// later ("ttyS1" before "ttyS01"). A name that is a prefix of another sorts first, and equal names
// are not less.
TEST(EnumComPorts, NaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"ttyS2", "ttyS10", true},      {"ttyS10", "ttyS2", false}, {"ttyS9", "ttyS9", false},
        {"ttyACM0", "ttyS0", true},     {"ttyS1", "ttyS01", true},  {"ttyS", "ttyS0", true},
        {"ttyUSB10", "ttyUSB9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaturalPortLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// This runs against the real system, where the list may be empty; it only checks that every name
// is non-empty and has no slash.
TEST(EnumComPorts, SystemListHasBareNames) {
    for (const std::string& p : RT_COM::EnumComPorts()) {
        EXPECT_FALSE(p.empty());
        EXPECT_EQ(p.find('/'), std::string::npos) << p;
    }
}

}  // namespace
