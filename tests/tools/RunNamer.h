// Runs one namer command line, as the program would, on a given channel and
// collects its exit code and both output streams.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/namer/cli/CommandLine.h"

namespace peertest {

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// `args` without the program's name.  `more` opens the further channels of
// a command that runs several jobs.
inline Outcome RunNamer(std::vector<std::string> args,
                        peer::DatagramChannel& channel,
                        const peer::ChannelFactory& more = {}) {
    args.insert(args.begin(), "namer");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    peer::ParseOutcome parsed = peer::ParseCommandLine(
        static_cast<int>(argv.size()), argv.data(), in, out, err);
    EXPECT_TRUE(parsed.invocation) << err.str();
    if (!parsed.invocation)
        return Outcome{parsed.exitCode, out.str(), err.str()};
    const int code = peer::RunInvocation(*parsed.invocation, &channel, out, err,
                                         false, more);
    return Outcome{code, out.str(), err.str()};
}

}  // namespace peertest
