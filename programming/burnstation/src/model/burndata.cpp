#include "burnstation/burndata.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/crc16.h"
#include "platform/paths.h"

namespace burnstation {

int GetFileKind(const std::string& path) {
    std::string ext = plat::ExtensionOf(path);
    if (ext.empty()) return kKindUnknown;
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
        const char* ext;
        int kind;
    } kKinds[] = {{".OTP", kKindOtp}, {".MTP", kKindMtp}, {".BTP", kKindBtp}, {".VOC", kKindVoc},
                  {".DAT", kKindDat}, {".V58", kKindV58}, {".PND", kKindPnd}};
    for (const auto& k : kKinds)
        if (ext == k.ext) return k.kind;
    return kKindUnknown;
}

std::string KindExtension(int kind) {
    switch (kind) {
    case kKindOtp:
        return ".OTP";
    case kKindMtp:
        return ".MTP";
    case kKindBtp:
        return ".BTP";
    case kKindVoc:
        return ".VOC";
    case kKindDat:
        return ".DAT";
    case kKindPnd:
        return ".PND";
    default:
        return {};
    }
}

std::string DefaultSaveExtension(int chipKind, bool pnd) {
    switch (chipKind) {
    case 1:
        return pnd ? ".PND" : ".OTP";
    case 2:
    case 3:
        return pnd ? ".PND" : ".MTP";
    case 4:
    case 5:
        return ".MEM";
    case 6:
        return ".ROP";
    case 7:
        return ".OPN";
    default:
        return {};
    }
}

uint32_t CommentLength(const SharedComment& comment) {
    return comment ? uint32_t(comment->size()) + 3 : 0;
}

// ---- CBurnData ----

CBurnData::~CBurnData() {
    Clear();
}

void CBurnData::Buffer::Set(const uint8_t* from, uint32_t n) {
    bytes.reset(n ? new uint8_t[n] : nullptr);
    size = n;
    if (n) {
        if (from)
            std::memcpy(bytes.get(), from, n);
        else
            std::memset(bytes.get(), 0, n);
    }
}

CBurnData::Buffer& CBurnData::Slot(Area a) {
    switch (a) {
    case Area::Program:
        return program_;
    case Area::Option:
        return option_;
    case Area::Voice:
        return voice_;
    case Area::Data:
        break;
    }
    return data_;
}

void CBurnData::Clear() {
    for (Buffer* b : {&program_, &option_, &voice_, &data_, &head_})
        b->Set(nullptr, 0);
    fileWord = 0;
    dataRecordSeen = 0;
    fileDataBytes = 0;
    comment11.reset();
    comment9.reset();
    comment10.reset();
}

void CBurnData::CopyFrom(const CBurnData& other) {
    if (&other == this) return;
    for (Area a : {Area::Program, Area::Option, Area::Voice, Area::Data})
        Slot(a).Set(other.area(a), other.areaSize(a));
    head_.Set(other.head_.bytes.get(), other.head_.size);
    fileWord = other.fileWord;
    dataRecordSeen = other.dataRecordSeen;
    fileDataBytes = other.fileDataBytes;
    comment11 = other.comment11;
    comment9 = other.comment9;
    comment10 = other.comment10;
}

void CBurnData::SetArea(Area area, uint32_t size, uint8_t fill) {
    Buffer& b = Slot(area);
    b.Set(nullptr, size);
    if (size) std::memset(b.bytes.get(), fill, size);
}

void CBurnData::SetHeadEntries(const uint8_t* bytes, uint32_t size) {
    head_.Set(bytes, bytes ? size : 0);
}

bool CBurnData::Write(Buffer& to, uint32_t wordAddress, const uint8_t* bytes, uint32_t count) {
    // In 64 bits, so that a large address cannot wrap the end back inside the area.
    const uint64_t at = uint64_t(wordAddress) * 2;
    if (at + count > to.size) return false;
    if (count) std::memcpy(to.bytes.get() + at, bytes, count);
    return true;
}

bool CBurnData::WriteProgram(uint32_t wordAddress, const uint8_t* bytes, uint32_t count) {
    return Write(program_, wordAddress, bytes, count);
}

bool CBurnData::WriteVoice(uint32_t wordAddress, const uint8_t* bytes, uint32_t count) {
    return Write(voice_, wordAddress, bytes, count);
}

void CBurnData::ToStateBlock(programming::ProgrammerStateBlock& block) {
    block.codeBuffer = program_.bytes.get();
    block.codeSize = int32_t(program_.size);
    block.optionBuffer = option_.bytes.get();
    block.optionSize = int32_t(option_.size);
    block.dataBuffer = data_.bytes.get();
    block.dataSize = int32_t(data_.size);
    block.voiceBuffer = voice_.bytes.get();
    block.voiceSize = int32_t(voice_.size);
}

// ---- checksum and verify code ----

