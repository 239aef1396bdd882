#include "progimage/smart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progimage/cfgtext.h"
#include "progimage/checks.h"

namespace progimage {

namespace {

constexpr uint32_t kBadHeadLength = 0x10101, kBadFirstList = 0x10102, kBadSecondList = 0x10103;
constexpr uint32_t kBadItemHead = 0x10104, kBadItemEntry = 0x10105, kBadEmptyItems = 0x10106;
constexpr uint32_t kCannotStoreFirst = 0x1010E, kCannotStoreSecond = 0x1010F, kBadVersion = 0x10112;
constexpr uint32_t kItemDataTooLong = 0x10115, kNoItemEntries = 0x10117, kBadItemRest = 0x10119;
constexpr uint32_t kBadSizeOffset = 0x1011A;
constexpr size_t kItemPartLimit = 16382;
constexpr size_t kItemTail = 2 + 2 * 3 + 200 * 3;  // checksum, sizes, descriptions

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get24(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16); }
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put24(uint8_t* p, uint32_t v) {
    Put16(p, v);
    p[2] = uint8_t(v >> 16);
}
void Append16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

uint16_t Negated16(const uint8_t* p, size_t n) { return uint16_t(0x10000 - ByteSum16(true, p, n)); }
uint8_t Negated8(const uint8_t* p, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + p[i]);
    return uint8_t(-sum);
}

// Area code to descriptor index (program, data, fourth, option) and unit.
constexpr int kDescriptor[4] = {0, 1, 2, 3};
uint32_t Unit(int area) { return area == 0 || area == 3 ? 2 : 1; }

}  // namespace

uint32_t ParamPageSize(const BodyRecord& body) {
    uint32_t size = ProgramPageSize(body.head.chipKind);
    for (uint32_t step : {64u, 128u, 256u})
        if (step >= size) return step;
    return size;
}

void CSmartHandler::RecomputeOffsets() {
    uint8_t* s = state_.bytes.data();
    size_t n1 = state_.first.size(), n2 = state_.second.size();
    Put16(s + 26, n1 ? 96 : 0);
    s[28] = uint8_t(n1);
    Put16(s + 30, n2 ? 96 + 11 * n1 : 0);
    s[32] = uint8_t(n2);
    uint32_t head = n2 ? 2 + 11 * n2 + Get16(s + 30) : n1 ? 2 + 11 * n1 + Get16(s + 26) : 98;
    Put16(s + 21, head);
}

void CSmartHandler::ResetState() {
    state_ = SmartState{};
    items_ = SmartItems{};
    items_.head[0] = 0xC5;
    std::memcpy(state_.bytes.data(), "V1.03", 5);
    for (size_t i = 0; i < 15 && body_.head.name[i]; ++i) state_.bytes[5 + i] = uint8_t(body_.head.name[i]);
    RecomputeOffsets();
}

void CSmartHandler::FixLockBit() {
    uint8_t& more = state_.bytes[24];
    more = uint8_t((more & ~0x10) | ((body_.head.lineFlags[0] & 1) << 4));
}

