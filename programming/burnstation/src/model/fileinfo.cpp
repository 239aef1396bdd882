#include "burnstation/fileinfo.h"

#include <algorithm>
#include <cstring>

namespace burnstation {

namespace {

// The name between the last folder separator and the last ".".
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The two's complement of the byte sum of bytes 0..last, written after them.
void Check(std::array<uint8_t, kFileInfoSize>& b, size_t last) {
    unsigned sum = 0;
    for (size_t i = 0; i <= last; ++i) sum += b[i];
    Put16(&b[last + 1], uint16_t(-sum));
}

void Text(uint8_t* to, const std::string& s, size_t room) { std::memcpy(to, s.data(), std::min(room, s.size())); }

}  // namespace

std::string DriverVersionField(const std::string& driverPath) {
    const size_t slash = driverPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? driverPath : driverPath.substr(slash + 1);
    const size_t first = name.find_first_not_of("DriverMCU_");
    name = first == std::string::npos ? "" : name.substr(first);
    const size_t last = name.find_last_not_of(".drv");
    name = last == std::string::npos ? "" : name.substr(0, last + 1);
    if (name.size() > 8) name.erase(8, 1);
    return name;
}

uint32_t MinutesSince2007(std::time_t now) {
    std::tm start{};
    start.tm_year = 107;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    const std::time_t from = std::mktime(&start);
    return now > from ? uint32_t((now - from) / 60) : 0;
}

std::array<uint8_t, kFileInfoSize> BuildFileInfoBlock(const FileInfoInputs& in) {
    std::array<uint8_t, kFileInfoSize> b{};
    const std::string name = FileName(in.currentFile);
    const bool showName = in.displayFlags & 1;
    uint8_t kind = uint8_t(in.fileKind);
    if (!showName) kind = 7;
    else if (name.size() > 15 && (in.fileKind == 0 || in.fileKind == 1)) kind = 8;
    b[0] = kind;
    Text(&b[1], showName ? name : in.productName, 15);
    Put16(&b[16], in.identityB);
    Put16(&b[18], in.checksum);
    b[20] = uint8_t(in.minutes);
    b[21] = uint8_t(in.minutes >> 8);
    b[22] = uint8_t(in.minutes >> 16);
    b[23] = in.uploadLock;
    Check(b, 23);
    Put16(&b[27], in.fileWord);
    b[29] = uint8_t(in.dataRecordSeen);
    b[30] = uint8_t(in.headEntriesSize);
    b[31] = uint8_t((in.icSetup ? 1 : 0) | (std::max(in.speedIndex, 0) * 2));
    if (in.headEntries) std::memcpy(&b[32], in.headEntries, std::min<uint32_t>(in.headEntriesSize, 40));
    b[72] = in.ldoTrim;
    Put16(&b[80], in.verifyCode);
    for (int i = 0; i < 4; ++i) b[82 + i] = uint8_t(in.serial4 >> 8 * i);
    std::copy(in.serial6.begin(), in.serial6.end(), &b[86]);
    for (int i = 0; i < 4; ++i) b[92 + i] = uint8_t(in.unixTime >> 8 * i);
    Check(b, 95);
    b[98] = in.displayFlags;
    Check(b, 98);
    Text(&b[101], "381", 3);
    Text(&b[104], DriverVersionField(in.driverPath), 12);
    Check(b, 115);
    Text(&b[118], name, 30);
    Check(b, 147);
    return b;
}

bool BlockSumIsGood(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 2) return false;
    unsigned sum = 0;
    for (size_t i = 0; i + 2 < size; ++i) sum += bytes[i];
    return uint16_t(sum + (bytes[size - 2] | bytes[size - 1] << 8)) == 0;
}

std::optional<std::string> UploadedSerialPackage(const uint8_t* block, size_t size) {
    if (!block || size < 18 || size_t(block[0] | block[1] << 8) != size) return std::nullopt;
    const size_t at = size_t(block[3] | block[4] << 8);
    if (at + 256 > size || !BlockSumIsGood(block, size)) return std::nullopt;
    const char* name = reinterpret_cast<const char*>(block + at + 7);
    return std::string(name, strnlen(name, 16));
}

UploadedFileInfo ReadUploadedFileInfo(const uint8_t* f, size_t size) {
    UploadedFileInfo u;
    if (!f || size < kFileInfoSize) return u;
    u.shortForm = f[26] != 0;
    u.good = BlockSumIsGood(f, u.shortForm ? 26 : kFileInfoSize);
    std::string name(reinterpret_cast<const char*>(f + 1), 15);
    name = name.substr(0, name.find('\0'));
    // The writer names a file, never where it goes.
    for (char& c : name)
        if (c == '/' || c == '\\' || uint8_t(c) < 0x20) c = '_';
    if (!name.empty() && name[0] == '.') name[0] = '_';
    static const char* kExtensions[8] = {".OTP", ".MTP", ".BTP", ".VOC", ".DAT", "", "", ".PND"};
    u.extension = f[0] < 8 ? kExtensions[f[0]] : "";
    u.name = name + u.extension;
    if (!u.shortForm) {
        u.fileWord = uint16_t(f[27] | f[28] << 8);
        u.dataRecord = f[29];
        u.headEntries.assign(f + 32, f + 32 + std::min<size_t>(f[30], 40));
        u.icSetup = f[31] & 1;
        u.speedIndex = (f[31] >> 1) & 3;
    }
    return u;
}

int64_t UploadedBlockLength(const uint8_t* probe, size_t probeSize, size_t lengthAt, size_t smallest, size_t largest,
                            bool wide) {
    if (!probe || probeSize < lengthAt + (wide ? 3 : 2)) return -1;
    const size_t length = probe[lengthAt] | probe[lengthAt + 1] << 8 | (wide ? size_t(probe[lengthAt + 2]) << 16 : 0);
    if (length == 0) return 0;
    return length <= smallest || length > largest ? -1 : int64_t(length);
}

}  // namespace burnstation
