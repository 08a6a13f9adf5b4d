#pragma once
// Serial port listing behind RT_COM::EnumComPorts, with the sysfs folder as a parameter so that
// it can be exercised on a prepared folder tree.

#include <string>
#include <vector>

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalPortLess(const std::string& a, const std::string& b);

// Names of the entries of sysClassTty (normally "/sys/class/tty") that have a device driver,
// leaving out legacy ttyS entries whose UART type is unknown; in natural order.
std::vector<std::string> ListSerialPorts(const std::string& sysClassTty);