uint32_t CSmartHandler::ParseBlock(const uint8_t* block, size_t length) {
    ResetState();
    if (!block || length == 0) return 0;
    if (length < kSmartStateBytes) return kBadVersion;
    std::memcpy(state_.bytes.data(), block, kSmartStateBytes);
    if (std::memcmp(block, "V1.02", 5) != 0 && std::memcmp(block, "V1.03", 5) != 0) return kBadVersion;
    const uint8_t* s = state_.bytes.data();
    if ((s[23] & 0x3F) == 0) return 0;
    uint16_t stored = Get16(s + 21);
    uint8_t n1 = s[28], n2 = s[32];
    uint32_t expected = n2 ? 2 + 11 * n2 + Get16(s + 30) : n1 ? 2 + 11 * n1 + Get16(s + 26) : 98;
    if (stored != expected) return kBadHeadLength;

    AreaDescriptors d;
    BuildAreaDescriptors(body_.head, 0, d, 0);
    auto readList = [&](uint16_t offset, uint8_t count, std::vector<SmartRange>& list) {
        for (uint8_t i = 0; i < count; ++i) {
            size_t at = 21 + size_t(offset) + 11 * size_t(i);
            if (at + 11 > length) return false;
            const uint8_t* e = block + at;
            for (int area = 0; area < 4; ++area) {
                const uint8_t* desc = &d[size_t(kDescriptor[area]) * 11];
                if (desc[0] != e[0]) continue;
                uint32_t offsetNow = Get24(e + 4), base = Get24(desc + 4);
                list.push_back({area, int32_t((offsetNow - base) / Unit(area)), int32_t(Get24(e + 1))});
                break;
            }
        }
        return true;
    };
    if (!readList(Get16(s + 26), n1, state_.first)) return kBadFirstList;
    if (!readList(Get16(s + 30), n2, state_.second)) return kBadSecondList;
    if (!(s[23] & 0x10)) return 0;

    size_t at = 21 + size_t(stored);
    if (at + 16 > length) return kBadItemHead;
    const uint8_t* part = block + at;
    size_t rest = length - at;
    std::memcpy(items_.head.data(), part, 16);
    uint8_t n = part[1];
    if (n == 0) return rest - 16 == kItemTail ? 0 : kBadEmptyItems;
    if (n > 3 || Negated8(part, 15) != part[15]) return kBadItemHead;
    if (rest < 16 + 16 * size_t(n)) return kBadItemEntry;
    size_t data = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t* e = part + 16 + 16 * i;
        if (Negated8(e, 15) != e[15]) return kBadItemEntry;
        SmartItemEntry entry;
        std::memcpy(entry.head.data(), e, 16);
        if (e[0] == 1) {
            size_t size = size_t(Get24(e + 8)) * ((e[5] + 7u) / 8);
            size_t from = Get16(part + 2 + 2 * i);
            if (size > kItemPartLimit || from + size > rest) return kBadItemRest;
            entry.data.assign(part + from, part + from + size);
            data += size;
        }
        items_.entries.push_back(std::move(entry));
    }
    size_t sizes = Get16(part + 8);
    if (rest != 16 + 16 * size_t(n) + data + kItemTail + 2 || sizes + 6 + 600 > rest) return kBadItemRest;
    for (uint8_t i = 0; i < n; ++i) {
        items_.entries[i].dataSize = Get16(part + sizes + 2 * i);
        std::memcpy(items_.entries[i].description.data(), part + sizes + 6 + 200 * i, 200);
    }
    return 0;
}

bool CSmartHandler::RecomputeItemOffsets() {
    const size_t n = items_.entries.size();
    uint8_t* h = items_.head.data();
    h[0] = 0xC5;
    h[1] = uint8_t(n);
    size_t at = 16 + 16 * n;
    for (size_t i = 0; i < 3; ++i) {
        SmartItemEntry* e = i < n ? &items_.entries[i] : nullptr;
        Put16(h + 2 + 2 * i, e && !e->data.empty() ? at : 0);
        if (!e) continue;
        e->head[15] = Negated8(e->head.data(), 15);
        if (at + e->data.size() > kItemPartLimit) return false;
        at += e->data.size();
    }
    Put16(h + 8, at + 2);
    h[15] = Negated8(h, 15);
    return true;
}

uint32_t CSmartHandler::BuildBlock(std::vector<uint8_t>& out) {
    RecomputeOffsets();
    std::vector<uint8_t> b(state_.bytes.begin(), state_.bytes.end());
    AreaDescriptors d;
    BuildAreaDescriptors(body_.head, 0, d, 0);
    auto storeList = [&](const std::vector<SmartRange>& list) {
        for (const SmartRange& r : list) {
            if (r.area < 0 || r.area > 3) return false;
            const uint8_t* desc = &d[size_t(kDescriptor[r.area]) * 11];
            uint8_t e[11] = {desc[0]};
            Put24(e + 1, uint32_t(r.length));
            Put24(e + 4, Get24(desc + 4) + uint32_t(r.start) * Unit(r.area));
            Put24(e + 7, Get24(desc + 7) + uint32_t(r.start));
            e[10] = desc[10];
            b.insert(b.end(), e, e + 11);
        }
        return true;
    };
    if (!storeList(state_.first)) return kCannotStoreFirst;
    if (!storeList(state_.second)) return kCannotStoreSecond;
    b.resize(21 + state_.headLength() - 2, 0);
    Append16(b, Negated16(b.data() + 21, b.size() - 21));
    if (state_.operations() & 0x10) {
        const size_t n = items_.entries.size();
        if (n == 0 || n > 3) return kNoItemEntries;
        if (!RecomputeItemOffsets()) return kItemDataTooLong;
        std::vector<uint8_t> part(items_.head.begin(), items_.head.end());
        for (const SmartItemEntry& e : items_.entries) part.insert(part.end(), e.head.begin(), e.head.end());
        for (const SmartItemEntry& e : items_.entries) part.insert(part.end(), e.data.begin(), e.data.end());
        if (Get16(part.data() + 8) != part.size() + 2) return kBadSizeOffset;
        Append16(part, Negated16(part.data(), part.size()));
        for (size_t i = 0; i < 3; ++i) Append16(part, i < n ? items_.entries[i].dataSize : 0);
        for (size_t i = 0; i < 3; ++i) {
            if (i < n) part.insert(part.end(), items_.entries[i].description.begin(), items_.entries[i].description.end());
            else part.insert(part.end(), 200, 0);
        }
        b.insert(b.end(), part.begin(), part.end());
    }
    Append16(b, Negated16(b.data(), b.size()));
    out = std::move(b);
    return 0;
}

