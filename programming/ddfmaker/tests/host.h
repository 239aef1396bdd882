// Running the shell host ddfmaker-run from the tool folder, its standard error kept apart.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/tempdir.h"

namespace ddftest {

inline plat::RunResult RunHost(const std::vector<std::string>& args) {
    std::vector<std::string> argv{bltest::BinDir() + "/ddfmaker-run"};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions o;
    o.spawn.mergeStderr = false;
    o.timeoutMs = 30000;
    return plat::Run(argv, o);
}

}  // namespace ddftest
