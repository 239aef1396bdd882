// What every program answers at a shell to "--help" and "--version", before its own grammar reads
// the words: a person can always ask a program what it takes, and its own switches keep their
// meaning.
#pragma once

#include <optional>
#include <string_view>

namespace plat {

// The suite's version, as the build names it ("0.1").
std::string_view SuiteVersion();

// When the first argument is "--help" or "--version", writes the usage text or
// "<program> (Benchline) <version>" to standard output and gives the exit status 0; otherwise
// nothing happens and the program goes on. Call it first thing in main, before any window or
// device is opened, so that it answers without a display.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, std::string_view usage);

} // namespace plat
