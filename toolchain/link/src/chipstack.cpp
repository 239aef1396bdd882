#include "chipstack.h"

#include <optional>
#include <string>

#include "chipcfg/lines.h"
#include "chipdata/cfgcodec.h"
#include "insttable.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace binder {

uint32_t StackDepthOfConfiguration(std::string_view plain) {
    bool program = false;
    for (std::string_view raw : chipcfg::ReadConfigLines(plain)) {
        std::string_view line = plat::TrimView(raw);
        if (!line.empty() && line.front() == '[') {
            std::optional<std::string_view> name = chipcfg::SectionName(line);
            program = name && plat::IEquals(*name, "PROGRAM");
            continue;
        }
        if (!program || !plat::IStartsWith(line, "STACK")) continue;
        std::string_view rest = plat::TrimView(line.substr(5));
        if (rest.empty() || rest.front() != ',') continue;
        rest = plat::TrimView(rest.substr(1));
        plat::U32Result n = plat::ParseAsmNumber(rest, 0);
        if (!n.ok || n.value == 0 || n.value > 255) return 0;
        return n.value;
    }
    return 0;
}

uint32_t ChipStackDepth(std::string_view chip, std::string* unreadable) {
    auto path = FindChipFile(chip, ".cfg");
    if (!path) return 0;
    auto stored = plat::ReadFileBytes(*path);
    std::string plain;
    if (!stored || stored->empty() || chipdata::DecodeCfgBytes(*stored, &plain) != chipdata::CFG_OK) {
        if (unreadable) *unreadable = *path;
        return 0;
    }
    return StackDepthOfConfiguration(plain);
}

} // namespace binder
