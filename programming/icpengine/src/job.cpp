/*
 * Turns a programming file into a Job and builds the small sealed blocks that describe a chip's
 * power-on and clock settings. LoadProgrammingFile walks the file's records in order: a head
 * record selects the chip body, and that body's addresses then decide which area each data record
 * fills. Records therefore depend on the ones before them, the head above all. The block builders
 * work from a body that is already loaded, write their fields little-endian and put the checksum
 * in last. Nothing here keeps state between calls.
 */
#include "icpengine/job.h"

#include <algorithm>
#include <cstdlib>

#include "chipdata/drvtext.h"
#include "records/record.h"
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace icpengine {

namespace {

// Low byte first. There is no bounds check, so the caller must know that at + 1 lies inside the
// payload.
uint16_t U16(std::string_view p, size_t at) {
    return uint16_t(uint8_t(p[at]) | uint8_t(p[at + 1]) << 8);
}
uint32_t U32(std::string_view p, size_t at) { return uint32_t(U16(p, at)) | uint32_t(U16(p, at + 2)) << 16; }

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The last two bytes are reserved for the check, so this must be the final write to a block: a
// later change to any byte would leave the check stale.
void Seal(std::vector<uint8_t>& block) { Put16(block, block.size() - 2, BlockCheck(block.data(), block.size() - 2)); }

// A record's bytes resized to n, new bytes `fill`.
std::vector<uint8_t> Resized(std::string_view data, size_t n, uint8_t fill) {
    // Short data leaves `fill` in the tail; long data is cut at n.
    std::vector<uint8_t> out(n, fill);
    std::copy_n(data.begin(), std::min(n, data.size()), out.begin());
    return out;
}

// The offset is in bytes. The image never grows: data starting past its end is dropped and data
// crossing the end is cut. The 64-bit offset keeps a doubled word address from wrapping.
void CopyInto(std::vector<uint8_t>& image, uint64_t offset, std::string_view data) {
    if (offset >= image.size()) return;
    size_t n = std::min<uint64_t>(data.size(), image.size() - offset);
    std::copy_n(data.begin(), n, image.begin() + static_cast<long>(offset));
}

// An unlisted code keeps the word count passed in.
uint16_t InitialWordsOf(uint8_t code, uint16_t before) {
    switch (code) {
    case 101: case 102: return 512;
    case 113: case 114: return 1024;
    case 193: case 194: return 2048;
    case 213: case 214: return 4096;
    default: return before;
    }
}

// The chip's [Ignore] entry gives the header's two words: its last value and the one before it.
void ReadIgnoreWords(const std::string& driver, const std::string& chip, uint16_t words, uint8_t* header) {
    // On either early return the header stays as the caller left it, so its words at 4 and 6 are
    // then zero.
    chipdata::DriverWorkCopy copy;
    if (!copy.Decode(driver, "tmp")) return;
    std::string value = plat::ini::GetString(copy.path(), "Ignore", words == 1024 ? chip + "_1K" : chip, "", 260);
    if (value.empty()) return;
    auto hex = [](const std::string& t) { return uint16_t(std::strtoul(plat::Trim(t).c_str(), nullptr, 16)); };
    size_t last = value.rfind(',');
    // Values are hex. "1,2A,3F" gives after = "3F" and before = "1,2A", which is then trimmed to
    // "2A"; header[4] becomes 0x2A and header[6] 0x3F. A single value leaves before empty, which
    // reads as 0.
    std::string after = last == std::string::npos ? value : value.substr(last + 1);
    std::string before = last == std::string::npos ? std::string() : value.substr(0, last);
    if (size_t prev = before.rfind(','); prev != std::string::npos) before = before.substr(prev + 1);
    uint16_t w4 = hex(before), w6 = hex(after);
    header[4] = uint8_t(w4);
    header[5] = uint8_t(w4 >> 8);
    header[6] = uint8_t(w6);
    header[7] = uint8_t(w6 >> 8);
}

} // namespace

// The two's complement of the byte sum, so that sum plus check is 0 modulo 0x10000: a sum of
// 0x0012 gives 0xFFEE, and a sum of 0 gives 0.
uint16_t BlockCheck(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    return uint16_t(0x10000 - (sum & 0xFFFF));
}

// A payload under two bytes returns the defaults, and one of two or three bytes yields only
// chipType, because its version reads as 0xFFFF.
HeadInfo ParseHead(std::string_view p) {
    HeadInfo h;
    if (p.size() < 2) return h;
    h.chipType = U16(p, 0);
    const uint16_t version = p.size() >= 4 ? U16(p, 2) : 0xFFFF;
    if (version == 1) {
        // Entries are eight bytes: tag at 0, mask at 4, value at 6. An incomplete entry at the end
        // is ignored.
        for (size_t at = 4; at + 8 <= p.size(); at += 8) {
            const uint16_t mask = U16(p, at + 4), value = U16(p, at + 6);
            switch (uint8_t(p[at])) {
            case 17: h.chipId = value; break;
            // Tag 18 assigns and tag 19 ORs in the high part, so 18 has to come first. For example
            // 0x0800 followed by a tag 19 value of 1 gives 0x4800.
            case 18: h.size = uint32_t(value & mask); break;
            case 19: h.size |= uint32_t(value) << 14; break;
            case 20: h.secondCount = uint32_t(value & mask); break;
            default: break;
            }
        }
    } else if (version == 0) {
        // This version has no entries to read, so the type doubles as the id and the size comes
        // from fixed cases.
        h.chipId = h.chipType;
        if (h.chipType == 122 || h.chipType == 162 || h.chipType == 166) h.size = 8192;
        if (h.chipType == 160) h.size = 2048;
        if (h.chipType == 161) h.size = 4096;
    }
    return h;
}

// Returns an empty string on success, otherwise the message. An unreadable file leaves *job
// untouched; any later failure leaves it reset, since the local job is moved over only at the end.
std::string LoadProgrammingFile(const std::string& path, const std::string& driverFolder, bool buildFlag, Job* job,
                                const std::string& driverSuffix) {
    constexpr const char* kOpenFailed = "Unable to open MTP file";
    constexpr const char* kInvalidFormat = "Invalid file format";
    std::optional<std::string> read = plat::ReadFileBytes(path);
    if (!read) return kOpenFailed;
    const std::string& bytes = *read;
    *job = Job{};
    const std::string driver = chipdata::FindDriverFile(driverFolder, chipdata::kDriverMcu, nullptr, driverSuffix);
    if (driver.empty()) return "Unable to find drv file";
    Job j;
    const icpbody::IcpBody* b = nullptr;
    bool programData = false;
    size_t pos = 0;
    while (true) {
        chipdata::RecordView r;
        chipdata::RecordStatus s = chipdata::NextRecord(bytes, &pos, &r);
        if (s == chipdata::RecordStatus::End) break;
        if (s != chipdata::RecordStatus::Ok) return kOpenFailed;
        std::string_view p = r.payload;
        // The programmer's own checks, before anything reaches the chip: a record of a kind it
        // does not know, or a data record too short for its address, makes the whole file one it
        // refuses.
        if (r.type != 0xC0 && r.type != 0x65 && r.type != 0x88) return kInvalidFormat;
        // Data records ahead of the first head are passed over, as no body gives their addresses a
        // meaning yet.
        if (r.type == 0x65 && b && p.size() < 4) return kInvalidFormat;
        if (r.type == 0x65 && b) programData = true;
        if (r.type == 0xC0) {
            HeadInfo head = ParseHead(p);
            j.body = icpbody::ReadIcpBodyById(head.chipType, head.chipId, driver, buildFlag);
            if (!j.body) return "Get body info failed";
            // b borrows from j.body and must be refreshed whenever the body is replaced, as a
            // second head record does.
            b = j.body.get();
            j.pageFlag = (b->powerOnKey == 15 || b->powerOnKey == 17) && b->programming[2] > 15;
        } else if (r.type == 0x65 && b && p.size() >= 4) {
            // The first four bytes are a word address, hence the doubling where it becomes a byte
            // offset: a later program record at 0x100 lands at byte 0x200.
            const uint32_t address = U32(p, 0);
            std::string_view data = p.substr(4);
            if (address < b->optionAddress) {
                if (!j.program)
                    j.program = AreaImage{address, Resized(data, size_t(b->programWords) * 2, 0x00)};
                else
                    CopyInto(j.program->bytes, uint64_t(address) * 2, data);
            } else if (address == b->optionAddress) {
                j.option = AreaImage{address, Resized(data, size_t(b->optionWords) * 2, 0x00)};
            } else if (address == b->extraAddress) {
                j.data = AreaImage{address, std::vector<uint8_t>(data.begin(), data.end())};
            } else if (address == b->dataAddress) {
                j.voice = AreaImage{address, Resized(data, b->dataBytes, 0xFF)};
            } else if (j.voice && address > b->dataAddress) {
                // Continuations count from dataAddress and need the record at dataAddress itself
                // to have come first; otherwise they are dropped.
                CopyInto(j.voice->bytes, uint64_t(address - b->dataAddress) * 2, data);
            }
        } else if (r.type == 0x88 && p.size() >= 3 && uint8_t(p[1]) == 18) {
            const uint8_t code = uint8_t(p[2]);
            // Starting from the earlier block keeps its word count when this code is not a listed
            // one.
            InitialBlock ib = j.initial.value_or(InitialBlock{});
            ib.words = InitialWordsOf(code, ib.words);
            std::fill(std::begin(ib.header), std::end(ib.header), 0);
            ib.header[0] = 14;
            // The length in bytes, low byte first: 1024 words make 0x0800, stored as 0x00, 0x08.
            ib.header[2] = uint8_t(ib.words * 2);
            ib.header[3] = uint8_t((ib.words * 2) >> 8);
            ib.header[8] = code;
            ib.header[9] = 0x5A;
            ib.header[10] = 1;
            // Must follow the clearing of the header, and needs a head record already read for the
            // chip's name.
            if (b) ReadIgnoreWords(driver, b->name, ib.words, ib.header);
            std::fill(std::begin(ib.unitData), std::end(ib.unitData), 0);
            ib.unitData[62] = code;
            ib.unitData[63] = 0x5A;
            j.initial = ib;
        }
    }
    // A file without a head names no chip: nothing could be programmed from it.
    if (!b) return "Get body info failed";
    // A file that ends after its head (cut at a record's end) holds nothing to program: the chip
    // is not erased for it.
    if (!programData) return plat::StrPrintf("The file '%s' holds no programming data!", path.c_str());
    if (!j.data && b->extraWords) j.data = AreaImage{b->extraAddress, std::vector<uint8_t>(b->extraWords, 0xFF)};
    j.imagePath = path;
    *job = std::move(j);
    return {};
}

// The first record must be the header, and the first option record decides the result. A count of
// zero gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> ReadOptionBytes(std::string_view file) {
    optfile::Reader reader(file);
    optfile::Record r;
    if (!reader.Next(&r) || r.type != optfile::kRecHeader) return std::nullopt;
    while (reader.Next(&r)) {
        if (r.type != optfile::kRecOptionBytes) continue;
        // Guards the read of the count at 4 and keeps size() - 6 below from wrapping.
        if (r.payload.size() < 6) return std::nullopt;
        const size_t n = U16(r.payload, 4);
        // The count must stay inside the record: bytes past it belong to no option.
        if (n > r.payload.size() - 6) return std::nullopt;
        return std::vector<uint8_t>(r.payload.begin() + 6, r.payload.begin() + 6 + static_cast<long>(n));
    }
    return std::nullopt;
}

