#include "progimage/writer.h"

#include <strings.h>

#include <cstdio>

#include "parse.h"
#include "progimage/cfgtext.h"
#include "progimage/checks.h"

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

WriterData FillWriterData(const BodyObject& body, int kind, size_t firstBlock, bool hasClass11) {
    const BodyRecord& r = body.record;
    const BodyHead& h = r.head;
    WriterData w;
    w.supportedWriters = body.supportedWriters;
    w.slavePresent = int32_t(r.slave.present);
    w.slaveFlag = r.slave.flag;
    w.slaveOperation = r.slave.operation;
    w.featureBit7 = h.field30 >> 7 & 1;
    w.featureBit6 = w.featureBit6Again = h.field30 >> 6 & 1;
    w.class11 = hasClass11;
    w.pageSize = uint16_t(ProgramPageSize(h.chipKind));
    w.subFamily = h.field23;
    w.dataAtSpecialAddress = IsSpecialDataAddress(h.eepromAddress);
    w.chipKind = h.chipKind;
    w.timeTableSwitch = h.timeTableKey != 5;
    w.firstBlockPresent = firstBlock != 0;
    w.firstBlockSize = int32_t(firstBlock);

    // Pages a first block covers are counted out of the partial-lock ranges.
    uint32_t base = 0;
    if (firstBlock && r.ignoreAsWritten.count) {
        const IgnoreEntry& last = r.ignoreAsWritten[r.ignoreAsWritten.count - 1];
        for (size_t i = 0; i < r.partialLock.count; ++i) {
            const PartialLockEntry& e = r.partialLock[i];
            if (e.word == last.index && e.bit == last.mask) base += uint32_t(e.lastPage - e.firstPage + 1);
        }
    }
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

}  // namespace progimage
