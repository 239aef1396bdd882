// The COD file (and its CV variant): a 256-byte head with a directory of blocks, the blocks at the
// offsets the option file gives. Built whole in memory, then written in one piece.
#include <algorithm>

#include "codfile/codfile.h"
#include "imagegen.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace imagegen {

namespace {

using codfile::kDirEntry;
using codfile::kDirStart;
using codfile::kHeadSize;
constexpr size_t kCvPatchOffset = 240;
// Far above any COD file of the family; offsets beyond it come from a damaged option file.
constexpr uint64_t kMaxCodSize = 256u << 20;

// The file being laid out: blocks placed at their offsets, gaps zero. Overlaps are refused, so that
// no block ever destroys another.
class CodImage {
public:
    struct Placed {
        uint16_t kind; // 0: data without a directory entry
        uint32_t offset, size;
    };

    CodImage() : bytes_(kHeadSize, '\0') {}

    // Null when placed; else the block it would overwrite.
    const Placed* Place(uint16_t kind, uint32_t offset, std::string_view data) {
        uint64_t end = uint64_t(offset) + data.size();
        for (const Placed& p : placed_)
            if (data.size() && p.size && offset < uint64_t(p.offset) + p.size && p.offset < end) return &p;
        if (offset < kDirStart && data.size()) return &kHead;
        if (bytes_.size() < end) bytes_.resize(static_cast<size_t>(end), '\0');
        std::copy(data.begin(), data.end(), bytes_.begin() + offset);
        placed_.push_back({kind, offset, static_cast<uint32_t>(data.size())});
        return nullptr;
    }

    uint32_t LowestOffset() const {
        uint64_t low = UINT32_MAX;
        for (const Placed& p : placed_)
            if (p.size) low = std::min<uint64_t>(low, p.offset);
        return static_cast<uint32_t>(low);
    }

    const std::vector<Placed>& placed() const { return placed_; }
    std::string& bytes() { return bytes_; }

private:
    static constexpr Placed kHead{0xFFFF, 0, kDirStart};
    std::string bytes_;
    std::vector<Placed> placed_;
};

std::string BlockName(uint16_t kind) {
    switch (kind) {
    case codfile::kBlockProgram:
        return "program code";
    case codfile::kBlockOptions:
        return "option bytes";
    case codfile::kBlockVoice:
        return "voice data";
    case codfile::kBlockMisc:
        return "misc record";
    case codfile::kBlockAreaCode:
        return "area code";
    case codfile::kBlockEvItem:
        return "EV item";
    case codfile::kBlockToolName:
        return "tool name";
    case codfile::kBlockVersion:
        return "version text";
    case 0xFFFF:
        return "head";
    default:
        return "CDB data";
    }
}

} // namespace

int WriteCodFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third) {
    const Params& p = run.params;
    OptInfo o;
    if (int r = ReadOptInfo(run, option, &o)) return r;
    TaskImage t;
    if (int r = ReadTaskImage(run, task, &t)) return r;
    if (!plat::IEquals(o.bodyName, t.chip)) return run.Fail(10, {option, o.bodyName, task, t.chip});

    int64_t codeSize = t.codeSize;
    int64_t binary = o.binarySize;
    bool sizesAgree = codeSize == binary ||
                      (p.bootloader && binary >= codeSize && p.bootloaderWords == (binary - codeSize) / 2);
    if (!sizesAgree)
        return run.Fail(11, {option, static_cast<int32_t>(binary), task, static_cast<int32_t>(codeSize)});

    plat::AtomicFile file;
    if (!file.Open(out, plat::Durability::kBuildProduct)) return run.Fail(2, {out});

    CodImage img;
    std::vector<CodImage::Placed> dir;
    // Places a block; a block that would overwrite another is an error, never an overrun.
    auto place = [&](uint16_t kind, uint64_t offset, std::string_view data) -> int {
        if (offset + data.size() > kMaxCodSize)
            return run.FailText(
                plat::StrPrintf("Error(): The %s block of '%s' at offset %llXh lies beyond any COD file",
                                BlockName(kind).c_str(), out.c_str(),
                                static_cast<unsigned long long>(offset)),
                11);
        if (const CodImage::Placed* hit = img.Place(kind, static_cast<uint32_t>(offset), data))
            return run.FailText(
                plat::StrPrintf("Error(): The %s block (offset %llXh, size %zXh) would overwrite the %s "
                                "block at offset %Xh",
                                BlockName(kind).c_str(), static_cast<unsigned long long>(offset), data.size(),
                                BlockName(hit->kind).c_str(), hit->offset),
                11);
        if (kind) dir.push_back({kind, static_cast<uint32_t>(offset), static_cast<uint32_t>(data.size())});
        return 0;
    };

    const uint32_t codeOffset = o.codOffsetBinary;
    if (int r = place(0xB0, codeOffset, t.code)) return r;

    uint64_t optionOffset = o.codOffsetOption;
    if (p.cdbWords > 0) {
        std::string cdb;
        if (int r = ReadCdbData(run, t, &cdb)) return r;
        if (int r = place(0, uint64_t(codeOffset) + uint64_t(codeSize), cdb)) return r;
        codeSize += static_cast<int64_t>(cdb.size());
        optionOffset += cdb.size();
    }
    if (int64_t(optionOffset) - (int64_t(codeOffset) + codeSize) < 0) {
        std::string text =
            plat::StrPrintf("Error(): CFG Code Offset=%Xh, Code Size=%Xh, Option Offset=%Xh, is smaller than "
                            "Code Offset+Code Size",
                            codeOffset, static_cast<unsigned>(codeSize), static_cast<unsigned>(optionOffset));
        if (run.suffixes.customised) {
            size_t at = text.find("CFG");
            if (at != std::string::npos) text.replace(at, 3, run.suffixes.cfg);
        }
        return run.FailText(text, 11);
    }
    if (int r = place(0xB2, optionOffset, o.optionBytes)) return r;
    uint64_t optionEnd = optionOffset + o.optionBytes.size();
    // The space up to the voice data's offset is written as zeros even when no voice data follows.
    if (o.codOffsetVoice != 0) {
        if (o.codOffsetVoice > kMaxCodSize)
            return run.FailText(plat::StrPrintf("Error(): The voice data offset %Xh lies beyond any COD file",
                                                o.codOffsetVoice),
                                11);
        if (img.bytes().size() < o.codOffsetVoice) img.bytes().resize(o.codOffsetVoice, '\0');
    }

    bool voiceWritten = false;
    uint64_t voiceEnd = 0;
    if (!third.empty() && o.codOffsetVoice != 0) {
        std::string voice;
        if (int r = ReadDataFile(run, third, o.voiceSize, DataKind::Voice, false, &voice)) return r;
        if (int r = place(0xBC, o.codOffsetVoice, voice)) return r;
        voiceWritten = true;
        voiceEnd = uint64_t(o.codOffsetVoice) + voice.size();
    }

    uint64_t next = optionEnd;
    if (!o.misc.empty()) {
        uint64_t miscOffset = voiceWritten ? voiceEnd : optionEnd;
        if (int r = place(0xBA, miscOffset, o.misc)) return r;
        next = miscOffset + o.misc.size();
    }
    // The chain after the options or the misc record. Without a misc record it starts at the end of
    // the option bytes, in the space before any voice data: a chain that would reach into the voice
    // data is refused (placement checks every block).
    auto chain = [&](uint16_t kind, std::string_view data) -> int {
        if (int r = place(kind, next, data)) return r;
        next += data.size();
        return 0;
    };
    if (int r = chain(0xBF, AreaCodeBlock(run.appDataDir))) return r;
    for (const std::string& ev : o.evItems)
        if (int r = chain(0xB3, ev)) return r;
    if (t.hasToolName)
        if (int r = chain(0xC0, std::string_view(t.toolName.c_str(), t.toolName.size() + 1))) return r;
    if (!t.version.empty())
        if (int r = chain(0xC1, std::string_view(t.version.c_str(), t.version.size() + 1))) return r;

    bool cvPatch = o.evItems.size() >= 2 &&
                   (plat::IEquals(o.bodyName, "qx91k58") || plat::IStartsWith(o.bodyName, "qx4835km")) &&
                   plat::IEquals(plat::ExtensionOf(out), ".cv");
    // The directory lies between byte 32 and the first block; more entries than fit there are an
    // error (as is a CV patch that would land on the directory or a block).
    uint64_t dirEnd = kDirStart + kDirEntry * dir.size();
    uint64_t limit = std::min<uint64_t>(img.LowestOffset(), cvPatch ? kCvPatchOffset : UINT32_MAX);
    if (dirEnd > limit || dirEnd > 0xFFFF)
        return run.FailText(
            plat::StrPrintf("Error(): The COD directory of %zu entries does not fit below offset %llXh",
                            dir.size(), static_cast<unsigned long long>(limit)),
            11);
    if (cvPatch && img.LowestOffset() < kCvPatchOffset + 16)
        return run.FailText(
            plat::StrPrintf("Error(): The CV data at offset %zXh would overwrite a block", kCvPatchOffset),
            11);

    std::string& b = img.bytes();
    codfile::Head head;
    head.dirEnd = static_cast<uint16_t>(dirEnd);
    head.toolVersion = p.toolVersion;
    head.chip = t.chip;
    head.cfgVersion = o.cfgVersion;
    head.opnVersion = o.opnVersion;
    head.agentId = p.agentId;
    head.agentVersion = p.agentVersion;
    std::vector<codfile::Entry> entries;
    for (const CodImage::Placed& d : dir) entries.push_back({d.kind, d.size, d.offset});
    codfile::PutHead(b, head, entries);

    // After the checksum, which does not cover it: the second EV item's 16 data bytes.
    if (cvPatch) {
        std::string_view data = std::string_view(o.evItems[1]).substr(3, 16);
        std::copy(data.begin(), data.end(), b.begin() + kCvPatchOffset);
    }

    if (!file.Write(b)) return run.Fail(6, {out});
    if (!file.Commit()) return run.Fail(4, {out});
    return 0;
}

} // namespace imagegen
