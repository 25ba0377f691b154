// NetlinkWatch: an rtnetlink socket subscribed to the IPv4 address, IPv4
// route and link groups.
#include "tools/namerd/NetlinkWatch.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <string.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

namespace namerd {

namespace {

// Datagrams read per call; a burst longer than this is read on the next.
constexpr int MostReadsPerCall = 64;

// mnl_cb_run calls this for each message of a datagram; it sets the caller's flag for address,
// route and link messages, and it returns MNL_CB_OK for every type so that the rest of the
// datagram is still looked at.
int NoteChange(const nlmsghdr* message, void* data) {
    switch (message->nlmsg_type) {
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
    case RTM_NEWLINK:
    case RTM_DELLINK:
        *static_cast<bool*>(data) = true;
        break;
    default:
        break;
    }
    return MNL_CB_OK;
}

}  // namespace

std::unique_ptr<NetlinkWatch> NetlinkWatch::Open(std::string& error) {
    // Non-blocking so that TakeNotices can read until EAGAIN without stalling the poll loop;
    // close-on-exec so that programs the daemon execs do not inherit the socket.
    mnl_socket* socket =
        mnl_socket_open2(NETLINK_ROUTE, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (!socket) {
        error = std::string("cannot open a netlink socket: ") + strerror(errno);
        return nullptr;
    }
    const unsigned groups =
        RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_LINK;
    // MNL_SOCKET_AUTOPID lets the kernel pick the port id; on failure the socket is closed here,
    // because no watch has taken ownership of it yet.
    if (mnl_socket_bind(socket, groups, MNL_SOCKET_AUTOPID) < 0) {
        error = std::string("cannot subscribe to netlink notices: ") +
                strerror(errno);
        mnl_socket_close(socket);
        return nullptr;
    }
    return std::unique_ptr<NetlinkWatch>(new NetlinkWatch(socket));
}

NetlinkWatch::~NetlinkWatch() { mnl_socket_close(socket_); }

int NetlinkWatch::Descriptor() const { return mnl_socket_get_fd(socket_); }

bool NetlinkWatch::TakeNotices() {
    // One buffer of MNL_SOCKET_BUFFER_SIZE bytes is allocated per call and reused for each
    // datagram read.
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    bool changed = false;
    for (int read = 0; read < MostReadsPerCall; ++read) {
        const ssize_t got =
            mnl_socket_recvfrom(socket_, buffer.data(), buffer.size());
        if (got < 0) {
            // ENOBUFS means the kernel dropped notices whose content is unknown, so a change is
            // reported to make the follower read the settings again.
            if (errno == ENOBUFS) changed = true;  // notices were lost
            if (errno == EINTR || errno == ENOBUFS) continue;
            break;  // EAGAIN: nothing more waits
        }
        // Sequence and port id 0 tell libmnl not to check either; the result of the run is not
        // looked at, so the flag keeps whatever the messages before any bad one set.
        mnl_cb_run(buffer.data(), static_cast<size_t>(got), 0, 0, NoteChange,
                   &changed);
    }
    return changed;
}

}  // namespace namerd
