// The counted lists of the chip body files beside the programs: the flash chip bodies
// ("FMCUInfo.INI") and the voice chip bodies ("VMCUInfo.INI"). A list is a section with a count key
// and the keys <item>1 to <item>N; its [Body] section ("count", "body1" ...) is read by the IDE, the
// voice tools and the voice download tool alike, through this one reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class IniFile;
}

namespace chipinfo {

inline constexpr char kVoiceBodyFile[] = "VMCUInfo.INI";
inline constexpr char kFlashBodyFile[] = "FMCUInfo.INI";

struct CountedLines {
    std::vector<std::string> lines;  // in key order, each at most 511 characters
    bool complete = true;            // false: an entry was empty or missing (the lines before it stay)
};

// The list of `section`: the count (decimal, default 0, unless countOf reads it) and the entries up
// to the first empty one.
CountedLines ReadCountedLines(const plat::IniFile& ini, std::string_view section, std::string_view countKey,
                              std::string_view itemKey, uint32_t (*countOf)(std::string_view) = nullptr);
// The [Body] list of the file at `path`; none when the file does not exist.
std::optional<CountedLines> ReadBodyLines(const std::string& path);

}  // namespace chipinfo
