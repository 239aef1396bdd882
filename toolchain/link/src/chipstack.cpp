#include "chipstack.h"

#include <string>

#include "chipdata/cfgcodec.h"
#include "insttable.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace binder {
namespace {

std::string_view Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

} // namespace

uint32_t StackDepthOfConfiguration(std::string_view plain) {
    bool program = false;
    for (size_t at = 0; at < plain.size();) {
        size_t end = plain.find('\n', at);
        if (end == std::string_view::npos) end = plain.size();
        std::string_view line = Trimmed(plain.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line.front() == '[') {
            program = plat::IStartsWith(line, "[PROGRAM]");
            continue;
        }
        if (!program || !plat::IStartsWith(line, "STACK")) continue;
        std::string_view rest = Trimmed(line.substr(5));
        if (rest.empty() || rest.front() != ',') continue;
        rest = Trimmed(rest.substr(1));
        plat::U32Result n = plat::ParseAsmNumber(rest, 0);
        if (!n.ok || n.value == 0 || n.value > 255) return 0;
        return n.value;
    }
    return 0;
}

uint32_t ChipStackDepth(std::string_view chip) {
    auto path = FindChipFile(chip, ".cfg");
    if (!path) return 0;
    auto stored = plat::ReadFileBytes(*path);
    if (!stored) return 0;
    std::string plain;
    if (chipdata::DecodeCfgBytes(*stored, &plain) != chipdata::CFG_OK) return 0;
    return StackDepthOfConfiguration(plain);
}

} // namespace binder
