/*
 * Checks what the user entered on the chip page, creates the project folders and copies the page's
 * answers into the shared WizardState. ChipPageNext drives this: it takes the input as plain data
 * and reaches the user through a ChipPageHost, so no widget is touched here. The path checks and
 * overwrite questions run before the first folder is made. The folder flags set on the way tell
 * DiscardProjectFolders later what may be deleted. The other helpers read chip data, look up
 * partial-lock libraries, find chip names and wrap the folder calls.
 */
#include "startwiz/chippage.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "startwiz/ispinfo.h"
#include "startwiz/wizstrings.h"
#include "unbonded/unbondedpins.h"

namespace startwiz {

// Without a "/" the find gives npos and the whole text is kept; "AB12/CD34" gives "AB12".
std::string ChipNameOf(std::string_view chipText) { return std::string(chipText.substr(0, chipText.find('/'))); }

ChipFacts ReadChipFacts(const chipinfo::CChipInfo& chip) {
    ChipFacts f;
    f.loaded = true;
    std::vector<uint16_t> banks;
    f.ramBanks = chip.GetSortedRamBanks(banks);
    // Both ROM addresses are inclusive, hence the + 1: 0 to 0x1FFF gives 0x2000, which is not over
    // 8K, while an end of 0x2000 gives 0x2001 and sets romOver8K.
    f.romSize = static_cast<int>(chip.m_nRomEnd - chip.m_nRomStart + 1);
    f.romOver8K = f.romSize > 0x2000 ? 1 : 0;
    f.stackDepth = chip.m_wStackDepth;
    f.longInstr = chip.m_bLongInstr;
    f.romWidth = chip.m_wRomWidth;
    f.noSleepNote = chip.m_bNoSleepWarning;
    f.bootloaderSize = chip.m_wBootLoaderSize;
    f.mpWidth = chip.m_byMpWidth;
    // Takes the first range as stored, not the lowest. With no bank 0, or an empty one,
    // bank0RamStart keeps its default.
    auto bank0 = chip.m_RamMap.find(0);
    if (bank0 != chip.m_RamMap.end() && !bank0->second.empty()) f.bank0RamStart = bank0->second.front().start;
    return f;
}

// Finds the first RAM range outside bank 0 that is large enough for the buffer. When none fits,
// location keeps the caller's value, so the caller must set it beforehand.
void FindIspBufferLocation(const chipinfo::CChipInfo& chip, int erasePageSize, uint16_t& location) {
    // Twice the erase page, with the page capped at 32: a page of 16 needs 32 addresses, a page of
    // 64 or 128 needs 64.
    int needed = 2 * std::min(erasePageSize, 32);
    for (const auto& [bank, ranges] : chip.m_RamMap) {
        if (bank == 0) continue;
        std::vector<chipinfo::RamRange> sorted = ranges;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        for (const chipinfo::RamRange& r : sorted) {
            // A special range ends the search of this bank, even if a later range would fit; the
            // next bank is still tried.
            if (r.special) break;
            if (r.end - r.start + 1 >= needed) {
                // The bank goes in the high byte and the start is ORed into the low one: bank 1
                // with start 0x80 gives 0x0180.
                location = static_cast<uint16_t>((bank << 8) | r.start);
                return;
            }
        }
    }
}

// Compares numbers instead of text, so 8 comes before 16. The stable sort keeps names with equal
// numbers in the order they came.
std::vector<std::string> SortedPackages(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return unbonded::ParseLeadingNumber(a) < unbonded::ParseLeadingNumber(b);
    });
    return names;
}

