/*
 * Reads a numbered list, such as body1, body2 and on, from an ini section: the declared count sets
 * the limit and the first empty entry ends it early.
 */
#include "chipinfo/bodylist.h"

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/strings.h"

namespace chipinfo {

CountedLines ReadCountedLines(const plat::IniFile& ini, std::string_view section, std::string_view countKey,
                              std::string_view itemKey, uint32_t (*countOf)(std::string_view)) {
    const std::string countText = ini.GetString(section, countKey, "0", 512);
    // A null countOf means the count is plain decimal text.
    const uint32_t count = countOf ? countOf(countText) : plat::StrToU32(countText, 10).value;
    CountedLines out;
    for (uint32_t i = 1; i <= count; ++i) {
        std::string value = ini.GetString(section, plat::StrPrintf("%.*s%u", int(itemKey.size()), itemKey.data(), i), "", 512);
        // An empty entry ends the list, so a large count never runs on for long.
        if (value.empty()) {
            out.complete = false;
            break;
        }
        out.lines.push_back(std::move(value));
    }
    return out;
}

// Returns nullopt when there is no file, so a caller can tell that from a list with no entries.
std::optional<CountedLines> ReadBodyLines(const std::string& path) {
    if (!plat::FileExists(path)) return std::nullopt;
    plat::IniFile ini;
    ini.Load(path);
    return ReadCountedLines(ini, "Body", "count", "body");
}

}  // namespace chipinfo
