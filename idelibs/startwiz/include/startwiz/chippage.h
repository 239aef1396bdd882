// The chip page's logic without its widgets: the facts it takes from a chip, the package and
// emulated-ISP look-ups, the type-ahead, and the checks and hand-over of its Next button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "chipinfo/partiallock.h"
#include "startwiz/toollist.h"
#include "startwiz/wizstate.h"

namespace startwiz {

// Where the sheet goes after the chip page.
inline constexpr int kStayOnPage = -1;
inline constexpr int kNextPage = 0;
inline constexpr int kPinforgePage = 20020;
inline constexpr int kIspNamesPage = 20018;
inline constexpr int kFinishSheet = -2;

// The balloon tip's anchors in the sheet's client area.
inline constexpr int kTipX = 420, kTipY = 393;
inline constexpr int kIapTipX = 350, kIapTipY = 303;

// The chip name of a chip text: the part before its first "/".
std::string ChipNameOf(std::string_view chipText);

// What the page takes from a chip configuration on every chip change.
struct ChipFacts {
    bool loaded = false;
    int ramBanks = 0;
    int romSize = 0;
    int stackDepth = 0;
    int longInstr = 0;
    int romOver8K = 0;
    uint16_t romWidth = 0;
    int noSleepNote = 0;
    uint16_t bootloaderSize = 0;
    uint16_t bank0RamStart = 0;
    int mpWidth = 8;
};
ChipFacts ReadChipFacts(const chipinfo::CChipInfo& chip);

// The emulated-ISP buffer: the first RAM range of bank 1 upward long enough for two erase pages
// (a page counts at most 32); `location` is left alone when none fits.
void FindIspBufferLocation(const chipinfo::CChipInfo& chip, int erasePageSize, uint16_t& location);
// Package names in the order of their leading numbers (none counts as 0).
std::vector<std::string> SortedPackages(std::vector<std::string> names);
// The library names the partial-lock table offers for the chip, sorted.
std::vector<std::string> PartialLockLibraries(const chipinfo::CPartialLockMcuInfo& table, std::string_view chip);
// The ROM range of a chip's library (letter case ignored); false when there is none.
bool GetPartialLockMemInfo(const chipinfo::CPartialLockMcuInfo& table, std::string_view chip,
                           std::string_view library, uint16_t& start, int& end);

// The type-ahead's match: the first name in which the typed text (after its "/", upper-cased)
// stands at the start or right after the name's first "/"; -1 when none.
int FindTypedChip(const std::vector<std::string>& names, std::string_view typed);

// Next's checks and file-system steps.
int CheckLocationFormat(const std::string& path);
bool ProjectFileExists(const std::string& folder, const std::string& file);
int CreateFolderPath(const std::string& path);
bool FolderHasFiles(const std::string& folder);
// The system's text for an error code, or the fallback text.
std::string SystemErrorText(int code);
int DeleteFolderTree(const std::string& folder);
void DiscardProjectFolders(const WizardState& state);

// What Next shows and asks through the sheet.
class ChipPageHost {
public:
    virtual ~ChipPageHost() = default;
    virtual void ShowTip(int x, int y, const std::string& text) = 0;
    virtual void HideTip() = 0;
    virtual bool AskYesNo(const std::string& text) = 0;  // true for Yes
    virtual void Message(const std::string& text) = 0;
};

// The page's fields and controls as Next reads them.
struct ChipPageInput {
    std::string name, location;
    int createFolder = 1;
    int moreSettings = 1;
    bool packageBoxInUse = false;
    int packageSelection = -1;
    std::string packageText;
    std::string chipText;
    std::vector<std::string> chipItems;
    int ispBootloader = 0;
    int startModeIndex = -1;
    bool emulatedIsp = false;  // visible and checked
    bool pinforge = false;     // visible and checked
    const CComboxData* tool = nullptr;
    int toolLongInstr = 0;
    ChipFacts facts;
    uint16_t ispBufferLocation = 0;
    std::string partialLockText;
    std::string settingsFile;
    const chipinfo::CPartialLockMcuInfo* partialLock = nullptr;
    int* noSleepNoteShown = nullptr;  // the page's standby-note suppression flag
    int* packageCheck = nullptr;
};

// Next of the chip page: kStayOnPage, kNextPage, kPinforgePage, kIspNamesPage, or kFinishSheet
// (the sheet then ends with the Finish result and the page stays).
int ChipPageNext(ChipPageInput& in, WizardState& state, ChipPageHost& host);

} // namespace startwiz
