#include "progimage/mtpbuffer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/fs.h"
#include "progimage/checks.h"
#include "progrecords/records.h"

namespace progimage {

namespace {

constexpr size_t kChunk = 49152;

size_t FirstBlockSize(uint8_t code) {
    switch (code) {
    case 'e': case 'f': return 1024;
    case 'q': case 'r': return 2048;
    case 0xC1: case 0xC2: return 4096;
    case 0xD5: case 0xD6: return 8192;
    default: return 0;
    }
}

// The word and mask whose bit the option checksum leaves to the writer: the conditional check's
// two numbers.
uint32_t GuardWord(const BodyRecord& r) { return r.conditionalCheck.first; }
uint16_t GuardMask(const BodyRecord& r) { return r.conditionalCheck.second; }

bool AddRecord(std::string& out, progrec::CMemRecord& record) {
    progrec::MemoryArchive ar(&out);
    return record.Serialize(ar) == 1;
}

}  // namespace

uint32_t CMTPBuffer::LoadBody(uint16_t productId, uint16_t optionId) {
    CBody8Handler handler(image_.body, settings_.databasePath, settings_.configurationPath, settings_.table,
                          settings_.checkSwitch);
    handler.UsePlainConfiguration(settings_.plainConfiguration);
    return handler.LoadBodyFromConfiguration(productId, optionId);
}

uint32_t CMTPBuffer::FixUpAndOption() {
    BodyRecord& r = image_.body.record;
    std::string name;
    for (char16_t c : r.head.name) {
        if (!c) break;
        name.push_back(char(c));
    }
    std::vector<uint8_t>& p = image_.areas.program;
    if (strcasecmp(name.c_str(), "QX71Q4MB") == 0 && r.head.romWords != 0) {
        for (size_t w = 0; w + 1 < p.size() / 2; ++w) {
            uint16_t word = uint16_t(p[2 * w] | p[2 * w + 1] << 8);
            uint16_t next = uint16_t(p[2 * w + 2] | p[2 * w + 3] << 8);
            if ((word >> 8) == 0x0F && next == 0x008E && (w + 1) % 8192 != 0) p[2 * w] = uint8_t((p[2 * w] & 0xF0) | 0xA);
        }
    }
    image_.option = MakeOptionObject(image_.areas, r.head.chipKind, r.head.romWidth);
    return image_.option ? 0 : kNoOptionObject;
}

uint32_t CMTPBuffer::NewImage() {
    if (uint32_t code = LoadBody(0, 0)) return code;
    image_.areas = CreateAreas(image_.body.record, true);
    if (uint32_t code = FixUpAndOption()) return code;
    return CSmartHandler(image_.body.record, image_.state, image_.items).ParseBlock(nullptr, 0);
}

void CMTPBuffer::Place(uint32_t address, const uint8_t* data, size_t n, size_t& programLeft, size_t& fourthLeft) {
    ImageAreas& a = image_.areas;
    if (address == a.dataStart && !a.data.empty()) {
        std::copy_n(data, std::min(n, a.data.size()), a.data.begin());
    } else if (address == a.optionStart && !a.option.empty()) {
        std::copy_n(data, std::min(n, a.option.size()), a.option.begin());
        a.optionCopy = a.option;
    } else if (address < a.optionStart && !a.program.empty()) {
        size_t m = std::min(n, programLeft);
        uint64_t at = 2 * (uint64_t(address) - a.programStart);
        if (address >= a.programStart && at + m <= a.program.size()) std::copy_n(data, m, a.program.begin() + at);
        programLeft -= m;
    } else if (address >= a.fourthStart && !a.fourth.empty()) {
        size_t m = std::min(n, fourthLeft);
        uint64_t at = 2 * (uint64_t(address) - a.fourthStart);
        if (at + m <= a.fourth.size()) std::copy_n(data, m, a.fourth.begin() + at);
        fourthLeft -= m;
    }
}

uint32_t CMTPBuffer::LoadImage(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return kCannotOpen;
    if (bytes->empty()) return kEmptyFile;
    progrec::MemoryArchive ar(*bytes);
    bool head = false;
    size_t programLeft = 0, fourthLeft = 0;
    std::vector<uint8_t> block19;
    bool has19 = false, has20 = false;
    for (;;) {
        progrec::CMemRecord record;
        if (!record.Serialize(ar)) break;
        if (!record.TestChecksum()) return kBadRecordChecksum;
        const uint8_t* payload = record.GetPayload();
        size_t size = record.GetPayloadSize();
        switch (record.GetType()) {
        case progrec::kTypeHead: {
            progrec::CHeadRecord h;
            h.CopyFrom(record);
            std::vector<unsigned char> items;
            if (!h.ReadHead(&items)) break;
            image_.body.bodyIndex = -1;
            image_.body.name.fill(0);
            if (uint32_t code = LoadBody(h.m_wKind16, h.m_wKind17)) return code;
            image_.areas = CreateAreas(image_.body.record, true);
            image_.headItems.assign(items.begin(), items.end());
            programLeft = image_.areas.program.size();
            fourthLeft = image_.areas.fourth.size();
            head = true;
            break;
        }
        case progrec::kTypeBin: {
            if (!head) return kAddressBeforeHead;
            progrec::CBinRecord b;
            b.CopyFrom(record);
            Place(b.GetAddress(), b.GetPayload(), b.GetPayloadSize(), programLeft, fourthLeft);
            break;
        }
        case progrec::kTypeComment: {
            progrec::CComentRecord c;
            c.CopyFrom(record);
            const uint8_t* d = c.GetPayload();
            size_t n = c.GetPayloadSize();
            switch (c.GetClass()) {
            case 2:
                if (n >= 2) {
                    image_.class2 = uint16_t(d[0] | d[1] << 8);
                    continue;
                }
                break;
            case 11: image_.hasClass11 = true; continue;
            case 15:
                if (n >= 9) {
                    auto get32 = [&](size_t at) { return uint32_t(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24); };
                    image_.class15 = std::array<uint32_t, 2>{get32(1), get32(5)};
                    continue;
                }
                break;
            case 16:
                if (n >= 1 && n >= 1u + d[0]) {
                    image_.class16.assign(d + 1, d + 1 + d[0]);
                    continue;
                }
                break;
            case 18:
                if (n >= 5) {
                    Class18Entry e{d[0], d[1], d[2], 0, 0};
                    const BodyRecord& r = image_.body.record;
                    if (e.byte2 == 0 && r.ignoreAsWritten.count) {
                        const IgnoreEntry& last = r.ignoreAsWritten[r.ignoreAsWritten.count - 1];
                        e.byte1 = uint8_t(last.index);
                        e.byte2 = uint8_t(last.mask >= 256 ? last.mask >> 8 : last.mask);
                    }
                    uint16_t v = uint16_t(d[3] | d[4] << 8);
                    if (v < 512) {
                        e.kept = v;
                    } else {
                        e.kept = uint16_t(v & 0xFF00);
                        e.low = v == 0xFFFF ? 0 : uint8_t(v);
                    }
                    image_.class18 = e;
                    continue;
                }
                break;
            case 19: block19.assign(d, d + n); has19 = true; continue;
            case 20: has20 = true; continue;
            default: break;
            }
            image_.carried.emplace_back(record.Data(), record.Data() + record.GetSize());
            break;
        }
        default:
            image_.carried.emplace_back(record.Data(), record.Data() + record.GetSize());
            break;
        }
        (void)payload;
        (void)size;
    }
    if (!head) return kNoHead;
    ImageAreas& a = image_.areas;
    a.program.resize(a.program.size() - programLeft);
    a.fourth.resize(a.fourth.size() - fourthLeft);
    if (image_.class18) {
        size_t first = FirstBlockSize(image_.class18->chipCode);
        if (!first) return kUnknownChipCode;
        first = std::min(first, a.program.size());
        image_.firstBlock.assign(a.program.begin(), a.program.begin() + first);
        std::move(a.program.begin() + first, a.program.end(), a.program.begin());
        std::fill(a.program.end() - first, a.program.end(), 0);
    }
    if (has20) return kClass20File;
    CSmartHandler smart(image_.body.record, image_.state, image_.items);
    if (uint32_t code = has19 ? smart.ParseBlock(block19.data(), block19.size()) : smart.ParseBlock(nullptr, 0))
        return code;
    if (uint32_t code = FixUpAndOption()) return code;
    if (!image_.class16.empty()) image_.option->StoreIdentification(1, image_.class16.data(), image_.class16.size());
    return 0;
}

uint32_t CMTPBuffer::BuildFile(std::string& out) {
    out.clear();
    const BodyHead& h = image_.body.record.head;
    ImageAreas& a = image_.areas;
    progrec::CHeadRecord head;
    if (!head.BuildHead(image_.headItems.data(), image_.headItems.size(),
                        uint16_t(h.productId), uint16_t(h.optionId), h.romWords, uint16_t(h.optionWords),
                        h.optionAddress))
        return kHeadNotBuilt;
    if (!AddRecord(out, head)) return kWriteFailed;
    auto chunks = [&](const std::vector<uint8_t>& bytes, uint32_t address, uint32_t step) {
        for (size_t at = 0; at < bytes.size(); at += kChunk) {
            progrec::CBinRecord r;
            size_t n = std::min(kChunk, bytes.size() - at);
            if (!r.SetAddressData(address + uint32_t(at / kChunk) * step, bytes.data() + at, n) || !AddRecord(out, r))
                return false;
        }
        return true;
    };
    if (h.romWords) {
        std::vector<uint8_t> program = image_.firstBlock;
        program.insert(program.end(), a.program.begin(), a.program.end());
        // The first block stands in front of the program bytes, which end where the program does.
        if (program.size() > 2 * size_t(h.romWords)) program.resize(2 * size_t(h.romWords));
        if (!chunks(program, 0, 24576)) return kWriteFailed;
    }
    if (!a.option.empty() && image_.option) {
        size_t length = std::max(a.option.size(), size_t(2) * h.optionWords);
        std::vector<uint8_t> bytes(length + (length & 1), 0);
        std::copy(a.optionCopy.begin(), a.optionCopy.end(), bytes.begin());
        std::vector<uint16_t> words(bytes.size() / 2);
        for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        image_.option->ClearIdentificationBits(words.data(), length);
        image_.option->ClearDefaultBits(words.data(), words.size(), GuardWord(image_.body.record),
                                        GuardMask(image_.body.record));
        image_.option->ClearFlag2Bit(words.data(), length);
        for (size_t i = 0; i < words.size(); ++i) {
            bytes[2 * i] = uint8_t(words[i]);
            bytes[2 * i + 1] = uint8_t(words[i] >> 8);
        }
        bytes.resize(length);
        progrec::CBinRecord r;
        if (!r.SetAddressData(a.optionStart, bytes.data(), bytes.size()) || !AddRecord(out, r)) return kWriteFailed;
    }
    if (!a.data.empty()) {
        progrec::CBinRecord r;
        if (!r.SetAddressData(a.dataStart, a.data.data(), a.data.size()) || !AddRecord(out, r)) return kWriteFailed;
    }
    if (!a.fourth.empty() && !chunks(a.fourth, a.fourthStart, uint32_t(kChunk / 2))) return kWriteFailed;

    // Identification from the option object replaces the class-16 entry.
    image_.class16.clear();
    int code = 0;
    std::array<uint8_t, 3> id{};
    if (image_.option && image_.option->HasIdentification() && image_.option->GetIdentification(code, id) &&
        code == 1 && id[0] != 0)
        image_.class16.assign(id.begin(), id.end());
    std::vector<uint8_t> block19;
    if (uint32_t c = CSmartHandler(image_.body.record, image_.state, image_.items).BuildBlock(block19)) return c;

    auto comment = [&](uint8_t cls, const std::vector<uint8_t>& data) {
        progrec::CComentRecord r;
        return r.SetRecord(cls, data.size(), data.data()) && AddRecord(out, r);
    };
    if (image_.class2 && !comment(2, {uint8_t(*image_.class2), uint8_t(*image_.class2 >> 8)})) return kWriteFailed;
    if (image_.class18) {
        const Class18Entry& e = *image_.class18;
        uint16_t v = uint16_t(e.kept | (e.low ? e.low : 0xFF));
        if (!comment(18, {e.chipCode, e.byte1, e.byte2, uint8_t(v), uint8_t(v >> 8)})) return kWriteFailed;
    }
    if (image_.class15) {
        std::vector<uint8_t> d(9, 0);
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 4; ++i) d[1 + 4 * k + i] = uint8_t((*image_.class15)[k] >> (8 * i));
        if (!comment(15, d)) return kWriteFailed;
    }
    if (!image_.class16.empty()) {
        std::vector<uint8_t> d{uint8_t(image_.class16.size())};
        d.insert(d.end(), image_.class16.begin(), image_.class16.end());
        if (!comment(16, d)) return kWriteFailed;
    }
    if (!comment(19, block19)) return kWriteFailed;
    for (const std::vector<uint8_t>& r : image_.carried) out.append(r.begin(), r.end());
    return 0;
}