void CSmartHandler::DefaultParams(ProgParamRecord& r) const {
    r = ProgParamRecord{};
    const BodyHead& h = body_.head;
    auto piece = [](bool present, int area) { return present ? std::to_string(area) + ",-1,-1" : std::string(); };
    std::string program = piece(h.romWords != 0, 0), data = piece(h.eepromSize != 0, 1);
    std::string option = piece(OptionWordCount(h) != 0, 3), fourth = piece(h.extraSize != 0, 2);
    std::string all = program + "," + data + "," + fourth + "," + option;
    r.operation8 = r.operation1 = r.operation4 = all;
    std::string name;
    for (char16_t c : h.name) {
        if (!c) break;
        name.push_back(char(c));
    }
    if (name != "VOICE" && (h.type == 1 || h.type == 2)) r.operation16 = program + "," + data + "," + fourth;
    bool lock = h.type == 0 || h.type == 12 || h.type == 14 ||
                ((h.type == 1 || h.type == 2) && (h.propertyFlags & 0x30));
    r.lockChoice = lock;
    uint32_t page = ParamPageSize(body_);
    char text[96];
    std::snprintf(text, sizeof text, "ErasePageSize=%u,ProgramPageSize=%u", page, page);
    r.pageSizes = text;
}

CSmartHandler::PageSizes CSmartHandler::ReadPageSizes(const std::string& text) const {
    uint32_t page = ParamPageSize(body_);
    PageSizes p;
    if (text.empty()) {
        p.erase = p.program = page;
        return p;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string pair = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            uint32_t n = ParseNumber(pair.substr(eq + 1));
            std::string key = pair.substr(0, eq);
            if (key.find("ErasePageSize") != std::string::npos) p.erase = n;
            else if (key.find("ProgramPageSize") != std::string::npos) p.program = n;
            else if (key.find("EnableCheckProgramRom") != std::string::npos) p.check = n;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!p.erase) p.erase = page;
    if (!p.program) p.program = page;
    if (p.check == 255) p.check = 1;
    return p;
}

