#include "burnstation/userdata.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

uint8_t NegatedSum(const uint8_t* p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint8_t(s + p[i]);
    return uint8_t(-s);
}

uint16_t ComplementSum(const std::vector<uint8_t>& bytes) {
    uint16_t s = 0;
    for (uint8_t b : bytes) s = uint16_t(s + b);
    return uint16_t(-s);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Set16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Set24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
void Set32(uint8_t* p, uint32_t v) {
    Set24(p, v);
    p[3] = uint8_t(v >> 24);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

size_t ValueSize(const std::array<uint8_t, kUserDataDescriptorSize>& d) { return std::max<size_t>(1, d[5] / 8u); }

// One record of the section: header, descriptors, value data, expression blocks; the checksum is
// the caller's (it covers what came before the record too).
void AppendRecord(std::vector<uint8_t>& out, const UserDataSettings& s, uint8_t count,
                  const std::array<std::array<uint8_t, kUserDataDescriptorSize>, kUserDataFields>& descriptors,
                  const std::array<std::vector<uint8_t>, kUserDataFields>& values) {
    std::array<uint8_t, kUserDataHeaderSize> header = s.header;
    std::fill(header.begin() + 2, header.end(), 0);
    header[1] = count;
    size_t at = kUserDataHeaderSize + kUserDataDescriptorSize * count;
    size_t expressions = 0;
    for (size_t i = 0; i < count; ++i) {
        Set16(&header[2 + 2 * i], values[i].empty() ? 0 : uint16_t(at));
        at += values[i].size();
        if (descriptors[i][0] == kUdExpression) ++expressions;
    }
    Set16(&header[8], uint16_t(at + 2 + kUserDataExpressionSize * expressions));
    header[15] = NegatedSum(header.data(), 15);
    out.insert(out.end(), header.begin(), header.end());
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), descriptors[i].begin(), descriptors[i].end());
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), values[i].begin(), values[i].end());
    for (size_t i = 0; i < count; ++i)
        if (descriptors[i][0] == kUdExpression)
            out.insert(out.end(), s.expressions[i].begin(), s.expressions[i].begin() + kUserDataExpressionSize);
}

}  // namespace

std::vector<uint8_t> UserDataSettings::FileTail() const {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& v : values) Put16(out, uint16_t(v.size()));
    for (const std::string& name : preloadNames) {
        std::vector<uint8_t> slot(kPreloadNameSize, 0);
        std::memcpy(slot.data(), name.data(), std::min(name.size(), kPreloadNameSize - 1));
        out.insert(out.end(), slot.begin(), slot.end());
    }
    return out;
}

std::vector<uint8_t> BuildUserDataSection(UserDataSettings& s, bool multiRecord) {
    const uint8_t count = uint8_t(std::min<size_t>(s.FieldCount(), kUserDataFields));
    if (!s.HasSetting() || count == 0) return {};
    std::vector<uint8_t> out;
    if (!multiRecord) {
        AppendRecord(out, s, count, s.descriptors, s.values);
        s.checksum = ComplementSum(out);
        Put16(out, s.checksum);
        return out;
    }
    for (uint32_t r = 0; r < 4; ++r) {
        auto descriptors = s.descriptors;
        std::array<std::vector<uint8_t>, kUserDataFields> values;
        for (size_t i = 0; i < count; ++i) {
            const size_t n = ValueSize(descriptors[i]);
            const std::vector<uint8_t>& all = s.values[i];
            for (size_t g = r * n; g + n <= all.size(); g += 4 * n) values[i].insert(values[i].end(), &all[g], &all[g] + n);
            uint8_t* d = descriptors[i].data();
            const uint32_t seed = Get32(d + 8), step = d[12];
            switch (d[0]) {
            case kUdPlusOne: Set32(d + 8, seed + r); break;
            case kUdMinusOne: Set32(d + 8, seed - r); break;
            case kUdPlusStep:
                Set32(d + 8, seed + r * step);
                d[12] = uint8_t(4 * step);
                break;
            case kUdMinusStep:
                Set32(d + 8, seed - r * step);
                d[12] = uint8_t(4 * step);
                break;
            case kUdPreload: {
                const uint32_t values4 = Get16(d + 8);
                d[8] = uint8_t(values4 >> 2);
                d[9] = uint8_t((values4 >> 10) & 63);
                break;
            }
            default: break;
            }
            d[15] = NegatedSum(d, 15);
        }
        AppendRecord(out, s, count, descriptors, values);
        s.checksum = ComplementSum(out);
        Put16(out, s.checksum);
        out.resize((out.size() + 63) / 64 * 64, 0);
    }
    return out;
}

