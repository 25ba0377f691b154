// PortHolders: the socket tables read, and the descriptors of every process
// searched for the sockets found there.
#include "tools/namerd/PortHolders.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace namerd {

namespace {

// Reads through the stream buffer to the end of the stream rather than by a size given up front; a
// file that cannot be opened yields empty text, which the table parser then treats as a table with
// no rows.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names starting with '.' are skipped, which drops "." and ".."; a folder that cannot be opened,
// such as the fd folder of a process that has exited or is hidden, gives an empty list, so that
// process is passed over without error.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Under procfs only the all-digit names are process folders; other entries there are skipped.
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

struct Holder {
    std::string pid;
    std::string name;
};

// Every process with a descriptor on one of the sockets, by inode.
std::map<unsigned long, std::vector<Holder>> FindHolders(
    const std::vector<BoundSocket>& sockets, const std::string& proc) {
    // Keyed by the exact link text a descriptor of that socket shows, e.g. "socket:[48213]", so
    // each descriptor needs one lookup instead of a scan of all sockets.
    std::map<std::string, unsigned long> wanted;
    for (const BoundSocket& socket : sockets)
        wanted["socket:[" + std::to_string(socket.inode) + "]"] = socket.inode;
    std::map<unsigned long, std::vector<Holder>> holders;
    for (const std::string& pid : Entries(proc)) {
        if (!AllDigits(pid)) continue;
        const std::string fds = proc + "/" + pid + "/fd";
        for (const std::string& fd : Entries(fds)) {
            char target[64];
            const ssize_t length =
                readlink((fds + "/" + fd).c_str(), target, sizeof target);
            // readlink returns -1 on failure and never adds a terminating NUL; a result that fills
            // the whole buffer may be cut short, so it is not compared.
            if (length <= 0 || length == sizeof target) continue;
            const auto found = wanted.find(std::string(target, length));
            if (found == wanted.end()) continue;
            // comm is read only for a descriptor that matched, and its trailing newline is dropped
            // before the name goes into the message.
            std::string name = ReadWhole(proc + "/" + pid + "/comm");
            if (!name.empty() && name.back() == '\n') name.pop_back();
            std::vector<Holder>& list = holders[found->second];
            // A process may hold several descriptors on one socket; since all descriptors of one
            // pid are scanned before the next pid, comparing with the last entry is enough to list
            // each pid once per socket.
            if (list.empty() || list.back().pid != pid)
                list.push_back({pid, name});
        }
    }
    return holders;
}

}  // namespace

// The first line holds the column titles and is skipped; each later row is read as
// whitespace-separated fields, of which the local address (second), uid (eighth) and inode (tenth)
// are used.
std::vector<BoundSocket> SocketsOnPorts(const std::string& table,
                                        const std::vector<uint16_t>& ports) {
    std::vector<BoundSocket> found;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned uid = 0;
        unsigned long timeout = 0, inode = 0;
        // A row with fewer than ten fields, or one whose uid, timeout or inode is not a number, is
        // skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >>
              retransmits >> uid >> timeout >> inode))
            continue;
        const size_t colon = local.rfind(':');
        // A local address without a colon or a socket with inode 0 gives nothing to match against,
        // so the row is dropped.
        if (colon == std::string::npos || inode == 0) continue;
        unsigned long port = 0;
        try {
            // The port after the last colon is hex: "042D" gives 1069; text stoul cannot parse
            // throws, and that row is skipped.
            port = std::stoul(local.substr(colon + 1), nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        // A value above 65535 can never equal one of the uint16_t ports, so the narrowing cast
        // runs only on a port that fits.
        if (std::find(ports.begin(), ports.end(), port) != ports.end())
            found.push_back({static_cast<uint16_t>(port), inode, uid});
    }
    return found;
}

std::string DescribePortHolders(const std::vector<uint16_t>& ports,
                                const std::string& proc) {
    std::vector<BoundSocket> sockets;
    // The IPv4 table is read before the IPv6 one, so the message lists IPv4 sockets first, each
    // table in its own row order.
    for (const char* table : {"/net/udp", "/net/udp6"}) {
        const std::vector<BoundSocket> more =
            SocketsOnPorts(ReadWhole(proc + table), ports);
        sockets.insert(sockets.end(), more.begin(), more.end());
    }
    const std::map<unsigned long, std::vector<Holder>> holders =
        FindHolders(sockets, proc);
    std::string text;
    for (const BoundSocket& socket : sockets) {
        if (!text.empty()) text += "; ";
        text += "port " + std::to_string(socket.port) + " in use by ";
        const auto found = holders.find(socket.inode);
        // No descriptor link matched this inode, which is the case when its holder's fd folder
        // could not be read; only the uid from the table is known then.
        if (found == holders.end()) {
            text += "a process of uid " + std::to_string(socket.uid) +
                    " that namerd cannot see";
            continue;
        }
        // Several holders of one socket are joined as "pid 12 (a), pid 34 (b)".
        for (size_t i = 0; i < found->second.size(); ++i)
            text += (i > 0 ? ", pid " : "pid ") + found->second[i].pid + " (" +
                    found->second[i].name + ")";
    }
    return text;
}

}  // namespace namerd