std::vector<std::string> PartialLockLibraries(const chipinfo::CPartialLockMcuInfo& table, std::string_view chip) {
    std::vector<std::string> out;
    // An unknown chip gives an empty list. A record counts only when its MCU name equals the chip
    // in letter case too; a library listed twice stays twice.
    if (const auto* records = table.Find(chip))
        for (const auto& r : *records)
            if (plat::IEquals(r.m_sMcuName, chip) && r.m_sMcuName == chip) out.push_back(r.m_sLibName);
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the locked ROM range from the first record whose library name matches, letter case
// ignored. On false, start and end are untouched.
bool GetPartialLockMemInfo(const chipinfo::CPartialLockMcuInfo& table, std::string_view chip,
                           std::string_view library, uint16_t& start, int& end) {
    const auto* records = table.Find(chip);
    if (!records) return false;
    for (const auto& r : *records) {
        if (!plat::IEquals(r.m_sLibName, library)) continue;
        std::string rom = r.m_sRom;
        size_t comma = rom.find(',');
        // The radix is picked for each part by itself: in "256,1FFH" the first part is read in
        // base 10 and the second in base 16.
        auto number = [](std::string_view text) {
            bool hex = text.find_first_of("hH") != std::string_view::npos;
            return static_cast<int>(plat::StrToU32(plat::TrimView(text), hex ? 16 : 10).value);
        };
        start = static_cast<uint16_t>(number(std::string_view(rom).substr(0, comma)));
        // Without a comma the whole text is the start, and the end becomes 0.
        end = comma == std::string::npos ? 0 : number(std::string_view(rom).substr(comma + 1));
        return true;
    }
    return false;
}

// Finds the first item whose text, or whose second name after "/", begins with what was typed. For
// the item "AB12/CD34", typing "cd" gives the key "CD", found at 5, just after the slash at 4, so
// it matches; "B12" is found at 1 and does not. Only the key is upper-cased, so items are expected
// in upper case.
int FindTypedChip(const std::vector<std::string>& names, std::string_view typed) {
    size_t slash = typed.find('/');
    std::string key = plat::ToUpperAscii(slash == std::string_view::npos ? typed : typed.substr(slash + 1));
    for (size_t i = 0; i < names.size(); ++i) {
        size_t at = names[i].find(key);
        if (at == std::string::npos) continue;
        size_t first = names[i].find('/');
        if (at == 0 || (first != std::string::npos && at == first + 1)) return static_cast<int>(i);
    }
    return -1;
}

// Returns 0 for a usable path, -1 for one that is not absolute and -2 for one where no folder can
// be made. The path itself need not exist yet.
int CheckLocationFormat(const std::string& path) {
    if (!plat::IsAbsolutePath(path)) return -1;
    // The nearest folder that exists decides: it must be a folder on a writable file system.
    std::string probe = path;
    struct stat st{};
    while (stat(probe.c_str(), &st) != 0) {
        // Only a missing part lets the search climb; another error, such as denied access, refuses
        // the path. If a plain file stands in the middle of the path, climbing ends on that file
        // and the folder test below refuses it.
        if (errno != ENOENT && errno != ENOTDIR) return -2;
        size_t cut = probe.find_last_of('/');
        // Cutting at the leading slash would leave an empty text, so "/" is used instead; that
        // always exists, which ends the loop.
        probe = cut == 0 || cut == std::string::npos ? "/" : probe.substr(0, cut);
    }
    if (!S_ISDIR(st.st_mode)) return -2;
    struct statvfs vfs{};
    if (statvfs(probe.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return -2;
    return 0;
}

// The name is matched without regard to letter case, so ExistingProject needs one call per
// extension, not one per spelling.
bool ProjectFileExists(const std::string& folder, const std::string& file) {
    auto found = plat::FindNoCase(folder, file);
    return found && plat::FileExists(*found);
}

// Returns 0 when the folder was made, 183 when the name was already there, else an errno value.
// Callers accept 183 as success but use the difference to decide whether the wizard owns the
// folder.
int CreateFolderPath(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return 0;
    if (errno == EEXIST) return 183;
    // ENOENT means a parent is missing, so the whole chain is made instead.
    if (errno != ENOENT) return errno;
    if (plat::MakeDirectories(path, 0777)) return 0;
    // The fallback keeps a failure from being returned as 0, which callers read as "made".
    return errno ? errno : ENOENT;
}

// Subfolders count as files here. A folder that cannot be opened counts as empty.
bool FolderHasFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        // Names beginning with a dot are this system's hidden entries.
        if (e->d_name[0] == '.') continue;
        found = true;
    }
    closedir(dir);
    return found;
}

// Callers filter out 183 first, since it is this wizard's own mark and not an errno value. Codes
// of 0 or below, and those the C library does not know, get the fixed text.
std::string SystemErrorText(int code) {
    const char* text = code > 0 ? strerrordesc_np(code) : nullptr;
    return text ? text : " Sorry, cannot find this error info. ";
}

// Empties the folder depth first, because rmdir removes only empty folders. Failed deletions
// inside are not reported one by one; they show up as a failing rmdir and a result of 0.
int DeleteFolderTree(const std::string& folder) {
    if (folder.empty()) return 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string path = folder + "/" + name;
            struct stat st{};
            // lstat does not follow symbolic links, so a link to a folder is itself unlinked and
            // the folder it points to keeps its content.
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                DeleteFolderTree(path);
            else
                unlink(path.c_str());
        }
        closedir(dir);
    }
    return rmdir(folder.c_str()) == 0 ? 1 : 0;
}