namespace {

size_t AreaLength(const ImageAreas& areas, int area) {
    switch (area) {
    case 0: return areas.program.size();
    case 1: return areas.data.size();
    case 2: return areas.fourth.size();
    default: return areas.option.size();
    }
}

// The byte-33 bit that marks an area as whole for operation 2 (erasing) or for 8, 1 and 4; 0 for
// the areas that are always whole.
uint8_t WholeBit(int area, bool erasing) {
    if (erasing) return area == 0 ? 1 : area == 2 ? 2 : 0;
    return area == 0 ? 4 : area == 2 ? 8 : area == 1 ? 16 : 0;
}

uint16_t LockWord(const SmartState& state, uint32_t word) {
    const uint8_t* w = state.bytes.data() + kLockWordsAt + 2 * word;
    return uint16_t(w[0] | w[1] << 8);
}

bool LockBitSet(const SmartState& state, uint32_t word, uint32_t bit) {
    if (word >= kLockWords || bit >= 16) return false;
    return (LockWord(state, word) >> bit & 1) != 0;
}

// A lock bit of the body that takes a whole area: the option word it sits in and its mask, as the
// body line gives them (the program lock in fields 12 and 13, the data lock in 14 and 15). The
// block's lock words are the programmer's lock map, in which the lock words of chip kinds 19, 20
// and 28 to 32 count from option word 32. A mask of 0, or a word outside the lock words, is a lock
// the block cannot carry.
struct WholeLock {
    uint32_t word = 0;
    uint32_t mask = 0;
    bool Exists() const { return mask != 0 && mask <= 0xFFFF && word < kLockWords; }
    bool IsSet(const SmartState& state) const { return Exists() && (LockWord(state, word) & mask) == mask; }
    bool Holds(uint32_t w, uint32_t bit) const { return Exists() && w == word && bit < 16 && (mask >> bit & 1); }
    void Place(SmartState& state) const {
        if (!Exists()) return;
        uint8_t* w = state.bytes.data() + kLockWordsAt + 2 * word;
        w[0] = uint8_t(w[0] | mask);
        w[1] = uint8_t(w[1] | mask >> 8);
    }
};
WholeLock LockIn(const BodyHead& h, uint32_t word, uint32_t mask) {
    const bool fromWord32 = h.chipKind == 19 || h.chipKind == 20 || (h.chipKind >= 28 && h.chipKind <= 32);
    if (fromWord32) {
        if (word < kLockWords) return {};
        word -= uint32_t(kLockWords);
    }
    return {word, mask};
}
WholeLock ProgramLock(const BodyHead& h) { return LockIn(h, h.protection[0], h.protection[1]); }
WholeLock DataLock(const BodyHead& h) { return LockIn(h, h.protection[2], h.protection[3]); }

// The voice area of a voice body is locked whole by a flag of the state's fourth-area flags.
constexpr size_t kFourthFlagsAt = 38;
constexpr uint8_t kVoiceLockFlag = 0x01;
bool HasVoiceArea(const BodyHead& h) { return IsVoiceMarker(h.extraAddress) && h.extraSize != 0; }

// The number triples of a range text; empty pieces (an absent area's place) are passed over.
bool Triples(const std::string& text, std::vector<std::array<long, 3>>& out) {
    std::vector<long> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
        if (a != std::string::npos) {
            piece = piece.substr(a, b - a + 1);
            char* end = nullptr;
            long n = std::strtol(piece.c_str(), &end, 10);
            if (*end || n < -1 || n > 0xFFFFFF) return false;
            numbers.push_back(n);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (numbers.size() % 3) return false;
    for (size_t i = 0; i < numbers.size(); i += 3) out.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    return true;
}

}  // namespace

uint32_t CSmartHandler::WriteParams(ProgParamRecord& r, const ImageAreas& areas, uint32_t lockBase) const {
    PageSizes p = ReadPageSizes(r.pageSizes);
    uint32_t erase = p.erase, program = p.program, check = p.check;
    char sizes[128];
    std::snprintf(sizes, sizeof sizes, "ErasePageSize=%u,ProgramPageSize=%u,EnableCheckProgramRom=%u", erase, program,
                  check);
    r.pageSizes = sizes;
    const uint8_t* s = state_.bytes.data();
    auto areaLength = [&](int area) { return AreaLength(areas, area); };
    // Whether the state counts an area as whole for the operation.
    auto whole = [&](int area, bool erasing) {
        if (area == 3 || (erasing && area == 1)) return true;
        return (s[33] & WholeBit(area, erasing)) != 0;
    };
    auto list = [&](const std::vector<SmartRange>& ranges, uint32_t size, bool erasing, std::string& out) {
        out.clear();
        for (const SmartRange& range : ranges) {
            uint32_t unit = range.area == 0 || range.area == 3 ? 2 : 1;
            size_t length = areaLength(range.area);
            if (range.start < 0 || size_t(range.start) * unit >= std::max<size_t>(length, 1)) continue;
            int first, last;
            if (range.start == 0 && size_t(range.length) == length) {
                if (whole(range.area, erasing)) {
                    first = last = -1;
                } else if (range.area == 0) {
                    first = 0;
                    last = int(length / (size * unit)) - 1;
                } else {
                    return false;
                }
            } else {
                first = int(uint32_t(range.start) * unit / (size * unit));
                last = first + int(uint32_t(range.length) / (size * unit)) - 1;
            }
            out += std::to_string(range.area) + "," + std::to_string(first) + "," + std::to_string(last) + ",";
        }
        if (!out.empty()) out.pop_back();
        if (out.size() > 999) out.resize(999);
        return true;
    };
    if (!erase || !program) return 0x10108;
    if ((s[23] & 0x01) && !list(state_.first, erase, true, r.operation2)) return 0x10108;
    if ((s[23] & 0x02) && !list(state_.second, program, false, r.operation8)) return 0x10107;
    if ((s[23] & 0x04) && !list(state_.second, program, false, r.operation1)) return 0x10107;
    if ((s[23] & 0x08) && !list(state_.second, program, false, r.operation4)) return 0x10107;
    if (s[23] & 0x20) {
        // The body's own lock bits take their areas whole; without the whole-program lock, every
        // other set bit gives the pages of the partial-lock entries of that word and bit.
        r.operation16.clear();
        const WholeLock data = DataLock(body_.head), program = ProgramLock(body_.head);
        if (data.IsSet(state_)) r.operation16 += "1,-1,-1,";
        if (HasVoiceArea(body_.head) && (s[kFourthFlagsAt] & kVoiceLockFlag)) r.operation16 += "2,-1,-1,";
        if (program.IsSet(state_)) {
            r.operation16 += "0,-1,-1,";
        } else {
            for (size_t i = 0; i < body_.partialLock.count; ++i) {
                const PartialLockEntry& e = body_.partialLock[i];
                if (!LockBitSet(state_, e.word, e.bit) || data.Holds(e.word, e.bit) || e.firstPage < lockBase ||
                    e.lastPage < lockBase)
                    continue;
                r.operation16 +=
                    "0," + std::to_string(e.firstPage - lockBase) + "," + std::to_string(e.lastPage - lockBase) + ",";
            }
        }
        if (!r.operation16.empty()) r.operation16.pop_back();
        if (r.operation16.size() > 999) r.operation16.resize(999);
    }
    if (s[23] & 0x10) {
        // Operation 32: the items, each whole in its block.
        r.items = {};
        for (size_t i = 0; i < std::min<size_t>(3, items_.entries.size()); ++i) {
            const SmartItemEntry& e = items_.entries[i];
            uint8_t* to = r.items[i].bytes.data();
            std::memcpy(to, e.head.data(), 16);
            std::memcpy(to + kParamItemDescriptionAt, e.description.data(), 200);
            Put16(to + kParamItemSizeAt, e.dataSize);
            std::copy_n(e.data.begin(), std::min(e.data.size(), kParamItemDataRoom), to + kParamItemDataAt);
        }
    }
    r.lockChoice = s[24] & 1;
    std::memcpy(&r.furtherValue, s + 34, 4);
    return 0;
}

uint32_t CSmartHandler::ReadParams(const ProgParamRecord& r, const ImageAreas& areas, uint32_t lockBase) {
    constexpr uint32_t kBadRange = 0x1010A, kBadErase = 0x1010B, kBadLock = 0x1010C, kNoPageSizes = 0x10110;
    constexpr uint32_t kNotWhole = 0x10118, kBadItemType = 0x1010D;
    const std::string* lists[] = {&r.operation2, &r.operation1, &r.operation8, &r.operation4, &r.operation16};
    if (r.pageSizes.empty())
        for (const std::string* l : lists)
            if (!l->empty()) return kNoPageSizes;
    PageSizes p = ReadPageSizes(r.pageSizes);
    uint8_t fixedLock = state_.bytes[24] & 0x10;
    // A whole program, data or option area that the body lacks is refused once every list and
    // item has been read, so that a broken list keeps its own code.
    bool absentWhole = false;
    auto absent = [&](long area) { return area != 2 && AreaLength(areas, int(area)) == 0; };
    ResetState();
    uint8_t* s = state_.bytes.data();
    std::memcpy(s + 34, &r.furtherValue, 4);

    // Operation 2 fills the first range list in erase pages; 1, 8 and 4 share the second one.
    struct { const std::string* text; uint8_t flag; bool erasing; uint32_t code; } ops[] = {
        {&r.operation2, 0x01, true, kBadErase}, {&r.operation1, 0x04, false, kBadRange},
        {&r.operation8, 0x02, false, kBadRange}, {&r.operation4, 0x08, false, kBadRange},
    };
    for (auto& op : ops) {
        if (op.text->empty()) continue;
        std::vector<std::array<long, 3>> triples;
        if (!Triples(*op.text, triples)) return op.code;
        std::vector<SmartRange>& list = op.erasing ? state_.first : state_.second;
        uint32_t page = op.erasing ? p.erase : p.program;
        for (auto [area, first, last] : triples) {
            if (area < 0 || area > 3) return op.code;
            SmartRange range{int32_t(area), 0, 0};
            if (first == -1 && last == -1) {
                range.length = int32_t(AreaLength(areas, int(area)));
                s[33] |= WholeBit(int(area), op.erasing);
                absentWhole = absentWhole || absent(area);
            } else {
                if (first < 0 || last < first) return op.code;
                uint32_t unit = area == 0 || area == 3 ? 2 : 1;
                range.start = int32_t(uint32_t(first) * page);
                range.length = int32_t(uint32_t(last - first + 1) * page * unit);
            }
            // Operations 8, 1 and 4 name the same ranges: the list holds each once.
            bool known = false;
            for (const SmartRange& k : list)
                known = known || (k.area == range.area && k.start == range.start && k.length == range.length);
            if (!known) list.push_back(range);
        }
        s[23] |= op.flag;
    }
    if (!r.operation16.empty()) {
        std::vector<std::array<long, 3>> triples;
        if (!Triples(r.operation16, triples)) return kBadLock;
        for (auto [area, first, last] : triples) {
            if (area < 0 || area > 3) return kBadLock;
            // A whole area sets the body's lock bit of that area; an area the body cannot lock
            // whole (no such bit, a fourth area that holds no voice, the option area) sets nothing.
            // Pages name the lock words' bits of their partial-lock entries.
            if (first == -1 && last == -1) {
                absentWhole = absentWhole || absent(area);
                if (area == 0) ProgramLock(body_.head).Place(state_);
                if (area == 1) DataLock(body_.head).Place(state_);
                if (area == 2 && HasVoiceArea(body_.head)) s[kFourthFlagsAt] |= kVoiceLockFlag;
                continue;
            }
            bool found = false;
            for (size_t i = 0; i < body_.partialLock.count && area == 0; ++i) {
                const PartialLockEntry& e = body_.partialLock[i];
                if (e.word >= kLockWords || e.bit >= 16 || long(e.firstPage) - long(lockBase) != first ||
                    long(e.lastPage) - long(lockBase) != last)
                    continue;
                uint8_t* w = s + kLockWordsAt + 2 * e.word;
                uint16_t v = uint16_t((w[0] | w[1] << 8) | 1u << e.bit);
                w[0] = uint8_t(v);
                w[1] = uint8_t(v >> 8);
                found = true;
            }
            if (!found) return kBadLock;
        }
        s[23] |= 0x20;
    }
    RecomputeOffsets();

    // The items: every block whose type is not 0, in order.
    for (const ProgParamItem& item : r.items) {
        const uint8_t type = item.type();
        if (type == 0) continue;
        if (type != 1 && (type < 4 || type > 7)) return kBadItemType;
        const uint8_t* from = item.bytes.data();
        SmartItemEntry e;
        std::memcpy(e.head.data(), from, 16);
        std::memcpy(e.description.data(), from + kParamItemDescriptionAt, 200);
        e.dataSize = Get16(from + kParamItemSizeAt);
        if (type == 1) {
            const size_t size = size_t(Get24(from + 8)) * ((from[5] + 7u) / 8);
            if (size > kItemPartLimit || size > kParamItemDataRoom) return kItemDataTooLong;
            e.data.assign(from + kParamItemDataAt, from + kParamItemDataAt + size);
        }
        items_.entries.push_back(std::move(e));
    }
    if (!items_.entries.empty()) {
        s[23] |= 0x10;
        if (!RecomputeItemOffsets()) return kItemDataTooLong;
    }

    // More flags: the lock choice, and whether the ranges take the option and data areas whole.
    auto wholeIn = [&](int area) {
        for (const SmartRange& k : state_.second)
            if (k.area == area && k.start == 0 && size_t(k.length) == AreaLength(areas, area)) return true;
        return false;
    };
    s[24] = uint8_t((r.lockChoice & 1) | (wholeIn(3) && (areas.data.empty() || wholeIn(1)) ? 0x08 : 0) | fixedLock);
    return absentWhole ? kNotWhole : 0;
}

}  // namespace progimage
