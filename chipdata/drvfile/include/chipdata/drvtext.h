// The number and item rules of the writer driver files and the lists beside them, shared by every
// reader of them (the programmer's driver table, the in-circuit engine's body reader, the option
// table viewer), the choice of the newest driver file of a folder, and the decoded work copy that
// the readers parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drvbody/bodyline.h"
#include "platform/tempfile.h"

namespace chipdata {

// The driver files' number rule and item cut (drvbody/bodyline.h).
using drvbody::CutFirstToken;
using drvbody::ParseIniNumber;

// A list's "count" read as ParseIniNumber does, at most 65535: a damaged count must not have a
// reader walk four thousand million keys (or, at 0xFFFFFFFF, never stop).
inline uint32_t ParseIniCount(std::string_view text) {
    const uint32_t n = ParseIniNumber(text);
    return n > 0xFFFF ? 0xFFFF : n;
}

// The next comma-separated field of `text` read as a number: how every body line is walked.
inline uint32_t CutNumber(std::string& text) { return ParseIniNumber(CutFirstToken(text, ',')); }

// One range of a [PartialLock] value "<a>.<b>{<start>-<end>},...": an entry without a start has
// start = end. A value holds as many entries as "}," plus one, none without a "},"; an entry with
// an empty first part ends the list.
struct LockRange {
    uint32_t first = 0, second = 0, start = 0, end = 0;
};
std::vector<LockRange> ParsePartialLockValue(std::string value);

// The address/mask pairs of an [Ignore] value "a,m,a,m,..."; a trailing lone address is dropped.
std::vector<std::pair<uint32_t, uint32_t>> ParseIgnoreValue(std::string value);

// The lowest set bit of a mask's low 8 bits (0 when none) and the run of set bits from there: how
// the description's program and calibration masks give a field's shift and width.
void MaskBitRun(uint32_t mask, uint32_t* width, uint32_t* position);

// The two kinds of writer driver file and the prefix of their names.
enum DriverKind : int { kDriverMcu = 0, kDriverOtherChip = 1 };
const char* DriverPrefix(int kind);

// What a driver file's name "<prefix>_<major>_<minor>[_<tag>].drv" says.
struct DriverName {
    uint32_t major = 0, minor = 0;
    std::string tag;
};
// False when the name is not a driver file of that kind (prefix compared without case, up to the
// first "_"; extension ".drv", or the brand's own, in any case).
bool ParseDriverName(std::string_view fileName, int kind, DriverName* out, std::string_view extension = "drv");

// The file of the highest major, then minor, number among the folder's driver files of a kind;
// on a full tie the first one listed. A file numbered 0.0 is never chosen. "" when none is.
std::string FindDriverFile(const std::string& folder, int kind, DriverName* name = nullptr,
                           std::string_view extension = "drv");

// The plain text of an encoded driver file, decoded into a private temporary file (mode 0600)
// that goes when the object does, on success and on failure alike.
class DriverWorkCopy {
public:
    // False (and no file left) when the driver cannot be read or does not decode.
    bool Decode(const std::string& driverPath, std::string_view prefix = "~TEMPINI");
    const std::string& path() const { return file_.path(); }
    void Remove() { file_.Remove(); }

private:
    plat::TempFile file_;
};

} // namespace chipdata
