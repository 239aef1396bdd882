#include "testing/xvfb.h"

#include <gtest/gtest.h>

namespace bltest {

std::string StartXvfb(std::unique_ptr<plat::Process>& server, int base, int step, const std::string& screen) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        server = std::make_unique<plat::Process>();
        if (!server->Start({"/usr/bin/Xvfb", ":" + std::to_string(base + step * attempt), "-displayfd", "1", "-screen",
                            "0", screen, "-nolisten", "tcp"}))
            return {};
        std::string out;
        while (out.find('\n') == std::string::npos) {
            plat::ReadResult r = server->ReadSome(64, 10000);
            if (r.status != plat::ReadStatus::Data) break;
            out += r.data;
        }
        std::string line = out.substr(0, out.find('\n'));
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return ":" + line;
        server->Kill();
    }
    return {};
}

std::string Xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions o;
    o.spawn.env = {{"DISPLAY", display}};
    o.timeoutMs = 10000;
    plat::RunResult r = plat::Run(argv, o);
    EXPECT_TRUE(r.outcome == plat::RunOutcome::Exited && r.exitCode == 0) << "xdotool: " << r.output;
    return r.output;
}

} // namespace bltest