bool ReadUserDataSection(const uint8_t* data, size_t size, UserDataSettings* s) {
    s->Clear();
    if (size < kUserDataHeaderSize + 2 || data[0] != kUserDataTag || NegatedSum(data, 15) != data[15]) return false;
    const size_t total = Get16(data + 8);
    const uint8_t count = data[1];
    if (count > kUserDataFields || total > size || total < kUserDataHeaderSize + kUserDataDescriptorSize * count + 2)
        return false;
    std::vector<uint8_t> body(data, data + total - 2);
    if (uint16_t(ComplementSum(body)) != Get16(data + total - 2)) return false;
    UserDataSettings read;
    std::copy_n(data, kUserDataHeaderSize, read.header.begin());
    size_t expressions = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = data + kUserDataHeaderSize + kUserDataDescriptorSize * i;
        if (d[0] == 0 || NegatedSum(d, 15) != d[15]) return false;
        std::copy_n(d, kUserDataDescriptorSize, read.descriptors[i].begin());
        if (d[0] == kUdExpression) ++expressions;
    }
    const size_t dataStart = kUserDataHeaderSize + kUserDataDescriptorSize * count;
    // The expressions sit between the data and the sum: a section too short to hold them is refused.
    const size_t tail = 2 + kUserDataExpressionSize * expressions;
    if (total < dataStart + tail) return false;
    const size_t dataEnd = total - tail;
    // Each field's data runs from its offset to the next field's, the last one's to the data end.
    size_t expected = dataStart;
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = Get16(data + 2 + 2 * i);
        if (offset == 0) continue;
        if (offset != expected) return false;
        size_t end = dataEnd;
        for (size_t j = i + 1; j < count; ++j)
            if (const size_t next = Get16(data + 2 + 2 * j)) {
                end = next;
                break;
            }
        if (end < offset || end > dataEnd) return false;
        read.values[i].assign(data + offset, data + end);
        expected = end;
    }
    if (expected != dataEnd) return false;
    size_t at = dataEnd;
    for (size_t i = 0; i < count; ++i)
        if (read.descriptors[i][0] == kUdExpression) {
            std::copy_n(data + at, kUserDataExpressionSize, read.expressions[i].begin());
            at += kUserDataExpressionSize;
        }
    read.checksum = Get16(data + total - 2);
    *s = std::move(read);
    return true;
}

