// Port names: the system's serial ports and the device path of a stored or typed port.

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "RtCom.h"
#include "RtComPorts.h"

namespace {

// Compares by character range instead of std::isdigit, so a char with its high bit set is never
// passed to a locale-dependent call.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Walks both names together; where both hold a digit, whole digit runs compare by value, so
// "ttyS2" against "ttyS10" compares the runs 2 and 10 and gives true. Any other characters compare
// as unsigned bytes.
bool NaturalPortLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ie = i;
            size_t je = j;
            while (ie < a.size() && IsDigit(a[ie]))
                ++ie;
            while (je < b.size() && IsDigit(b[je]))
                ++je;
            size_t is = i;
            size_t js = j;
            // Leading zeros are skipped but one digit is kept, so "000" compares as "0". A longer
            // run without zeros is then the larger value.
            while (is + 1 < ie && a[is] == '0')
                ++is;
            while (js + 1 < je && b[js] == '0')
                ++js;
            if (ie - is != je - js) return ie - is < je - js;
            const int c = a.compare(is, ie - is, b, js, je - js);
            if (c != 0) return c < 0;
            // Same value, for example "ttyS01" against "ttyS1": the run with fewer leading zeros
            // comes first, so the two names still have a fixed order.
            if (ie - i != je - j) return ie - i < je - j;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // One name ran out. The one with fewer characters left comes first, so "ttyS" sorts before
    // "ttyS0".
    return a.size() - i < b.size() - j;
}

namespace {

bool HasDriver(const std::string& dir, const std::string& name) {
    struct stat st {};
    // stat follows the device/driver link, so an entry counts only when its driver exists.
    return stat((dir + name + "/device/driver").c_str(), &st) == 0;
}

// A legacy 8250 port entry exists for every possible UART; those without hardware report the
// type "unknown" (0). Gives false only when the port is known to have no UART.
bool LegacyPortPresent(const std::string& dir, const std::string& name) {
    std::ifstream typeFile(dir + name + "/type");
    int type = -1;
    // The sysfs type is used when it reads as a number. Otherwise the device itself is asked.
    if (typeFile >> type) return type != PORT_UNKNOWN;
    const int fd = open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A port that cannot be opened, or whose TIOCGSERIAL call fails, is kept: only a reported
    // unknown type drops it.
    if (fd < 0) return true;
    struct serial_struct info {};
    const bool known = ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    close(fd);
    return known;
}

}  // namespace

std::vector<std::string> ListSerialPorts(const std::string& sysClassTty) {
    std::vector<std::string> ports;
    const std::string base =
        sysClassTty.empty() || sysClassTty.back() == '/' ? sysClassTty : sysClassTty + "/";
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) return ports;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Skips "." and "..".
        if (name.empty() || name[0] == '.') continue;
        if (!HasDriver(base, name)) continue;
        // Only legacy ttyS entries are checked for a UART; other names with a driver are all kept.
        if (name.rfind("ttyS", 0) == 0 && !LegacyPortPresent(base, name)) continue;
        ports.push_back(name);
    }
    closedir(dir);
    std::sort(ports.begin(), ports.end(), NaturalPortLess);
    return ports;
}

std::vector<std::string> RT_COM::EnumComPorts() {
    return ListSerialPorts("/sys/class/tty");
}

std::string RT_COM::ResolvePortPath(const std::string& port) {
    if (port.empty()) return {};
    size_t first = 0;
    bool negative = false;
    if (port[0] == '-' || port[0] == '+') {
        negative = port[0] == '-';
        first = 1;
    }
    const bool decimal =
        first < port.size() && std::all_of(port.begin() + static_cast<long>(first), port.end(), IsDigit);
    if (decimal) {
        // The stored port number of the n-th legacy port; leading zeros do not matter.
        size_t start = first;
        // Leading zeros go, but the last digit stays, so "000" becomes "0" and gives no port.
        while (start + 1 < port.size() && port[start] == '0')
            ++start;
        const std::string digits = port.substr(start);
        if (negative || digits == "0") return {};
        // digits - 1, in decimal text, so any length works.
        std::string index = digits;
        size_t k = index.size();
        // Decrements in text like a borrow. For "010", the digits are "10": the last '0' becomes
        // '9' and the borrow turns '1' into '0', giving "09".
        while (k > 0) {
            --k;
            if (index[k] != '0') {
                --index[k];
                break;
            }
            index[k] = '9';
        }
        // Only a borrow out of a leading 1 leaves a zero in front, so one erase suffices: "09"
        // becomes "9", giving /dev/ttyS9.
        if (index.size() > 1 && index[0] == '0') index.erase(0, 1);
        return "/dev/ttyS" + index;
    }
    // Any text with a slash, relative or absolute, is used unchanged.
    if (port.find('/') != std::string::npos) return port;
    return "/dev/" + port;
}