uint32_t CMTPBuffer::SaveImage(const std::string& path) {
    std::string bytes;
    if (uint32_t code = BuildFile(bytes)) return code;
    return plat::WriteFileAtomic(path, bytes) ? 0 : kCannotCreate;
}

uint32_t CMTPBuffer::SaveHex(const std::string& path) {
    const ImageAreas& a = image_.areas;
    std::string text;
    if (a.programUsed) progrec::CHexWriter::WriteArea(text, a.programStart, a.program.data(), a.program.size());
    if (a.optionUsed) progrec::CHexWriter::WriteArea(text, a.optionStart, a.option.data(), a.option.size());
    if (a.dataUsed) progrec::CHexWriter::WriteArea(text, a.dataStart, a.data.data(), a.data.size());
    progrec::CHexWriter::WriteEnd(text);
    return plat::WriteFileAtomic(path, text) ? 0 : kCannotCreate;
}

int DefaultChecksumType(const ImageAreas& a) {
    if (!a.option.empty() && (!a.data.empty() || !a.fourth.empty())) return 3;
    return a.option.empty() ? 1 : 2;
}

void ImageChecksums(MtpImage& image, int type, bool fromCopy, uint16_t& sum, uint16_t& crc, bool firstBlockInFront) {
    const ImageAreas& a = image.areas;
    const BodyRecord& body = image.body.record;
    const std::vector<uint8_t>& option = fromCopy ? a.optionCopy : a.option;
    auto bitSet = [&](uint32_t word, uint32_t bit) {
        size_t at = 2 * size_t(word);
        return bit < 16 && at + 2 <= option.size() && ((option[at] | option[at + 1] << 8) >> bit & 1);
    };
    std::vector<uint8_t> program = a.program;
    if (firstBlockInFront && !image.firstBlock.empty()) {
        program = image.firstBlock;
        program.insert(program.end(), a.program.begin(),
                       a.program.end() - std::min(a.program.size(), image.firstBlock.size()));
    }
    // Locked pages do not count.
    for (size_t i = 0; i < body.partialLock.count; ++i) {
        const PartialLockEntry& e = body.partialLock[i];
        if (!bitSet(e.word, e.bit)) continue;
        size_t from = size_t(e.firstPage) * 512, to = std::min(program.size(), (size_t(e.lastPage) + 1) * 512);
        if (from < to) std::fill(program.begin() + from, program.begin() + to, 0);
    }
    // The ignored and default option bits do not count either.
    std::vector<uint8_t> bytes(std::max<size_t>(option.size(), 64), 0);
    std::copy(option.begin(), option.end(), bytes.begin());
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    for (size_t i = 0; i < body.ignoreAsWritten.count; ++i) {
        const IgnoreEntry& e = body.ignoreAsWritten[i];
        if (e.index < words.size()) words[e.index] = uint16_t(words[e.index] & ~e.mask);
    }
    if (image.option) image.option->AdjustWords(words.data(), option.size() / 2, GuardWord(body), GuardMask(body));
    for (size_t i = 0; i < words.size(); ++i) {
        bytes[2 * i] = uint8_t(words[i]);
        bytes[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    sum = ByteSum16(true, program.data(), program.size());
    crc = Crc16(program.data(), program.size(), 0);
    if (type >= 2) {
        sum = uint16_t(sum + ByteSum16(true, bytes.data(), option.size()));
        crc = Crc16(bytes.data(), bytes.size(), crc);
    }
    if (type >= 3) {
        const std::vector<uint8_t>& third = a.data.empty() ? a.fourth : a.data;
        sum = uint16_t(sum + ByteSum16(true, third.data(), third.size()));
        crc = uint16_t(crc + Crc16(third.data(), third.size(), crc));
    }
}

}  // namespace progimage
