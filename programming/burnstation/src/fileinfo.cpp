/*
 * Packs the file's name, checksum, times, serials and settings into one fixed-size block of bytes.
 * BuildFileInfoBlock fills it from front to back and closes each stretch with Check, which sums
 * from byte 0 and so covers the earlier checks too. A field must therefore be written before the
 * first check that spans it. Numbers are stored low byte first, and unused bytes stay zero.
 */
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
    // The check takes bytes last + 1 and last + 2, so the next field may start at last + 3 at the
    // earliest.
    Put16(&b[last + 1], uint16_t(-sum));
}

// No terminator is added: a shorter text is ended by the block's zeros, while one that fills its
// room has none.
void Text(uint8_t* to, const std::string& s, size_t room) { std::memcpy(to, s.data(), std::min(room, s.size())); }

}  // namespace

std::string DriverVersionField(const std::string& driverPath) {
    const size_t slash = driverPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? driverPath : driverPath.substr(slash + 1);
    // Both searches take their text as a set of characters, not as a prefix or suffix.
    // "DriverMCU_00000001-0002.drv" is trimmed to "00000001-0002".
    const size_t first = name.find_first_not_of("DriverMCU_");
    name = first == std::string::npos ? "" : name.substr(first);
    const size_t last = name.find_last_not_of(".drv");
    name = last == std::string::npos ? "" : name.substr(0, last + 1);
    // Dropping the ninth character takes out the dash, giving "000000010002", which fits the 12
    // bytes kept for it.
    if (name.size() > 8) name.erase(8, 1);
    return name;
}

uint32_t MinutesSince2007(std::time_t now) {
    std::tm start{};
    start.tm_year = 107;
    start.tm_mday = 1;
    // A value of -1 lets mktime settle daylight saving itself; the start is midnight in local
    // time, and an earlier clock gives 0.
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
    // Only the low 24 bits of the minutes are kept.
    b[20] = uint8_t(in.minutes);
    b[21] = uint8_t(in.minutes >> 8);
    b[22] = uint8_t(in.minutes >> 16);
    b[23] = in.uploadLock;
    Check(b, 23);
    Put16(&b[27], in.fileWord);
    b[29] = uint8_t(in.dataRecordSeen);
    b[30] = uint8_t(in.headEntriesSize);
    // Bit 0 is the setup flag and the speed index starts at bit 1, so setup with index 3 gives 7;
    // a negative index counts as 0.
    b[31] = uint8_t((in.icSetup ? 1 : 0) | (std::max(in.speedIndex, 0) * 2));
    // The copy stops at 40 bytes, ending at byte 71 just before the LDO trim, while byte 30 holds
    // the low byte of the uncapped size.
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

}  // namespace burnstation
