/*
 * Answers --help or --version when it is the first argument. A returned 0 says the question was
 * answered; nullopt tells the caller to carry on.
 */
#include "platform/usage.h"

#include <cstdio>
#include <string>

#ifndef BL_VERSION
#error "BL_VERSION names the suite's version"
#endif

namespace plat {

std::string_view SuiteVersion() { return BL_VERSION; }

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, std::string_view usage) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view word = argv[1];
    if (word == "--help") {
        // Written by length, since a string_view need not end in a NUL.
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        if (!usage.empty() && usage.back() != '\n') std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    }
    if (word == "--version") {
        std::string name = argv[0] != nullptr ? argv[0] : "";
        // Keeps the last path component: "/opt/bin/tool" prints as "tool".
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) name.erase(0, slash + 1);
        std::printf("%s (Benchline) %s\n", name.c_str(), BL_VERSION);
        std::fflush(stdout);
        return 0;
    }
    return std::nullopt;
}

} // namespace plat
