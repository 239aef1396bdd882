#include "icpbody/icpbody.h"

#include <cstdlib>

#include "chipdata/drvtext.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace icpbody {

using chipdata::CutFirstToken;
using chipdata::CutNumber;
using chipdata::ParseIniNumber;

namespace {

constexpr size_t kLine = 2000, kValue = 4000;

std::string Item(std::string value, int n) {
    std::string item;
    for (int i = 0; i < n; ++i) item = CutFirstToken(value, ',');
    return item;
}

std::unique_ptr<IcpBody> Build(std::string line, const plat::IniFile& work, bool evMode) {
    auto b = std::make_unique<IcpBody>();
    b->name = plat::ToUpperAscii(CutFirstToken(line, ','));
    if (b->name.size() > 15) b->name.resize(15);
    b->kind = IcpKindOf(CutNumber(line));
    for (uint32_t* f : {&b->idWord1, &b->idWord2, &b->lineWord5, &b->programWords, &b->optionAddress,
                        &b->optionWords, &b->extraAddress, &b->extraWords, &b->dataAddress, &b->dataBytes})
        *f = CutNumber(line);
    for (uint32_t& f : b->lineWord13to16) f = CutNumber(line);
    b->noDataArea = b->dataAddress == 0xF0000000u;
    CutNumber(line);  // token 17
    const std::string& chip = b->name;
    std::string lock = work.GetString("PartialLock", chip, "", kValue);
    for (const chipdata::LockRange& r : chipdata::ParsePartialLockValue(lock))
        b->partialLock.push_back({static_cast<uint8_t>(r.first), static_cast<uint8_t>(r.second), r.start, r.end});
    b->lineFlag18 = CutNumber(line) != 0;
    CutNumber(line);  // token 19
    if (std::string ee = work.GetString("EEData", CutFirstToken(line, ','), "", kValue); !ee.empty()) {
        std::string third = Item(ee, 3);
        b->eeData = static_cast<uint8_t>(std::strtoul(third.empty() ? "1" : third.c_str(), nullptr, 10));
    }
    std::string programmingKey = CutFirstToken(line, ',');
    std::string ev = evMode ? work.GetString("EV_ProgrammingIndex", chip, "", kValue) : std::string();
    if (!ev.empty()) programmingKey = ev;
    b->programmingIndex = static_cast<uint8_t>(ParseIniNumber(programmingKey));
    {
        std::string p = work.GetString("Programming", programmingKey, "", kValue);
        for (uint16_t& w : b->programming) w = static_cast<uint16_t>(CutNumber(p));
    }
    b->lineByte22 = static_cast<uint8_t>(CutNumber(line));
    std::string timeKey = CutFirstToken(line, ',');
    b->timeTableIndex = static_cast<uint8_t>(ParseIniNumber(timeKey));
    {
        std::string tt = work.GetString("TimeTable", timeKey, "", kValue);
        std::string flag = plat::ToUpperAscii(Item(tt, 15));
        for (size_t at; (at = flag.find("0X")) != std::string::npos;) flag.erase(at, 2);
        b->timeTableFlag = std::strtoul(flag.c_str(), nullptr, 16) & 1;
        if (!tt.empty()) {
            IcpTimeTable t;
            t.index = static_cast<uint16_t>(ParseIniNumber(timeKey));
            t.item13 = static_cast<uint8_t>(ParseIniNumber(Item(tt, 13)));
            t.item14 = static_cast<uint8_t>(ParseIniNumber(Item(tt, 14)));
            t.item22 = static_cast<uint8_t>(ParseIniNumber(Item(tt, 22)));
            std::string v = Item(tt, 23);
            t.maxVoltage = std::strtod(v.c_str(), nullptr);
            std::string w = Item(tt, 27);
            t.item27 = static_cast<uint16_t>(std::strtoul(w.empty() ? "0" : w.c_str(), nullptr, 16));
            b->timeTable = t;
        }
    }
    b->lineByte24 = static_cast<uint8_t>(CutNumber(line));
    b->lineByte25 = static_cast<uint8_t>(CutNumber(line));
    b->lineFlag26 = CutNumber(line) != 0;
    b->lineFlag27 = CutNumber(line) != 0;
    CutNumber(line);  // token 28
    b->lineFlag29 = CutNumber(line) != 0;
    CutNumber(line);  // token 30
    b->propertyFlags = CutNumber(line);
    b->lineText32 = CutFirstToken(line, ',').substr(0, 10);
    for (auto [address, mask] : chipdata::ParseIgnoreValue(work.GetString("Ignore", chip, "", kValue)))
        b->ignore.push_back({static_cast<uint16_t>(address), static_cast<uint16_t>(mask)});
    return b;
}

template <class Match>
std::unique_ptr<IcpBody> Read(const std::string& driverPath, bool evMode, Match match) {
    plat::IniFile work;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(driverPath, "tmp")) return nullptr;
        work.Load(copy.path());
    }
    int32_t count = work.GetInt("Body", "count", 0);
    for (int32_t i = 1; i <= count; ++i) {
        std::string line = work.GetString("Body", "body" + std::to_string(i), "", kLine);
        if (match(line)) return Build(line, work, evMode);
    }
    return nullptr;
}

} // namespace

uint32_t IcpKindOf(uint32_t token2) {
    switch (token2) {
    case 0: case 12: return 1;
    case 1: return 2;
    case 2: return 3;
    case 5: return 5;
    case 6: return 4;
    case 7: return 7;
    case 8: case 9: case 10: return 6;
    default: return 0;
    }
}

std::unique_ptr<IcpBody> ReadIcpBodyByName(const std::string& chip, const std::string& driverPath, bool evMode) {
    return Read(driverPath, evMode, [&](std::string line) { return plat::IEquals(CutFirstToken(line, ','), chip); });
}

std::unique_ptr<IcpBody> ReadIcpBodyById(uint32_t id1, uint32_t id2, const std::string& driverPath, bool evMode) {
    return Read(driverPath, evMode, [&](std::string line) {
        CutFirstToken(line, ',');
        CutNumber(line);
        return CutNumber(line) == id1 && CutNumber(line) == id2;
    });
}

} // namespace icpbody
