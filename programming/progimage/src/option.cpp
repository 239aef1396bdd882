#include "progimage/option.h"

namespace progimage {

namespace {

// Clears mask bits of word w of a caller's buffer of `count` words.
void ClearIn(uint16_t* words, size_t count, uint32_t w, uint16_t mask) {
    if (words && w < count) words[w] = uint16_t(words[w] & ~mask);
}

}  // namespace

uint16_t CBaseOption8::Word(OptionSource source, uint32_t w) const {
    const std::vector<uint8_t>& b = source == OptionSource::Area ? areas_.option : areas_.optionCopy;
    size_t at = size_t(w) * 2;
    if (at + 2 > Length() || at + 2 > b.size()) return 0;
    return uint16_t(b[at] | b[at + 1] << 8);
}

void CBaseOption8::Put(uint32_t w, int a, uint32_t value, int c, int n) {
    std::vector<uint8_t>& b = areas_.optionCopy;
    size_t at = size_t(w) * 2;
    if (at + 2 > Length() || at + 2 > b.size()) return;
    uint32_t mask = ((1u << n) - 1) << a;
    uint32_t word = uint32_t(b[at] | b[at + 1] << 8);
    word = (word & ~mask) | ((value >> c) << a & mask);
    b[at] = uint8_t(word);
    b[at + 1] = uint8_t(word >> 8);
}

bool CBaseOption8::TestOptionBits(uint32_t word, uint16_t mask, OptionSource source) {
    return (Word(source, word) & mask) != 0;
}

int CBaseOption8::GetDefaultWords(std::array<uint16_t, 32>& words) {
    words.fill(0);
    for (size_t i = 0; i <= 15; ++i) words[i] = 0x3F00;
    return 15;
}

bool CBaseOption8::HasPlainIdentification() {
    int code = -1;
    std::array<uint8_t, 3> bytes{};
    return GetIdentification(code, bytes) && code == 0;
}

void CBaseOption8::SetOptionBits(uint32_t word, uint16_t mask, bool on) {
    uint16_t w = Word(OptionSource::Copy, word);
    Put(word, 0, on ? w | mask : w & ~mask, 0, 16);
}

void CBaseOption8::ClearDefaultBits(uint16_t* words, size_t count, uint32_t wordIndex, uint16_t mask) {
    std::array<uint16_t, 32> defaults{};
    GetDefaultWords(defaults);
    if (wordIndex < defaults.size()) defaults[wordIndex] = uint16_t(defaults[wordIndex] & ~mask);
    for (size_t i = 0; i < count && i < defaults.size(); ++i)
        if (defaults[i]) words[i] = uint16_t(words[i] & ~defaults[i]);
}

void CBaseOption8::AdjustWords(uint16_t* words, size_t count, uint32_t wordIndex, uint16_t mask) {
    ClearDefaultBits(words, count, wordIndex, mask);
    if (family_ <= 20 && Length() > 60)
        for (size_t i = 16; i <= 30 && i < count; ++i) words[i] = 0;
}

namespace {

// Words 20 to 30, the families below 15.
class CType9XOption : public CBaseOption8 {
public:
    using CBaseOption8::CBaseOption8;
    int GetFlag1() override { return Length() > 40 ? int(Bits(OptionSource::Area, 20, 14, 1)) : 0; }
    int GetChecksumType() override { return Length() > 40 ? int(Bits(OptionSource::Area, 20, 10, 2)) : 1; }
    uint32_t GetChecksum(OptionSource s) override {
        if (Length() <= 46) return 0;
        return Bits(s, 20, 8, 2) << 14 | Bits(s, 21, 8, 6) << 8 | Bits(s, 22, 8, 6) << 2 | Bits(s, 23, 12, 2);
    }
    uint32_t GetCrc(OptionSource s) override {
        if (Length() <= 50) return 0;
        return Bits(s, 23, 8, 4) << 12 | Bits(s, 24, 8, 6) << 6 | Bits(s, 25, 8, 6);
    }
    bool HasCrc() override { return !areas_.option.empty(); }
    bool HasIdentification() override { return Length() > 40; }
    bool GetIdentification(int& code, std::array<uint8_t, 3>& bytes) override {
        if (Length() <= 52) return false;
        uint32_t v = 0;
        for (uint32_t w = 26; w <= 29; ++w) v = v << 6 | Bits(OptionSource::Copy, w, 8, 6);
        bytes = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        code = int(Bits(OptionSource::Copy, 20, 13, 1));
        return true;
    }
    void StoreIdentification(int code, const uint8_t* bytes, size_t count) override {
        if (Length() <= 58) return;
        // -1 takes the code away and leaves the bytes.
        if (code == -1) {
            Put(20, 13, 0, 0, 1);
            return;
        }
        for (uint32_t w = 26; w <= 29; ++w) Put(w, 8, 0, 0, 6);
        Put(20, 13, code != 0, 0, 1);
        uint32_t v = 0;
        for (size_t i = 0; i < 3; ++i) v = v << 8 | (i < count && bytes ? bytes[i] : 0);
        for (uint32_t w = 26; w <= 29; ++w) Put(w, 8, v, 6 * (29 - w), 6);
    }
    int GetFlag2(OptionSource s) override { return Length() > 60 ? int(Bits(s, 30, 8, 1)) : 0; }
    void SetFlag2(bool on) override {
        if (Length() > 60) Put(30, 8, on, 0, 1);
    }
    void SetFlag1(bool on) override {
        if (Length() > 40) Put(20, 12, on, 0, 1);
    }
    void SetChecksum(int type, uint32_t checksum) override {
        if (type == -1 || Length() <= 40) return;
        Put(20, 10, uint32_t(type), 0, 2);
        if (Length() <= 46) return;
        Put(20, 8, checksum, 14, 2);
        Put(21, 8, checksum, 8, 6);
        Put(22, 8, checksum, 2, 6);
        Put(23, 12, checksum, 0, 2);
    }
    void SetCrc(int type, uint32_t crc) override {
        if (type == -1 || Length() <= 50) return;
        Put(23, 8, crc, 12, 4);
        Put(24, 8, crc, 6, 6);
        Put(25, 8, crc, 0, 6);
    }
    void ClearFlag2Bit(uint16_t* words, size_t byteCount) override {
        if (byteCount > 60) ClearIn(words, byteCount / 2, 30, 0x0100);
    }
    void ClearIdentificationBits(uint16_t* words, size_t byteCount) override {
        size_t count = byteCount / 2;
        ClearIn(words, count, 16, 0xFFFF);
        ClearIn(words, count, 17, 0xFFFF);
        if (Length() > 60 && !HasPlainIdentification()) {
            for (uint32_t w = 26; w <= 29; ++w) ClearIn(words, count, w, 0x3F00);
            ClearIn(words, count, 20, 0x2000);
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() override {
        std::vector<std::pair<uint32_t, uint16_t>> list{{15, 0x00FF}};
        for (uint32_t w = 18; w <= 30; ++w) list.push_back({w, 0x3F00});
        list.push_back({31, 0x3FE0});
        return list;
    }
};

// Words 56 to 60; 16-bit words with sub-family 16, else 14-bit ones whose top bits go to word 60.
class CType31Option : public CBaseOption8 {
public:
    using CBaseOption8::CBaseOption8;
    bool Wide() const { return subFamily_ == 16; }
    int GetChecksumType() override { return Length() > 112 ? int(Bits(OptionSource::Area, 56, 2, 2)) : 1; }
    uint32_t GetChecksum(OptionSource s) override {
        if (Length() <= 114) return 0;
        return Wide() ? Word(s, 57) : Bits(s, 57, 0, 14) | Bits(s, 60, 8, 2) << 14;
    }
    uint32_t GetCrc(OptionSource s) override {
        if (Length() <= 116) return 0;
        return Wide() ? Word(s, 58) : Bits(s, 58, 0, 14) | Bits(s, 60, 10, 2) << 14;
    }
    bool HasCrc() override { return !areas_.option.empty(); }
    bool HasIdentification() override { return Length() > 112; }
    bool GetIdentification(int& code, std::array<uint8_t, 3>& bytes) override {
        if (Length() <= 120) return false;
        OptionSource s = OptionSource::Copy;
        code = int(Bits(s, 56, 4, 2));
        bytes[0] = uint8_t(Bits(s, 59, 0, 8));
        bytes[1] = uint8_t(Wide() ? Bits(s, 59, 8, 8) : Bits(s, 59, 8, 6) | Bits(s, 60, 12, 2) << 6);
        bytes[2] = uint8_t(Bits(s, 60, 0, 8));
        return true;
    }
    void StoreIdentification(int code, const uint8_t* bytes, size_t count) override {
        if (Length() <= 120) return;
        Put(56, 4, code == -1 ? 0 : uint32_t(code), 0, 2);
        if (code == -1) return;
        auto byte = [&](size_t i) { return uint32_t(i < count && bytes ? bytes[i] : 0); };
        Put(59, 0, byte(0), 0, 8);
        if (Wide()) {
            Put(59, 8, byte(1), 0, 8);
        } else {
            Put(59, 8, byte(1), 0, 6);
            Put(60, 12, byte(1), 6, 2);
        }
        Put(60, 0, byte(2), 0, 8);
    }
    int GetFlag2(OptionSource s) override { return Length() > 112 ? int(Bits(s, 56, 1, 1)) : 0; }
    void SetFlag2(bool on) override {
        if (Length() > 112) Put(56, 1, on, 0, 1);
    }
    void SetChecksum(int type, uint32_t checksum) override {
        if (type == -1 || Length() <= 112) return;
        Put(56, 2, uint32_t(type), 0, 2);
        if (Length() <= 114) return;
        if (Wide()) {
            Put(57, 0, checksum, 0, 16);
        } else {
            Put(57, 0, checksum, 0, 14);
            Put(60, 8, checksum, 14, 2);
        }
    }
    void SetCrc(int type, uint32_t crc) override {
        if (type == -1 || Length() <= 116) return;
        if (Wide()) {
            Put(58, 0, crc, 0, 16);
        } else {
            Put(58, 0, crc, 0, 14);
            Put(60, 10, crc, 14, 2);
        }
    }
    int GetDefaultWords(std::array<uint16_t, 32>& words) override {
        words.fill(0);
        for (size_t i = 0; i <= 7; ++i) words[i] = 0xFFFF;
        return 7;
    }
    void ClearFlag2Bit(uint16_t* words, size_t byteCount) override {
        if (byteCount > 112) ClearIn(words, byteCount / 2, 56, 0x0002);
    }
    void ClearIdentificationBits(uint16_t* words, size_t byteCount) override {
        ClearIn(words, byteCount / 2, 16, 0xFFFF);
        ClearIn(words, byteCount / 2, 17, 0xFFFF);
        if (Length() > 120 && !HasPlainIdentification()) {
            Put(56, 4, 0, 0, 2);
            Put(59, 0, 0, 0, 16);
            Put(60, 0, 0, 0, 8);
            if (!Wide()) Put(60, 12, 0, 0, 2);
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() override {
        std::vector<std::pair<uint32_t, uint16_t>> list{{31, 0xFFE0}};
        for (uint32_t w = 56; w <= 63; ++w) list.push_back({w, 0xFFFF});
        return list;
    }
};

// Words 1 to 3.
class CType2XOption : public CBaseOption8 {
public:
    using CBaseOption8::CBaseOption8;
    int GetFlag1() override { return Length() > 6 ? int(Bits(OptionSource::Area, 3, 2, 1)) : 0; }
    int GetChecksumType() override { return Length() > 6 ? int(Bits(OptionSource::Area, 3, 0, 2)) : 1; }
    uint32_t GetChecksum(OptionSource s) override {
        return Length() > 6 ? Bits(s, 1, 0, 8) | Bits(s, 2, 0, 8) << 8 : 0;
    }
    int GetFlag2(OptionSource s) override { return Length() > 6 ? int(Bits(s, 3, 3, 1)) : 0; }
    void SetFlag1(bool on) override {
        if (Length() > 6) Put(3, 2, on, 0, 1);
    }
    void SetFlag2(bool on) override {
        if (Length() > 6) Put(3, 3, on, 0, 1);
    }
    void SetChecksum(int type, uint32_t checksum) override {
        if (type == -1) return;
        if (Length() > 6) Put(3, 0, uint32_t(type), 0, 2);
        // The checksum bytes are written whatever the length (as far as the area reaches).
        Put(1, 0, checksum, 0, 8);
        Put(2, 0, checksum, 8, 8);
    }
    void ClearFlag2Bit(uint16_t* words, size_t byteCount) override {
        if (byteCount > 6) ClearIn(words, byteCount / 2, 3, 0x0008);
    }
    std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() override {
        return {{0, 0x00FF}, {1, 0x00FF}, {2, 0x00FF}, {3, 0x00FF}, {15, 0x00E0}};
    }
};

// Words 27 and 28; the checksum type is the image's default.
class CType8Option : public CBaseOption8 {
public:
    using CBaseOption8::CBaseOption8;
    int GetChecksumType() override { return -1; }
    uint32_t GetChecksum(OptionSource s) override {
        return Length() > 56 ? Bits(s, 27, 0, 8) | Bits(s, 28, 0, 8) << 8 : 0;
    }
    void SetChecksum(int type, uint32_t checksum) override {
        if (type == -1 || Length() <= 56) return;
        Put(27, 0, checksum, 0, 8);
        Put(28, 0, checksum, 8, 8);
    }
    int GetFamilyByte() override { return 30; }
    int GetDefaultWords(std::array<uint16_t, 32>& words) override {
        words.fill(0);
        for (size_t i = 16; i <= 31; ++i) words[i] = 0x3F00;
        return 31;
    }
    void ClearIdentificationBits(uint16_t* words, size_t byteCount) override {
        if (byteCount >= 28 && Length() > 60) {
            ClearIn(words, byteCount / 2, 29, 0x00FF);
            ClearIn(words, byteCount / 2, 30, 0x00FF);
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() override {
        return {{26, 0x007F}, {27, 0x00FF}, {28, 0x00FF}, {31, 0x00E0}};
    }
};

// Words 8 to 15.
class CType26Option : public CBaseOption8 {
public:
    using CBaseOption8::CBaseOption8;
    int GetChecksumType() override { return Length() > 16 ? int(Bits(OptionSource::Area, 8, 2, 2)) : 1; }
    uint32_t GetChecksum(OptionSource s) override {
        return Length() > 16 ? Bits(s, 12, 0, 8) | Bits(s, 13, 0, 8) << 8 : 0;
    }
    uint32_t GetCrc(OptionSource s) override { return Length() > 16 ? Bits(s, 14, 0, 8) | Bits(s, 15, 0, 8) << 8 : 0; }
    bool HasCrc() override { return !areas_.option.empty(); }
    bool HasIdentification() override { return Length() > 16; }
    bool GetIdentification(int& code, std::array<uint8_t, 3>& bytes) override {
        OptionSource s = OptionSource::Copy;
        code = int(Bits(s, 8, 4, 2));
        bytes = {uint8_t(Bits(s, 9, 0, 8)), uint8_t(Bits(s, 10, 0, 8)), uint8_t(Bits(s, 11, 0, 8))};
        return true;
    }
    void StoreIdentification(int code, const uint8_t* bytes, size_t count) override {
        Put(8, 4, code == -1 ? 0 : uint32_t(code), 0, 2);
        if (code == -1) return;
        for (uint32_t i = 0; i < 3; ++i) Put(9 + i, 0, i < count && bytes ? bytes[i] : 0, 0, 8);
    }
    int GetFlag2(OptionSource s) override { return Length() > 16 ? int(Bits(s, 8, 1, 1)) : 0; }
    void SetFlag2(bool on) override {
        if (Length() > 16) Put(8, 1, on, 0, 1);
    }
    void SetChecksum(int type, uint32_t checksum) override {
        if (type == -1 || Length() <= 16) return;
        Put(8, 2, uint32_t(type), 0, 2);
        Put(12, 0, checksum, 0, 8);
        Put(13, 0, checksum, 8, 8);
    }
    void SetCrc(int type, uint32_t crc) override {
        if (type == -1 || Length() <= 16) return;
        Put(14, 0, crc, 0, 8);
        Put(15, 0, crc, 8, 8);
    }
    int GetFamilyByte() override { return 33; }
    void ClearFlag2Bit(uint16_t* words, size_t byteCount) override {
        if (byteCount > 16) ClearIn(words, byteCount / 2, 8, 0x0002);
    }
    void ClearIdentificationBits(uint16_t* words, size_t byteCount) override {
        if (!HasPlainIdentification()) {
            Put(8, 4, 0, 0, 2);
            for (uint32_t w = 9; w <= 11; ++w) Put(w, 0, 0, 0, 8);
        }
        if (Length() > 66) {
            ClearIn(words, byteCount / 2, 32, 0xFFFF);
            ClearIn(words, byteCount / 2, 33, 0xFFFF);
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() override {
        std::vector<std::pair<uint32_t, uint16_t>> list;
        for (uint32_t w = 8; w <= 15; ++w) list.push_back({w, 0x00FF});
        list.push_back({31, 0xFFE0});
        return list;
    }
};

}  // namespace

std::unique_ptr<CBaseOption8> MakeOptionObject(ImageAreas& areas, int family, int subFamily) {
    if (family >= 15 && family <= 18) return std::make_unique<CType2XOption>(areas, family, subFamily);
    if (family == 19 || family == 20 || family == 28 || family == 30 || family == 31 || family == 32 || family == 29)
        return std::make_unique<CType31Option>(areas, family, subFamily);
    if (family == 21 || family == 27) return std::make_unique<CType8Option>(areas, family, subFamily);
    if (family >= 22 && family <= 26) return std::make_unique<CType26Option>(areas, family, subFamily);
    if (family < 15) return std::make_unique<CType9XOption>(areas, family, subFamily);
    return nullptr;
}

void ReadFacts(CBaseOption8& o, OptionFacts& f, bool withChecksum, uint32_t guardWord, uint16_t guardMask) {
    if (withChecksum) {
        f.flag1 = o.GetFlag1();
        f.checksumType = o.GetChecksumType();
        f.checksum = o.GetChecksum(OptionSource::Area);
        f.hasCrc = o.HasCrc();
        if (f.hasCrc) f.crc = o.GetCrc(OptionSource::Area);
        f.hasIdentification = o.HasIdentification();
        if (f.hasIdentification) {
            int code = 0;
            if (o.GetIdentification(code, f.identification)) f.identificationCode = code;
        }
        f.flag2 = o.GetFlag2(OptionSource::Area);
    }
    f.guardBit = o.TestOptionBits(guardWord, guardMask, OptionSource::Area);
}

void WriteFacts(CBaseOption8& o, const OptionFacts& f, uint32_t guardWord, uint16_t guardMask) {
    o.SetChecksum(f.checksumType, f.checksum);
    if (o.HasCrc()) o.SetCrc(f.checksumType, f.crc);
    if (o.HasIdentification()) o.StoreIdentification(f.identificationCode, f.identification.data(), 3);
    o.SetFlag2(f.flag2);
    o.SetOptionBits(guardWord, guardMask, f.guardBit);
    o.SetFlag1(f.flag1);
}

}  // namespace progimage
