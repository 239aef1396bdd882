#include "debuggerfeature/icechecks.h"

#include <algorithm>
#include <sstream>

#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "optfile/optfile.h"
#include "platform/numparse.h"
#include "platform/text.h"
#include "shelllib/chipattrs.h"

namespace shellapp {

std::string RecallSection(int32_t kind) {
    if (kind == hw::kKindUsbIce) return "Tracewell";
    if (kind == hw::kKindOnChipDebug) return "OCDS";
    return "QX-ICE";
}

std::string RecallText(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        return plat::Utf16ToUtf8(units);
    }
    return bytes;
}

std::vector<std::string> RecallValues(const std::string& text, const std::string& section, const std::string& key,
                                      bool* found) {
    std::vector<std::string> values;
    std::istringstream in(text);
    bool inSection = false;
    if (found) *found = false;
    for (std::string line; std::getline(in, line);) {
        std::string t = plat::Trim(line);
        if (!t.empty() && t.back() == '\r') t = plat::Trim(t.substr(0, t.size() - 1));
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            inSection = plat::IEquals(plat::Trim(t.substr(1, t.size() - 2)), section);
            if (inSection && found) *found = true;
            continue;
        }
        size_t eq = t.find('=');
        if (inSection && eq != std::string::npos && plat::IEquals(plat::Trim(t.substr(0, eq)), key))
            values.push_back(plat::Trim(t.substr(eq + 1)));
    }
    return values;
}

std::vector<RecallSocket> RecallRecords(const std::vector<std::string>& values) {
    std::vector<RecallSocket> records;
    for (const std::string& value : values) {
        std::vector<uint32_t> numbers;
        size_t start = 0;
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            numbers.push_back(debugger::ParseNumberText(std::string_view(value).substr(start, comma - start)));
            start = comma + 1;
        }
        for (size_t i = 0; i + 2 < numbers.size(); i += 3)
            records.push_back({numbers[i], static_cast<uint16_t>(numbers[i + 1]), static_cast<uint16_t>(numbers[i + 2])});
    }
    return records;
}

bool ClassicIceHasChipBoards(const hw::IceIdVersion& identity, const std::array<uint32_t, 16>& boardList) {
    for (uint32_t entry : boardList) {
        if (entry == 0xFFFF) break;
        const uint8_t type = entry & 0xFF, board = (entry >> 8) & 0xFF;
        if (optfile::IsUsbIceSocket(board)) continue;  // the USB ICE's own EV chip
        if (board > 4) return false;  // a classic ICE has no such board
        const uint8_t have = board == 0 ? identity.coreType : identity.ioBoard[board - 1].type;
        if (have != type) return false;
    }
    return true;
}

RecallOutcome CheckClassicIce(const hw::IceIdVersion& identity, const std::vector<RecallSocket>& records) {
    bool limited = false;
    for (const RecallSocket& r : records) {
        uint8_t type = 0, version = 0;
        if (r.board == 0) {
            type = identity.coreType;
            version = identity.coreVersion;
        } else if (r.board <= 4) {
            type = identity.ioBoard[r.board - 1].type;
            version = identity.ioBoard[r.board - 1].version;
        } else {
            continue;  // a classic ICE has no other boards
        }
        if (type != r.id) return RecallOutcome::Abandoned;
        if (version < r.minVersion) limited = true;
    }
    return limited ? RecallOutcome::Limited : RecallOutcome::Full;
}

RecallOutcome CheckOnChipDebug(const hw::IceIdVersion& identity, const std::vector<uint16_t>& acceptedIds,
                               const std::vector<RecallSocket>& records) {
    const uint16_t id = static_cast<uint16_t>(identity.traceType | identity.traceVersion << 8);
    const uint8_t version = identity.ioBoard[0].type;
    bool accepted = false;
    for (uint16_t a : acceptedIds) accepted = accepted || a == id;
    if (!accepted) return RecallOutcome::Abandoned;
    bool limited = false;
    for (const RecallSocket& r : records) {
        if (r.board != 0) continue;
        if (r.id != id) return RecallOutcome::Abandoned;
        if (version < r.minVersion) limited = true;
    }
    return limited ? RecallOutcome::Limited : RecallOutcome::Full;
}

