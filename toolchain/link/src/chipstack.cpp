#include "chipstack.h"

#include <optional>
#include <string>

#include "records/cfgcodec.h"
#include "chipinfo/chipinfo.h"
#include "insttable.h"
#include "platform/fs.h"

namespace binder {

uint32_t StackDepthOfConfiguration(std::string_view plain) {
    // A depth the /Stack= option could not give is no depth for the check either.
    std::optional<uint16_t> depth = chipinfo::CChipInfo::StackDepthOf(plain);
    return depth && *depth >= 1 && *depth <= 255 ? *depth : 0;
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
