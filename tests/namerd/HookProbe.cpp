// HookProbe: a hook for the tests.  It writes what it was given to
// <argv[0]>.out, one item per line:
//
//   arg <argument>        for each argument after argv[0]
//   env <NAME=value>      for each environment entry
//   stdin <target>        where file descriptor 0 leads
//   fd <number>           for each open descriptor above 2
//
// and exits with the number in <argv[0]>.status (0 when there is none).
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    const std::string self = argv[0];
    std::vector<std::string> lines;
    for (int i = 1; i < argc; ++i)
        lines.push_back(std::string("arg ") + argv[i]);
    for (char** entry = environ; *entry; ++entry)
        lines.push_back(std::string("env ") + *entry);
    char target[256] = {};
    if (readlink("/proc/self/fd/0", target, sizeof target - 1) > 0)
        lines.push_back(std::string("stdin ") + target);
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || std::stoi(name) <= 2 ||
                std::stoi(name) == dirfd(fds))
                continue;
            lines.push_back("fd " + name);
        }
        closedir(fds);
    }
    std::ofstream out(self + ".out");
    for (const std::string& line : lines) out << line << "\n";
    int status = 0;
    std::ifstream(self + ".status") >> status;
    return status;
}
