// The process-wide tables of the unbonded-pin description that the build driver and the new-project
// wizard read for the current chip, the list routines its reader uses, and the generator of the
// initialisation file. The tables live from start to exit; the reader empties and refills them
// for each chip.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace unbonded {

struct UnbondedPinTables {
    std::string descriptionPath;
    int32_t version = 0;
    std::string loadedName;
    int32_t loaded = 0;  // 1 once loading finished
    bool hasPackages = false;  // the first entry named a package
    std::map<std::string, std::vector<std::string>> pinMap;  // pin name -> its texts
    std::vector<std::string> pinNames;                       // in CompareByLeadingNumber order
};

UnbondedPinTables& GetUnbondedPinTables();

// Empties `out`, then appends every comma-separated piece, trimmed, that is not empty.
void SplitCommaListToArray(std::string_view text, std::vector<std::string>& out);
// Empties the pin map with every list it holds.
void DeleteMapOfObjects();
// The value of the decimal digits the text begins with; 0 without any.
int ParseLeadingNumber(std::string_view text);
// Negative, 0 or positive as a's leading number is below, equal to or above b's.
int CompareByLeadingNumber(const std::string* a, const std::string* b);
// Orders pin names by their leading numbers (names without one count as 0).
void SortByLeadingNumber(std::vector<std::string>& names);

// What the generator needs of the project.
struct UnbondedGenContext {
    int32_t romWidth = 16;   // ROM word width in bits
    int32_t toolChain = 0;   // tool-chain id
    std::string chipName;
    // The folder of the running program, whose parent holds the chips' include folders; empty
    // means this program's own folder.
    std::string toolFolder;
};

enum UnbondedKind : int32_t { kUnbondedC = 1, kUnbondedC2 = 2, kUnbondedAsm = 3 };

// Empties the tables, then reads "<toolFolder>/../MCU/<chip>.unb", or "<toolFolder>/chips/..."
// when there is no MCU folder (toolFolder empty: this program's folder), or else the file in a
// chip folder of QXCFG. False when the folder or the file is missing, the pin section is empty, or a
// later entry names no package.
bool LoadUnbondedPinInfo(std::string_view chipName, const std::string& toolFolder = {});
bool HasUnbondedPins(std::string_view package);
bool GetUnbondedPinList(std::vector<std::string>& out, std::string_view package);

// The parts of a generated file, with '\n' line breaks: the function from a package's fields
// (register, value, ...), and the comment header carrying the description's version and the date.
std::string BuildUnbondedCBody(const std::vector<std::string>& fields);
std::string BuildUnbondedAsmBody(const UnbondedGenContext& context, const std::vector<std::string>& fields);
std::string UnbondedHeader(int32_t kind, int32_t version, std::string_view date);
// Local time as "2024-3-7 (09-05-02)".
std::string UnbondedDateText(int64_t unixSeconds);

// Writes "unbonded_init.h" (kinds 1, 2) or "unbonded_init.inc" (kind 3) into the project folder
// with CR LF line ends, read-only. False when the package has no pins, the kind is unknown, or
// the file cannot be replaced.
bool GenerateUnbondedInitFiles(int32_t kind, const UnbondedGenContext& context, std::string_view package,
                               const std::string& projectFolder);
// True when the generated file's header date equals its last-write time to the second. Sets
// `exists` false when the file is missing and leaves it alone otherwise.
bool ScanUnbondedInitFiles(int32_t kind, bool& exists, const std::string& projectFolder);
// The value the chip's include file gives the name with EQU; `isLong` when its address is above 0FFH.
bool LookupChipIncSymbol(const UnbondedGenContext& context, std::string_view name, std::string& equText,
                         bool& isLong);

} // namespace unbonded
