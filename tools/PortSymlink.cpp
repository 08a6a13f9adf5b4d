/*
 * Owns one symlink to a device path. Create makes it and records both paths; Remove, also run by
 * the destructor, deletes it only while it still reads back as the recorded target, so a link
 * something else has since replaced is left alone.
 */
#include "PortSymlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool ReadLink(const std::string& path, std::string& target) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // A target that fills the whole buffer may have been cut short, so it counts as a failure
    // rather than as a wrong match.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<size_t>(n));
    return true;
}

}  // namespace

PortSymlink::~PortSymlink() {
    Remove();
}

bool PortSymlink::Create(const std::string& linkPath, const std::string& target, std::string& error) {
    // Any link this object made earlier is dropped first, so one object tracks at most one link.
    Remove();
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = linkPath + " exists and is not a symlink; refusing to replace it";
            return false;
        }
        std::string old;
        struct stat dest {};
        // stat follows the link: success, or any failure other than ENOENT, means the target may
        // still exist, so only a confirmed dangling link goes on to be removed.
        if (stat(linkPath.c_str(), &dest) == 0 || errno != ENOENT) {
            ReadLink(linkPath, old);
            error = linkPath + " is a symlink to " + old + ", which still exists; refusing to replace it";
            return false;
        }
        // Dangling: a simulator that crashed left it behind.
        if (unlink(linkPath.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove the dangling symlink " + linkPath + ": " + std::strerror(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        error = "cannot inspect " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    // symlink() never replaces what may have appeared meanwhile.
    if (symlink(target.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create the symlink " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    linkPath_ = linkPath;
    target_ = target;
    return true;
}

void PortSymlink::Remove() {
    if (linkPath_.empty()) return;
    std::string current;
    if (ReadLink(linkPath_, current) && current == target_) unlink(linkPath_.c_str());
    linkPath_.clear();
    target_.clear();
}
