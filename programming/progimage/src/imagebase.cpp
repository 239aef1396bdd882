#include "progimage/imagebase.h"

#include <algorithm>

#include "progimage/checks.h"

namespace progimage {

uint32_t OptionByteSize(const BodyRecord& record) { return 2 * OptionWordCount(record.head); }

ImageAreas CreateAreas(const BodyRecord& record, bool markUsed) {
    const BodyHead& h = record.head;
    ImageAreas a;
    a.program.assign(2 * size_t(h.romWords), 0);
    a.option.assign(OptionByteSize(record), 0);
    a.optionCopy.assign(a.option.size(), 0);
    a.fourth.assign(h.extraSize, 0xFF);
    a.data.assign(h.eepromSize, h.eepromBlank);
    if (markUsed) {
        a.programUsed = !a.program.empty();
        a.optionUsed = !a.option.empty();
        a.fourthUsed = !a.fourth.empty();
        a.dataUsed = !a.data.empty();
    }
    a.programStart = h.romAddress;
    a.optionStart = h.optionAddress;
    a.fourthStart = h.extraAddress;
    a.dataStart = h.eepromAddress;
    return a;
}

namespace {

void CopyInto(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

}  // namespace

void CopyAreaData(const ImageAreas& s, ImageAreas& d) {
    CopyInto(s.program, d.program);
    CopyInto(s.option, d.option);
    CopyInto(s.option, d.optionCopy);
    CopyInto(s.fourth, d.fourth);
    CopyInto(s.data, d.data);
}

int KindForWriterFlag(uint32_t flag) {
    switch (flag) {
    case 0x1: return 2;
    case 0x2: return 1;
    case 0x4: return 5;
    case 0x8: return 8;
    case 0x20: return 7;
    case 0x40: return 11;
    case 0x100: return 4;
    case 0x200: return 3;
    case 0x800: return 6;
    case 0x1000: return 9;
    case 0x4000: return 12;
    case 0x8000: return 10;
    case 0x20000: return 13;
    default: return 0;
    }
}

namespace {

struct GroupRow {
    int group;
    uint32_t flag;
};
const GroupRow kGroups[] = {
    {1, 0x1},   {1, 0x8},    {2, 0x10},   {2, 0x400},   {3, 0x4},     {4, 0x20},    {5, 0x100},  {6, 0x200},
    {6, 0x40},  {6, 0x8000}, {6, 0x20000}, {7, 0x800},  {7, 0x4000},  {7, 0x10000}, {8, 0x1000}, {8, 0x2000},
};

}  // namespace

int WriterFlagGroup(uint32_t flag) {
    for (const GroupRow& row : kGroups)
        if (row.flag == flag) return row.group;
    return 0;
}

uint32_t WriterGroupFlags(int group) {
    uint32_t flags = 0;
    for (const GroupRow& row : kGroups)
        if (row.group == group) flags |= row.flag;
    return flags;
}

int KindForHostWriter(uint32_t flag, uint32_t writerMask) {
    return KindForWriterFlag(WriterGroupFlags(WriterFlagGroup(flag)) & writerMask);
}

uint32_t ItemSize(int id, int subKind) {
    if (id == 3 || id == 34) return 2;
    if ((id >= 17 && id <= 20) || (id >= 22 && id <= 25)) return 4;
    if (id == 26) return 1000;
    if (id == 27) return 15;
    if (id == 30) return 0;
    if (id == 31) return subKind == 2 ? 2 : subKind == 3 ? 1 : subKind == 4 ? 2032 : 0;
    return id < 40 ? 1 : 0;
}

}  // namespace progimage