void FillUserDataSettings(const std::array<UserDataField, kUserDataFields>& fields, UserDataSettings* s) {
    s->Clear();
    s->header[0] = kUserDataTag;
    uint8_t count = 0;
    for (size_t i = 0; i < kUserDataFields && fields[i].present; ++i, ++count) {
        const UserDataField& f = fields[i];
        uint8_t* d = s->descriptors[i].data();
        d[1] = f.eeData ? 2 : f.romIndex;
        Set24(d + 2, f.offset);
        d[5] = uint8_t(f.lengthBytes * 8);
        d[6] = f.checkEmpty ? 1 : 0;
        d[7] = f.packing;
        switch (f.source) {
        case UserDataField::kPreloadFile:
            d[0] = kUdPreload;
            Set16(d + 8, uint16_t(f.values.size()));
            break;
        case UserDataField::kSum:
            d[0] = kUdSum;
            d[8] = uint8_t(f.sumRomIndex | (f.sumByWord ? 0xC0 : 0x30));
            Set24(d + 9, f.sumStart);
            Set24(d + 12, f.sumEnd);
            break;
        case UserDataField::kExpression:
            Set32(d + 8, f.seed);
            if (f.expression == "N+1") {
                d[0] = kUdPlusOne;
            } else if (f.expression == "N-1") {
                d[0] = kUdMinusOne;
            } else {
                d[0] = f.expression.size() > 1 && f.expression[1] == '+' ? kUdPlusStep : kUdMinusStep;
                d[12] = uint8_t(f.expression.size() > 2 ? std::strtoul(f.expression.c_str() + 2, nullptr, 10) : 0);
            }
            break;
        }
        d[15] = NegatedSum(d, 15);
        s->preloadNames[i] = f.preloadName.substr(0, kPreloadNameSize - 1);
        const size_t n = std::clamp<size_t>(f.lengthBytes, 1, 4);
        if (f.source != UserDataField::kSum)
            for (uint32_t v : f.values)
                for (size_t b = 0; b < n; ++b) s->values[i].push_back(uint8_t(v >> (8 * b)));
        const size_t e = std::min(f.expression.size(), kUserDataExpressionSize);
        std::memcpy(s->expressions[i].data(), f.expression.data(), e);
    }
    s->header[1] = count;
    size_t at = kUserDataHeaderSize + kUserDataDescriptorSize * count;
    size_t extra = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!s->values[i].empty()) Set16(&s->header[2 + 2 * i], uint16_t(at));
        at += s->values[i].size();
        if (s->descriptors[i][0] == kUdExpression) extra += kUserDataExpressionSize;
    }
    Set16(&s->header[8], uint16_t(at + 2 + extra));
    s->header[15] = NegatedSum(s->header.data(), 15);
}

bool ParseUserDataCommand(const std::string& text, uint8_t programRomIndex, uint8_t dataRomIndex,
                          std::array<UserDataField, kUserDataFields>* fields, std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    auto split = [](const std::string& s, char c) {
        std::vector<std::string> parts;
        size_t at = 0;
        for (;;) {
            const size_t next = s.find(c, at);
            parts.push_back(plat::Trim(s.substr(at, next == std::string::npos ? std::string::npos : next - at)));
            if (next == std::string::npos) return parts;
            at = next + 1;
        }
    };
    auto number = [](const std::string& s, int base, uint32_t* out) {
        if (s.empty()) return false;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(s.c_str(), &end, base);
        if (*end != '\0' || v > 0xFFFFFFFFull) return false;
        *out = uint32_t(v);
        return true;
    };
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return fail("no \"=\"");
    const std::string area = plat::ToLowerAscii(plat::Trim(text.substr(0, eq)));
    if (area != "data" && area != "program") return fail("the area is neither data nor program");
    const std::vector<std::string> list = split(text.substr(eq + 1), ',');
    if (list.size() > kUserDataFields) return fail("more than three fields");
    std::array<UserDataField, kUserDataFields> out{};
    for (size_t i = 0; i < list.size(); ++i) {
        const std::vector<std::string> p = split(list[i], '-');
        const std::string which = "field " + std::to_string(i + 1) + ": ";
        if (p.size() < 6) return fail(which + "too few values");
        UserDataField& f = out[i];
        f.present = true;
        f.programArea = area == "program";
        f.romIndex = f.programArea ? programRomIndex : dataRomIndex;
        uint32_t packing = 0, length = 0, empty = 0, source = 0;
        if (!number(p[0], 10, &packing) || !number(p[1], 16, &f.offset) || !number(p[2], 10, &length) ||
            !number(p[3], 10, &empty) || !number(p[4], 10, &source))
            return fail(which + "not a number");
        if (length < 1 || length > 4) return fail(which + "a length of 1 to 4 bytes");
        f.packing = packing == 1 ? kPackBinaryWord : packing == 2 ? kPackBcdByte : packing == 3 ? kPackBcdWord : kPackBinaryByte;
        f.lengthBytes = uint8_t(length);
        f.checkEmpty = empty != 0;
        if (source == 0) {
            // The file's name is the rest of the field: a folder's or file's name may hold dashes.
            size_t at = 0;
            for (int dash = 0; dash < 5; ++dash) at = list[i].find('-', at) + 1;
            f.source = UserDataField::kPreloadFile;
            f.preloadName = plat::Trim(list[i].substr(at));
            if (f.preloadName.empty()) return fail(which + "one preload file");
            if (ReadPreloadFile(f.preloadName, &f.values) != PreloadResult::kOk) return fail(which + "the preload file cannot be read");
        } else if (source == 1) {
            if (p.size() != 7 && p.size() != 8) return fail(which + "an expression and a seed");
            f.source = UserDataField::kExpression;
            // "N-k" holds a dash of its own: the expression is what stands between source and seed.
            const std::string e = p.size() == 8 ? p[5] + "-" + p[6] : p[5];
            if (e == "0") f.expression = "N+1";
            else if (e == "1") f.expression = "N-1";
            else if (StepExpressionValid(e)) f.expression = e;
            else return fail(which + "the expression is not N+1, N-1, N+k or N-k");
            if (!number(p.back(), 10, &f.seed)) return fail(which + "the seed is not a number");
        } else if (source == 2) {
            if (p.size() != 9) return fail(which + "an area, a by-word flag, a start and an end");
            f.source = UserDataField::kSum;
            uint32_t rom = 0, byWord = 0;
            if (!number(p[5], 10, &rom) || rom > 15 || !number(p[6], 10, &byWord) || !number(p[7], 16, &f.sumStart) ||
                !number(p[8], 16, &f.sumEnd))
                return fail(which + "not a number");
            f.sumRomIndex = uint8_t(rom);
            f.sumByWord = byWord != 0;
        } else {
            return fail(which + "the source is 0, 1 or 2");
        }
    }
    *fields = std::move(out);
    return true;
}

