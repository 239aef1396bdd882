#include "progimage/writer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "parse.h"
#include "progimage/cfgtext.h"
#include "progimage/checks.h"
#include "progimage/imagebase.h"

namespace progimage {

bool HasParamClass(int kind) {
    return kind == kInkpressPro || kind == kInkpressPro2 || kind == kGangpress8 || kind == kGangpress00 ||
           kind == kTapbridgePro2;
}

const PinTable* ConnectorList(int kind, const BodyRecord& body) {
    if (!HasParamClass(kind)) return nullptr;
    if (body.head.features & 0x10) return &body.ldoPinTable;
    if (kind == kInkpressPro2) return &body.connectorTable;
    if (kind == kInkpressPro) return &body.pinTable;
    return &body.defaultIcpTable;
}

const PinTable* SecondConnectorList(int kind, const BodyRecord& body) {
    if (!HasParamClass(kind) || !body.slave.present) return nullptr;
    if (kind == kInkpressPro2) return &body.slave.connectorTable;
    if (kind == kInkpressPro) return &body.slave.pinTable;
    return &body.slave.defaultIcpTable;
}

std::string DefaultConnector(int kind, const PinTable& list) {
    if (list.count <= 0) return {};
    auto named = [&](const char* name) {
        for (int32_t i = 0; i < list.count; ++i)
            if (list[size_t(i)].name == name) return true;
        return false;
    };
    if (kind == kInkpressPro) {
        if (named("ICP(Pinmate12C)")) return "ICP(Pinmate12C)";
        if (named("ICP(Pinmate12A)")) return "ICP(Pinmate12A)";
        for (int32_t i = list.count - 1; i >= 0; --i)
            if (list[size_t(i)].name.find("ICP") != std::string::npos) return list[size_t(i)].name;
        return list[0].name;
    }
    return named("ICP") ? "ICP" : list[0].name;
}

namespace {

std::string Joined(const PinTable* list) {
    std::string text;
    for (int32_t i = 0; list && i < list->count; ++i) text += (i ? "," : "") + (*list)[size_t(i)].name;
    return text.substr(0, kMaxValueText);
}

std::string Voltage(unsigned whole, unsigned tenth) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%uV", whole, tenth);
    return text;
}

}  // namespace

uint32_t PartialLockBase(const BodyRecord& r, size_t firstBlock) {
    uint32_t base = 0;
    if (firstBlock && r.ignoreAsWritten.count) {
        const IgnoreEntry& last = r.ignoreAsWritten[r.ignoreAsWritten.count - 1];
        for (size_t i = 0; i < r.partialLock.count; ++i) {
            const PartialLockEntry& e = r.partialLock[i];
            if (e.word == last.index && e.bit == last.mask) base += uint32_t(e.lastPage - e.firstPage + 1);
        }
    }
    return base;
}

WriterData FillWriterData(const BodyObject& body, int kind, size_t firstBlock, bool hasClass11) {
    const BodyRecord& r = body.record;
    const BodyHead& h = r.head;
    WriterData w;
    w.supportedWriters = body.supportedWriters;
    w.slavePresent = int32_t(r.slave.present);
    w.slaveFlag = r.slave.flag;
    w.slaveOperation = r.slave.operation;
    w.featureBit7 = h.propertyFlags >> 7 & 1;
    w.featureBit6 = w.featureBit6Again = h.propertyFlags >> 6 & 1;
    w.class11 = hasClass11;
    w.pageSize = uint16_t(ProgramPageSize(h.chipKind));
    w.subFamily = h.romWidth;
    w.dataAtSpecialAddress = IsSpecialDataAddress(h.eepromAddress);
    w.chipKind = h.chipKind;
    w.timeTableSwitch = h.timeTableKey != 5;
    w.firstBlockPresent = firstBlock != 0;
    w.firstBlockSize = int32_t(firstBlock);

    const uint32_t base = PartialLockBase(r, firstBlock);
    for (size_t i = 0; i < r.partialLock.count; ++i) {
        const PartialLockEntry& e = r.partialLock[i];
        if (e.firstPage < base || e.lastPage < base) continue;
        char text[64];
        std::snprintf(text, sizeof text, "0x%0x.%d{%d-%d},", e.word, e.bit, int(e.firstPage - base),
                      int(e.lastPage - base));
        w.partialLock += text;
    }
    if (!w.partialLock.empty()) w.partialLock.pop_back();

    unsigned v = h.features & 0xF;
    w.supplyVoltage = v ? Voltage((v - 1) / 10 + 3, (v - 1) % 10) : Voltage(3, 3);
    uint32_t programming = r.timeTable.entries[22];
    w.programmingVoltage = Voltage(programming >> 8 & 0xFF, programming & 0xFF);

    // Tail item 10 of the RC trim: point-joined number pairs.
    for (const std::string& item : SplitItems([&] {
             std::string t = r.rcTrim.text;
             CommasToSpaces(t);
             return t;
         }())) {
        size_t point = item.find('.');
        if (point == std::string::npos) continue;
        w.firstNumbers += (w.firstNumbers.empty() ? "" : ",") + std::to_string(ParseNumber(item.substr(0, point)));
        w.secondNumbers += (w.secondNumbers.empty() ? "" : ",") + std::to_string(ParseNumber(item.substr(point + 1)));
    }
    w.connectors = Joined(ConnectorList(kind, r));
    w.secondConnectors = Joined(SecondConnectorList(kind, r));
    return w;
}