// Removes only what this run created. If the project folder was there before, the user's files in
// it stay, and just the "_AP" and "_BL" subfolders marked as made are deleted.
void DiscardProjectFolders(const WizardState& state) {
    if (state.folderMadeByWizard) {
        DeleteFolderTree(state.projectFolder);
        return;
    }
    if (state.applicationFolderMade) DeleteFolderTree(state.projectFolder + "/" + state.projectName + "_AP");
    if (state.bootloaderFolderMade) DeleteFolderTree(state.projectFolder + "/" + state.projectName + "_BL");
}

namespace {

// True when the chip text begins one of the items (letter case ignored).
bool BeginsAnItem(const std::vector<std::string>& items, const std::string& text) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) { return plat::IStartsWith(item, text); });
}

// The project file of a name in a folder, in either of the forms the IDE opens; "" when none.
std::string ExistingProject(const std::string& folder, const std::string& name) {
    if (ProjectFileExists(folder, name + ".Pjt")) return name + ".pjt";
    if (ProjectFileExists(folder, name + ".pjtx")) return name + ".pjtx";
    return "";
}

// Needs state.projectName to be set already. A subfolder that existed before gets a flag of 0, so
// DiscardProjectFolders leaves it alone. On failure the tip is shown here and the caller need only
// stay on the page.
bool CreateIapFolders(const std::string& work, WizardState& state, ChipPageHost& host) {
    int32_t* made[] = {&state.bootloaderFolderMade, &state.applicationFolderMade};
    const char* suffix[] = {"_BL", "_AP"};
    for (int i = 0; i < 2; ++i) {
        int code = CreateFolderPath(work + "/" + state.projectName + suffix[i]);
        if (code != 0 && code != 183) {
            host.ShowTip(kIapTipX, kIapTipY, SystemErrorText(code));
            return false;
        }
        *made[i] = code == 0 ? 1 : 0;
    }
    return true;
}

} // namespace

