#pragma once
// A symlink that gives a simulated port a stable name. It replaces only a dangling symlink
// (left behind by a crash), never a regular file or a link that still leads somewhere, and
// removes only its own link.

#include <string>

class PortSymlink {
public:
    PortSymlink() = default;
    ~PortSymlink();
    PortSymlink(const PortSymlink&) = delete;
    PortSymlink& operator=(const PortSymlink&) = delete;

    // Makes linkPath point at target. False with error set when it refuses or fails.
    bool Create(const std::string& linkPath, const std::string& target, std::string& error);
    // Removes the link if it still points at our target.
    void Remove();

private:
    std::string linkPath_;
    std::string target_;
};