WriterParams::WriterParams(int k) : kind(HasParamClass(k) ? k : 0) {
    if (kind == kInkpressPro2) settings = {2, 1, 1, 1};
    if (IsGang()) settings = {1, 0, 771, 1};
    if (kind == kTapbridgePro2) settings = {2, 0, 1, 1};
}

namespace {

size_t CopyOut(const void* field, size_t fieldSize, void* out, size_t size) {
    size_t n = std::min(fieldSize, size);
    std::memcpy(out, field, n);
    return n;
}

}  // namespace

size_t WriterParams::GetItem(int id, void* out, size_t size) const {
    if (!kind || id < 0 || id > 39 || !out) return 0;
    size_t want = std::min<size_t>(size, ItemSize(id, mode));
    if (id == 0) return CopyOut(&blockKind, 1, out, want);
    if (id == 1) return CopyOut(&item1, 1, out, want);
    if (id >= 2 && id <= 8) return CopyOut(&items2to8[size_t(id - 2)], 4, out, want);
    if (id >= 9 && id <= 25) return CopyOut(&items9to25[size_t(id - 9)], 4, out, want);
    if (id == 26) return CopyOut(connector.c_str(), connector.size() + 1, out, want);
    if (id == 27) return CopyOut(secondName.c_str(), secondName.size() + 1, out, want);
    if (id == 28) return CopyOut(&mode, 4, out, want);
    if (id == 29 && kind != kInkpressPro && !IsGang()) return CopyOut(&item29, 1, out, want);
    if (id == 31) return CopyOut(modeData.data(), modeData.size(), out, want);
    if (id == 32 || id == 33) return CopyOut(&settings[size_t(id - 30)], 4, out, want);
    if (id == 35 && IsGang()) return CopyOut(&item35, 4, out, want);
    if (id == 36 || id == 37) return CopyOut(&settings[size_t(id - 36)], 4, out, want);
    if (id == 39) return CopyOut(&item39, 4, out, want);
    return 0;
}

size_t WriterParams::SetItem(int id, const void* in, size_t size) {
    if (!kind || id < 0 || id > 39 || !in || id == 28) return 0;
    size_t n = std::min<size_t>(size, ItemSize(id, mode));
    auto into = [&](void* field, size_t fieldSize) {
        std::memset(field, 0, fieldSize);
        std::memcpy(field, in, std::min(n, fieldSize));
        return std::min(n, fieldSize);
    };
    if (id == 0) return into(&blockKind, 1);
    if (id == 1) return into(&item1, 1);
    if (id >= 2 && id <= 8) return into(&items2to8[size_t(id - 2)], 4);
    if (id >= 9 && id <= 25) return into(&items9to25[size_t(id - 9)], 4);
    if (id == 26 || id == 27) {
        const char* text = static_cast<const char*>(in);
        std::string value(text, strnlen(text, std::min(size, size_t(id == 26 ? 999 : 14))));
        (id == 26 ? connector : secondName) = value;
        return value.size();
    }
    if (id == 29 && kind != kInkpressPro && !IsGang()) return into(&item29, 1);
    if (id == 30 && size >= 1) {
        uint8_t c = *static_cast<const uint8_t*>(in);
        if (c && c != mode) modeData.clear();
        if (mode && mode != c) {
            modeData.clear();
            if (mode == 2) {
                modeData.assign(2 + 4 + 64, 0);
                modeData[2] = 64;
            } else if (mode == 3) {
                modeData.assign(4, 0);
            } else if (mode == 4) {
                modeData.assign(2032, 0);
                modeData[0] = 0xC5;
            }
        }
        return 1;
    }
    if (id == 35 && IsGang()) return into(&item35, 4);
    if (id == 39) return into(&item39, 4);
    return 0;
}

void WriterParams::FillFromBody(const BodyObject& body, WriterData& writer) {
    if (!kind) return;
    const BodyRecord& r = body.record;
    bool noFourth = r.head.extraSize == 0;
    if (IsGang()) {
        gangSwitches = {noFourth, 1, 0, 1, 1};
    } else {
        blockKind = 2;
        items2to8[2] = noFourth && !r.slave.present;
        items2to8[3] = items2to8[5] = items2to8[6] = 1;
        items2to8[4] = 0;
        item39 = 0;
        item29 = 0;
    }
    const auto& e = r.timeTable.entries;
    auto put = [&](int id, uint32_t v) { items9to25[size_t(id - 9)] = int32_t(v); };
    put(9, 0);
    put(10, r.rcTrim.last[0]);
    put(11, e[14] & 1);
    put(12, 0);
    put(13, 1);
    put(14, 0);
    put(15, r.head.lineFlags[0]);
    put(16, 0);
    put(17, e[22]);
    put(18, e[23]);
    put(19, e[24]);
    put(20, e[25]);
    put(21, 0);
    put(22, e[12]);
    put(23, e[13]);
    put(25, e[21]);
    put(24, e[19]);
    const PinTable* list = ConnectorList(kind, r);
    writer.connectors = Joined(list);
    connector = list ? DefaultConnector(kind, *list) : std::string();
    writer.secondConnectors = Joined(SecondConnectorList(kind, r));
}

}  // namespace progimage