namespace {

std::span<const uint8_t> View(const uint8_t* p, int32_t n) {
    return p && n > 0 ? std::span<const uint8_t>(p, size_t(n)) : std::span<const uint8_t>();
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum;
}

uint16_t Word(std::span<const uint8_t> bytes, size_t index) {
    return 2 * index + 1 < bytes.size() ? uint16_t(bytes[2 * index] | bytes[2 * index + 1] << 8) : 0;
}

void AndWord(std::vector<uint8_t>& bytes, size_t index, uint16_t keep) {
    if (2 * index + 1 >= bytes.size()) return;
    bytes[2 * index] &= uint8_t(keep);
    bytes[2 * index + 1] &= uint8_t(keep >> 8);
}

} // namespace

ImageView ImageView::Of(const programming::ProgrammerStateBlock& block) {
    ImageView v;
    v.program = View(block.codeBuffer, block.codeSize);
    v.option = View(block.optionBuffer, block.optionSize);
    v.data = View(block.dataBuffer, block.dataSize);
    v.voice = View(block.voiceBuffer, block.voiceSize);
    return v;
}

ChecksumRules ChecksumRules::Of(const drvtable::DriverBody* body, int trimWord, uint16_t trimMask) {
    ChecksumRules r;
    r.trimWord = trimWord;
    r.trimMask = trimMask;
    if (!body) return r;
    r.bodyClass = body->bodyClass;
    r.groupA = drvtable::IsBodyGroupA(body);
    r.partialLock = body->partialLock;
    r.ignore = body->ignore;
    return r;
}

uint32_t ProgramSum(const ImageView& image, const ChecksumRules& rules, bool clearLocked, uint16_t& crc) {
    std::vector<uint8_t> work;
    if (!image.bootLoader.empty()) {
        const size_t boot = std::min(image.bootLoader.size(), image.program.size());
        work.assign(image.bootLoader.begin(), image.bootLoader.begin() + std::ptrdiff_t(boot));
        work.insert(work.end(), image.program.begin(), image.program.end() - std::ptrdiff_t(boot));
    } else {
        work.assign(image.program.begin(), image.program.end());
    }
    if (clearLocked) {
        const size_t words = work.size() / 2;
        for (const drvtable::PartialLockRange& r : rules.partialLock) {
            if (r.second > 15 || !(Word(image.option, r.first) >> r.second & 1)) continue;
            for (uint64_t w = uint64_t(r.start) * 256; w <= uint64_t(r.end) * 256 + 255 && w < words; ++w)
                AndWord(work, size_t(w), 0);
        }
    }
    crc = plat::Crc16(work.data(), work.size(), crc);
    return ByteSum(work);
}

uint32_t OptionSum(const ImageView& image, const ChecksumRules& rules, bool applyMasks, uint16_t& crc) {
    std::vector<uint8_t> work(std::max<size_t>(image.option.size(), 64), 0);
    std::copy(image.option.begin(), image.option.end(), work.begin());
    if (applyMasks)
        for (const drvtable::IgnoreMask& m : rules.ignore)
            AndWord(work, m.address, uint16_t(~m.mask));
    uint16_t mask[32] = {};
    if (rules.bodyClass == 29 || rules.groupA)
        std::fill(mask, mask + 8, 0xFFFF);
    else if (rules.bodyClass == 21 || rules.bodyClass == 27)
        std::fill(mask + 16, mask + 32, 0x3F00);
    else
        std::fill(mask, mask + 16, 0x3F00);
    if (rules.trimWord >= 0 && rules.trimWord < 32 && mask[rules.trimWord])
        mask[rules.trimWord] &= uint16_t(~rules.trimMask);
    for (size_t i = 0; i < 32; ++i)
        AndWord(work, i, uint16_t(~mask[i]));
    if (rules.bodyClass < 21)
        for (size_t i = 16; i <= 30; ++i)
            AndWord(work, i, 0);
    crc = plat::Crc16(work.data(), work.size(), crc);
    return ByteSum(work);
}

uint16_t Checksum(const ImageView& image, const ChecksumRules& rules, int scope) {
    if (scope != kScopeProgram && scope != kScopeProgramOption && scope != kScopeAll) return 0;
    uint16_t crc = 0;
    uint32_t sum = 0;
    if (!image.program.empty()) sum += ProgramSum(image, rules, true, crc);
    if (scope != kScopeProgram && !image.option.empty()) sum += OptionSum(image, rules, true, crc);
    if (scope == kScopeAll) sum += ByteSum(!image.data.empty() ? image.data : image.voice);
    return uint16_t(sum);
}

uint16_t VerifyCode(const ImageView& image, const ChecksumRules& rules, int scope) {
    uint16_t crc = 0;
    if (scope != kScopeProgram && scope != kScopeProgramOption && scope != kScopeAll) return crc;
    if (!image.program.empty()) ProgramSum(image, rules, true, crc);
    if (scope != kScopeProgram && !image.option.empty()) OptionSum(image, rules, true, crc);
    if (scope != kScopeAll || (image.data.empty() && image.voice.empty())) return crc;
    const std::span<const uint8_t> tail = !image.data.empty() ? image.data : image.voice;
    const uint16_t crc2 = plat::Crc16(tail.data(), tail.size(), crc);
    return uint16_t(crc + crc2);
}

} // namespace burnstation
