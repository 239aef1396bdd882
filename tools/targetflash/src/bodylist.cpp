#include "bodylist.h"

#include <algorithm>
#include <map>
#include <utility>

#include "chipdata/drvtext.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace targetflash {

namespace {
constexpr uint32_t kMaxBodies = 100000;
struct Body {
    uint16_t product = 0, option = 0;
    uint32_t programWords = 0;
};
// Ordered by name, so that a pair that two bodies share always finds the same one.
std::map<std::string, Body> g_bodies;
} // namespace

bool LoadBodyList(const std::string& folder, bool* damaged) {
    if (damaged) *damaged = false;
    auto fail = [&] {
        if (damaged) *damaged = true;
        return false;
    };
    chipdata::DriverWorkCopy copy;
    std::string description;
    std::string driver = chipdata::FindDriverFile(folder, chipdata::kDriverMcu);
    if (!driver.empty()) {
        if (!copy.Decode(driver)) return fail();
        description = copy.path();
    } else {
        auto plain = plat::FindNoCase(folder, "PROGSPEC.ini");
        if (!plain || !plat::FileExists(*plain)) return false;
        description = *plain;
    }
    plat::IniFile ini;
    ini.Load(description);
    uint32_t count = chipdata::ParseIniNumber(ini.GetString("Body", "count", "", 2000));
    // A count beyond the keys the section holds names bodies that are not there: the walk stops
    // at the last key that could exist rather than at a count a damaged file makes huge.
    count = std::min<uint32_t>(count, kMaxBodies);
    for (uint32_t i = 1; i <= count; ++i) {
        std::string line = ini.GetString("Body", "body" + std::to_string(i), "", 2000);
        if (line.empty() || line.find("QX00000") != std::string::npos) continue;
        std::string name = chipdata::CutFirstToken(line, ',');
        chipdata::CutFirstToken(line, ',');
        auto product = static_cast<uint16_t>(chipdata::CutNumber(line));
        auto option = static_cast<uint16_t>(chipdata::CutNumber(line));
        chipdata::CutFirstToken(line, ',');
        const uint32_t words = chipdata::CutNumber(line);
        g_bodies.emplace(name, Body{product, option, words});
    }
    // A list without a count names no chip and still loads: a file of an unlisted chip is then
    // refused by the lookup with its own message.
    return true;
}

bool FindBodyName(uint16_t productId, uint16_t optionId, std::string& name) {
    for (const auto& [body, ids] : g_bodies)
        if (ids.product == productId && ids.option == optionId) {
            name = body;
            return true;
        }
    return false;
}

uint32_t BodyProgramWords(const std::string& name) {
    auto it = g_bodies.find(name);
    return it == g_bodies.end() ? 0 : it->second.programWords;
}

void ClearBodyList() { g_bodies.clear(); }

} // namespace targetflash