// Handles the Next button and returns the page to show, kStayOnPage after a refusal or
// kFinishSheet. Each report shows a tip beside the page and stays.
int ChipPageNext(ChipPageInput& in, WizardState& state, ChipPageHost& host) {
    auto report = [&](const std::string& text) {
        host.ShowTip(kTipX, kTipY, text);
        return kStayOnPage;
    };
    if (in.name.empty()) return report("The project name is empty!");
    if (in.location.empty()) return report("The project location is empty!");
    if (in.packageBoxInUse && in.packageSelection < 0) return report("Please select MCU package!");
    std::string name = plat::Trim(in.name);
    // Trailing slashes are dropped so that joining adds exactly one; a lone "/" is kept, and the
    // join below allows for it.
    std::string location = plat::Trim(in.location);
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    std::string work = location;
    state.ispBootloader = in.ispBootloader;
    state.startMode = in.startModeIndex;
    if (!BeginsAnItem(in.chipItems, in.chipText)) return report("Invalied MCU name!");
    if (in.createFolder) work = location + (location == "/" ? "" : "/") + name;
    // With its own folder the name counts twice, as work already ends in it. A name of 20
    // characters allows a work path of up to 235, since 20 + 235 + 5 is 260.
    if (name.size() + work.size() + 5 > 260)
        return report("The specified project cannot be created because the length of the resulting file path exceeds "
                      "the maximum path length!");
    switch (CheckLocationFormat(work)) {
    case -1: return report("The format of the location path is invalid!");
    case -2:
        return report("The location specified is on an invalid or read-only disk, or contains a device name reserved "
                      "for the system!");
    default: break;
    }
    state.bank0RamStart = in.facts.bank0RamStart;
    state.romSize = in.facts.romSize;
    state.emulatedIsp = in.emulatedIsp ? 1 : 0;
    if (state.emulatedIsp) state.ispBufferLocation = in.ispBufferLocation;

    // True when there is no project to overwrite or the user agrees. An emulated ISP project is a
    // pair in two subfolders, so up to two questions are asked.
    auto overwrite = [&](const std::string& folder, const std::string& projectName) {
        std::string existing = ExistingProject(folder, projectName);
        return existing.empty() ||
               host.AskYesNo(plat::StrPrintf(WizardString(IDS_OVERWRITE_PROJECT).c_str(), existing.c_str()));
    };
    if (!state.emulatedIsp) {
        if (!overwrite(work, name)) return kStayOnPage;
    } else {
        if (!overwrite(work + "/" + name + "_BL", name + "_BL")) return kStayOnPage;
        if (!overwrite(work + "/" + name + "_AP", name + "_AP")) return kStayOnPage;
    }
    std::string folder = work.empty() || work.back() != '/' ? work + "/" : work;
    int code = CreateFolderPath(folder);
    if (code != 0 && code != 183) return report(SystemErrorText(code));
    host.HideTip();
    // The flag permits deleting the whole tree later, so it is set only for a folder made just now
    // that shows no entries.
    state.folderMadeByWizard = code == 0 ? 1 : 0;
    if (FolderHasFiles(folder)) state.folderMadeByWizard = 0;
    state.projectName = name;
    if (state.emulatedIsp && !CreateIapFolders(work, state, host)) return kStayOnPage;

    state.projectFolder = work;
    state.projectFolderSet = true;
    state.chipText = in.chipText;
    state.chipName = ChipNameOf(in.chipText);
    state.toolKind = in.tool ? in.tool->kind : 0;
    state.toolId = in.tool ? in.tool->id : 0;
    state.toolLongInstr = in.toolLongInstr;
    state.chipLongInstr = in.facts.longInstr;
    state.romOver8K = in.facts.romOver8K;
    state.romWidth = in.facts.romWidth;
    // The location is saved without the project's own folder, so the next project is offered the
    // same parent.
    plat::ini::WriteString(in.settingsFile, "Wizard", "LocationPath", location.c_str());
    plat::ini::WriteString(in.settingsFile, "Wizard", "CreateDir", in.createFolder ? "1" : "0");

    if (!in.moreSettings) {
        state.createSource = 0;
        return kFinishSheet;
    }
    if (state.emulatedIsp) state.createSource = 1;
    if (state.description) {
        // The description owns the copied text, and SetText releases the previous one when Next is
        // pressed again. An empty choice is stored as null, which means no partial lock.
        SetText(state.description->partialLockLib, in.partialLockText.empty() ? nullptr : DupText(in.partialLockText));
        if (in.partialLock)
            GetPartialLockMemInfo(*in.partialLock, state.chipName, in.partialLockText, state.partialLockStart,
                                  state.partialLockEnd);
    }
    int pins = unbonded::HasUnbondedPins(in.packageText) ? 1 : 0;
    if (in.packageCheck) *in.packageCheck = pins;
    // The flag behind the pointer outlives this call, so the note appears once and not at each
    // Next.
    if (pins && in.noSleepNoteShown && !*in.noSleepNoteShown) {
        host.Message(WizardString(IDS_UNBONDED_NOTE));
        *in.noSleepNoteShown = 1;
    }
    if (state.emulatedIsp) {
        int page = 0;
        if (!GetErasePageSize(state.chipName, page)) return report("Failed to get erase page size!");
        state.erasePageSize = page;
        if (!GetCrom2PromAddresses(state.chipName, state.crom2promAp, state.crom2promBl))
            return report("Failed to CROM2PROM address!");
    }
    // This choice comes before the ISP names page, even for an emulated ISP project, and leaves
    // the package empty.
    if (in.pinforge) {
        state.package.clear();
        state.pinforge = 1;
        state.createSource = 1;
        return kPinforgePage;
    }
    state.package = in.packageBoxInUse ? in.packageText : "";
    return state.emulatedIsp ? kIspNamesPage : kNextPage;
}

} // namespace startwiz