UsbIceRecall CheckUsbIce(const UsbIceFacts& f, const std::vector<RecallSocket>& records) {
    UsbIceRecall r;
    if (std::find(f.expectedRealChipIds.begin(), f.expectedRealChipIds.end(), f.realChipId) ==
        f.expectedRealChipIds.end())
        return r;
    bool limited = false;
    for (const RecallSocket& s : records) {
        if (s.board > 1) continue;
        const uint16_t id = s.board == 0 ? f.coreId : f.realChipId;
        const uint8_t version = s.board == 0 ? f.coreVersion : f.realChipVersion;
        if (s.id != id) return r;
        if (version < s.minVersion) limited = true;
    }
    if (!limited && f.speedMevVersion && f.coreVersion <= *f.speedMevVersion) {
        for (uint16_t listed : f.speedRealChipIds)
            if (listed == f.realChipId) limited = r.speed = true;
    }
    r.outcome = limited ? RecallOutcome::Limited : RecallOutcome::Full;
    return r;
}

std::vector<uint16_t> ExpectedRealChipIds(const chipinfo::CChipInfo& chip) {
    std::vector<uint16_t> ids;
    for (size_t slot = 0; slot < chip.m_pEvOptionCode.size(); ++slot) {
        const std::vector<uint8_t>& code = chip.m_pEvOptionCode[slot];
        if (chip.m_nEvChipId[slot] == 0xFFFF || code.size() < 0x42) continue;
        ids.push_back(static_cast<uint16_t>(code[0x40] | code[0x41] << 8));
    }
    return ids;
}

void ReadSpeedSection(const std::string& text, const std::string& chip, UsbIceFacts& facts) {
    facts.speedMevVersion.reset();
    facts.speedRealChipIds.clear();
    auto hex = [](const std::string& value) -> std::optional<uint32_t> {
        const std::string_view t = plat::TrimView(value);
        if (t.empty()) return std::nullopt;
        const plat::U32Result r = plat::StrToU32(t, 16);
        return r.ok ? std::optional<uint32_t>(r.value) : std::nullopt;
    };
    const std::vector<std::string> mev = RecallValues(text, "Tracewell_SPEED_UNREACH", "MEVVER");
    if (!mev.empty())
        if (auto v = hex(mev.front())) facts.speedMevVersion = static_cast<uint8_t>(*v & 0xFF);
    for (const std::string& value : RecallValues(text, "Tracewell_SPEED_UNREACH", chip))
        if (auto v = hex(value)) facts.speedRealChipIds.push_back(static_cast<uint16_t>(*v));
}

uint32_t RecallMessageId(bool speed) { return speed ? 71 : 66; }

std::array<uint8_t, 6> MtpTimingBlock(const std::optional<std::array<uint8_t, 6>>& chipOverride,
                                      const chipinfo::BODYRECORD* body, int32_t writePulseMs,
                                      const shell::ToolChainChipAttributes& shiftTimings) {
    if (chipOverride) return *chipOverride;
    std::array<uint8_t, 6> block = {16, 64, 2, 0, 0, 0};
    if (!body) return block;
    // The small MTP family programs 16-word pages.
    block[1] = body->romSize < 0x4000 && body->bodyType == 9 ? 16 : 64;
    block[2] = static_cast<uint8_t>(writePulseMs / 1000);
    uint8_t readShift = 0, writeShift = 0, pageSize = 0;
    if (shiftTimings.GetShiftBitInfo(body->programmingIndex, &readShift, &writeShift, &pageSize)) {
        block[0] = readShift;
        block[1] = writeShift;
        block[5] = pageSize;
    }
    return block;
}

} // namespace shellapp