bool StepExpressionValid(const std::string& e) {
    if (e.size() < 3 || e[0] != 'N' || (e[1] != '+' && e[1] != '-')) return false;
    if (e.size() > 5) return false;
    for (size_t i = 2; i < e.size(); ++i)
        if (e[i] < '0' || e[i] > '9') return false;
    return std::atoi(e.c_str() + 2) <= 255;
}

uint32_t LargestFieldValue(uint8_t lengthBytes) {
    return lengthBytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * std::max<uint8_t>(lengthBytes, 1))) - 1;
}

std::string CheckUserDataFields(const std::array<UserDataField, kUserDataFields>& fields, const UserDataLimits& l,
                                std::string (*translate)(const std::string&, void*), void* context) {
    auto tr = [&](const char* text) { return translate ? translate(text, context) : std::string(text); };
    static const char* const kNames[] = {"First", "Second", "Third"};
    std::string all;
    size_t fixed = kUserDataHeaderSize + 2, valueBytes = 0;
    for (size_t i = 0; i < kUserDataFields && fields[i].present; ++i) {
        const UserDataField& f = fields[i];
        std::string problems;
        uint32_t area = f.programArea ? (l.partialRange ? l.partialEnd - l.partialStart + 1 : l.codeSize)
                        : f.eeData   ? l.dataSize
                                     : (l.dataSize ? l.dataSize : l.voiceSize);
        const bool words = f.packing == kPackBinaryWord || f.packing == kPackBcdWord;
        const uint32_t units = words ? (f.lengthBytes + 1u) / 2u : f.lengthBytes;
        uint64_t low = 0, high = area ? area - 1 : 0;
        if (f.programArea) {
            if (l.partialRange) {
                low = l.partialStart;
                high = std::min<uint64_t>(l.partialEnd, l.codeSize ? l.codeSize - 1 : 0);
            }
            high = high >= l.reservedWords ? high - l.reservedWords : 0;
        }
        const uint64_t last = uint64_t(f.offset) + (units ? units - 1 : 0);
        if (area == 0 || f.offset < low || last > high)
            problems += tr("- Value of \"Start Address\" must be between ") +
                        plat::StrPrintf(" %XH ~ %XH\n", unsigned(low),
                                        unsigned(high >= units - 1 ? high - (units ? units - 1 : 0) : low));
        switch (f.source) {
        case UserDataField::kPreloadFile:
            if (f.values.empty() && f.preloadName.empty()) problems += tr("- No preload file") + "\n";
            break;
        case UserDataField::kExpression:
            if (!f.seedGiven || (f.expression != "N+1" && f.expression != "N-1" && f.values.empty()))
                problems += tr("- No seed value or group number") + "\n";
            else if (f.seed > LargestFieldValue(f.lengthBytes))
                problems += tr("Value of \"N\" must be between 0 -") +
                            plat::StrPrintf(" %u\n", unsigned(LargestFieldValue(f.lengthBytes)));
            if (f.expression != "N+1" && f.expression != "N-1") fixed += kUserDataExpressionSize;
            break;
        case UserDataField::kSum:
            if (f.sumStart >= area || f.sumEnd >= area)
                problems += tr("- Value of \"Address of Sum\" must be between") +
                            plat::StrPrintf("%XH\n", unsigned(area ? area - 1 : 0));
            if (f.sumEnd < f.sumStart)
                problems += tr("- End address must be larger than or equal to the start address in \"Address of Sum\"") +
                            "\n";
            break;
        }
        fixed += kUserDataDescriptorSize;
        if (f.source != UserDataField::kSum) valueBytes += f.values.size() * std::clamp<size_t>(f.lengthBytes, 1, 4);
        if (!problems.empty()) all += "\n[" + tr(kNames[i]) + "]\n" + problems;
    }
    if (fixed + valueBytes > kUserDataLimit)
        all += "\n[" + tr("All") + "]\n" + tr("- The total groups of preload and expression is overflow (Maximum:") +
               plat::StrPrintf("%d)", int((kUserDataLimit - 2 - std::min(fixed, kUserDataLimit - 2)) / 4));
    return all;
}