// The family wins: any value from 10 to 32 is settled before chipType is looked at. Family 15 with
// chipType 6 gives 7, not 2; chipType 6 gives 2 only for a family outside that range.
uint16_t ClassCodeOf(uint8_t family, uint8_t chipType) {
    if (family >= 10 && family <= 14) return 6;
    if (family >= 15 && family <= 17) return 7;
    if (family >= 22 && family <= 26) return 11;
    switch (family) {
    case 18: return 8;
    case 19: case 20: case 28: return 9;
    case 21: return 12;
    case 27: return 10;
    case 29: return 13;
    case 30: return 14;
    case 31: return 15;
    case 32: return 16;
    default: break;
    }
    switch (chipType) {
    case 6: return 2;
    case 7: return 1;
    case 11: return 5;
    case 12: return 3;
    case 15: case 17: return 6;
    default: return 0;
    }
}

int FileKindOf(const std::string& path) {
    // A dot that belongs to a folder name is no extension, so "out.mtp/image" gives 0.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
    std::string ext = path.substr(dot + 1);
    if (plat::IEquals(ext, "pnd")) return 4;
    if (plat::IEquals(ext, "otp")) return 1;
    if (plat::IEquals(ext, "mtp")) return 2;
    return 0;
}

// Sixteen bytes: the length first, the check in bytes 14 and 15. Without a time table there is no
// block.
std::optional<std::vector<uint8_t>> PowerOnBlock(const icpbody::IcpBody& b, const Supply& s) {
    if (!b.timeTable) return std::nullopt;
    std::vector<uint8_t> block(16, 0);
    // Index 22 takes precedence over the low-voltage setting.
    const uint16_t voltage = b.timeTableIndex == 22 ? 2 : (s.lowVoltage ? 1 : 0);
    Put16(block, 0, 16);
    Put16(block, 2, ClassCodeOf(b.programmingIndex, b.powerOnKey));
    Put16(block, 4, (b.powerOnKey == 19 ? 0x80u : 0u) | b.timeTable->item27);
    // Bit 0x80 is always set; 0x100 needs all three conditions. With low voltage as well, the word
    // is 0x181.
    Put16(block, 6, voltage | 0x80u | (s.buildRun && s.externalActive && (s.options & 7) == 0 ? 0x100u : 0u));
    block[8] = b.timeTable->item13;
    block[9] = b.timeTable->item14;
    block[10] = b.timeTable->item22;
    // The three programming bytes go in reverse order, index 2 first.
    block[11] = uint8_t(b.programming[2]);
    block[12] = uint8_t(b.programming[1]);
    block[13] = uint8_t(b.programming[0]);
    Seal(block);
    return block;
}

// Ten bytes, with byte 6 left zero and the check in bytes 8 and 9; nullopt without a time table.
std::optional<std::vector<uint8_t>> EeAddClkBlock(const icpbody::IcpBody& b, uint16_t timingIndex,
                                                  uint8_t builderClock) {
    if (!b.timeTable) return std::nullopt;
    std::vector<uint8_t> block(10, 0);
    Put16(block, 0, 10);
    Put16(block, 2, timingIndex);
    block[4] = b.timeTable->item13;
    block[5] = builderClock;
    block[7] = b.eeData;
    Seal(block);
    return block;
}

} // namespace icpengine
