/*
 * Asks the kernel over a NETLINK_ROUTE socket for one interface's link message and decodes it into
 * a SocketCanLinkInfo. ReadSocketCanLinkInfo resolves the name to an index, sends a single
 * RTM_GETLINK request and walks the messages of one reply. ReadLink takes the flags from the
 * message it finds for that interface, then searches nested attributes with FindAttribute:
 * IFLA_LINKINFO, inside it IFLA_INFO_DATA, and inside that the bit timing and the control mode. On
 * any failure the fields filled so far are returned, all defaults when nothing was read.
 */
#include "SocketCanLinkInfo.h"

#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace {

// The attribute of type `type` among the attributes in [data, data + length); nullptr if none.
const rtattr* FindAttribute(const void* data, int length, unsigned short type) {
    // RTA_OK stops at a truncated attribute; NLA_TYPE_MASK strips the nesting and byte-order flag
    // bits so a flagged attribute still matches its type.
    for (auto* a = static_cast<const rtattr*>(data); RTA_OK(a, length); a = RTA_NEXT(a, length))
        if ((a->rta_type & NLA_TYPE_MASK) == type) return a;
    return nullptr;
}

// The link's answer for interface `index`; false when the message is another one.
bool ReadLink(const nlmsghdr* message, int index, SocketCanLinkInfo& info) {
    if (message->nlmsg_type != RTM_NEWLINK) return false;
    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    if (link->ifi_index != index) return false;
    info.Exists = true;
    info.Up = (link->ifi_flags & IFF_UP) != 0;
    info.Running = (link->ifi_flags & IFF_RUNNING) != 0;
    // The attributes follow the netlink header and the ifinfomsg, so their length is the message
    // length minus both.
    const int length = static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *link));
    const rtattr* linkInfo = FindAttribute(IFLA_RTA(link), length, IFLA_LINKINFO);
    // An interface without kind data (not a CAN controller) still counts as found, with only
    // Exists, Up and Running set.
    if (linkInfo == nullptr) return true;
    const rtattr* data =
        FindAttribute(RTA_DATA(linkInfo), static_cast<int>(RTA_PAYLOAD(linkInfo)), IFLA_INFO_DATA);
    if (data == nullptr) return true;
    const int dataLength = static_cast<int>(RTA_PAYLOAD(data));
    // The payload is checked for size and copied out rather than cast, since attribute data need
    // not be aligned for the struct.
    if (const rtattr* timing = FindAttribute(RTA_DATA(data), dataLength, IFLA_CAN_BITTIMING);
        timing != nullptr && RTA_PAYLOAD(timing) >= sizeof(can_bittiming)) {
        can_bittiming bt{};
        std::memcpy(&bt, RTA_DATA(timing), sizeof bt);
        info.Bitrate = bt.bitrate;
    }
    if (const rtattr* mode = FindAttribute(RTA_DATA(data), dataLength, IFLA_CAN_CTRLMODE);
        mode != nullptr && RTA_PAYLOAD(mode) >= sizeof(can_ctrlmode)) {
        can_ctrlmode cm{};
        std::memcpy(&cm, RTA_DATA(mode), sizeof cm);
        info.HasControlMode = true;
        info.ListenOnly = (cm.flags & CAN_CTRLMODE_LISTENONLY) != 0;
    }
    return true;
}

}  // namespace

SocketCanLinkInfo ReadSocketCanLinkInfo(const std::string& interface) {
    SocketCanLinkInfo info;
    // Index 0 means no interface of that name, and the result stays all false.
    const unsigned index = if_nametoindex(interface.c_str());
    if (index == 0) return info;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return info;
    // The kernel answers at once; a second bounds a kernel that does not.
    const timeval limit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof request.info);
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = static_cast<int>(index);
    // Only a fully sent request is answered; otherwise the defaults are returned.
    if (send(fd, &request, request.header.nlmsg_len, 0) == static_cast<ssize_t>(request.header.nlmsg_len)) {
        alignas(nlmsghdr) char answer[16384];
        // One read of up to 16 KiB is taken as the whole answer for this one link.
        const ssize_t n = recv(fd, answer, sizeof answer, 0);
        if (n > 0) {
            int left = static_cast<int>(n);
            for (auto* m = reinterpret_cast<const nlmsghdr*>(answer); NLMSG_OK(m, left);
                 m = NLMSG_NEXT(m, left)) {
                // An error or end-of-dump message ends the walk, leaving whatever was read.
                if (m->nlmsg_type == NLMSG_ERROR || m->nlmsg_type == NLMSG_DONE) break;
                // The first message for this index ends the walk.
                if (ReadLink(m, static_cast<int>(index), info)) break;
            }
        }
    }
    // Reached on every path once the socket exists, so it is always closed.
    close(fd);
    return info;
}