std::vector<uint32_t> ParsePreloadText(const std::string& text) {
    std::vector<uint32_t> values;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line;
        for (size_t i = at; i < end; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') line += text[i];
        at = end + 1;
        if (line.empty()) continue;
        const std::string lower = plat::ToLowerAscii(line);
        uint32_t v = 0;
        if (lower.find('h') != std::string::npos) {
            const std::string t = lower.size() > 9 ? lower.substr(lower.size() - 9) : lower;
            v = uint32_t(std::strtoul(t.c_str(), nullptr, 16));
        } else if (lower.find('b') != std::string::npos) {
            const std::string t = lower.size() > 33 ? lower.substr(lower.size() - 33) : lower;
            v = uint32_t(std::strtoul(t.c_str(), nullptr, 2));
        } else {
            v = uint32_t(std::strtoull(lower.c_str(), nullptr, 10));
        }
        values.push_back(v);
    }
    return values;
}

PreloadResult ReadPreloadFile(const std::string& path, std::vector<uint32_t>* values) {
    // Only a plain file is read, and none far larger than a field's values could come from.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return PreloadResult::kCannotOpen;
    const bool text = path.size() >= 4 && plat::IEquals(std::string_view(path).substr(path.size() - 4), ".txt");
    if (uint64_t(st.st_size) > (text ? 1u << 20 : 0x10000u)) return PreloadResult::kTooLarge;
    std::optional<std::string> file = plat::ReadFileBytes(path);
    if (!file) return PreloadResult::kCannotOpen;
    std::string& bytes = *file;
    std::vector<uint32_t> read;
    if (text) {
        read = ParsePreloadText(bytes);
    } else {
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        for (size_t i = 0; i < bytes.size(); i += 4) read.push_back(plat::U32At(bytes, i));
    }
    if (read.empty()) return PreloadResult::kEmpty;
    if (read.size() > 0xFFFF / 4) return PreloadResult::kTooLarge;
    *values = std::move(read);
    return PreloadResult::kOk;
}

}  // namespace burnstation
