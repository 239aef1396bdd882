/*
 * Creates the files of a new project: the main source, the unbonded-pin files, the option file
 * copies and the bootloader and application code taken from a library folder. CopyIapLibraryCode
 * is the long path: it copies both code folders, lays the optional files over them, fills the
 * $...$ markers by template kind and then renames the files with $mcu$ in their names, while two
 * lists collect the resulting paths. Marker values come from a table of functions over
 * WizardState, and a value that cannot be supplied fails the whole step. Filling has to precede
 * renaming because the templates are addressed by their original names.
 */
#include "startwiz/projectfiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "startwiz/oem.h"
#include "startwiz/wizstrings.h"
#include "unbonded/unbondedpins.h"

namespace startwiz {

namespace {

// Puts a CR before each LF without looking at what precedes it, so the input must use bare LF:
// "a\nb" becomes "a\r\nb", but text that already has CR LF would get a second CR.
std::string CrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Lower-case digits without prefix or padding: 0x1F0 gives "1f0" and 5 gives "5", so a template
// has to supply any "0x" itself.
std::string Hex(unsigned value) { return plat::StrPrintf("%x", value); }

// Copies a file over the destination; false when the source cannot be read or the copy not made.
bool CopyFileReplacing(const std::string& from, const std::string& to) {
    auto bytes = plat::ReadFileBytes(from);
    return bytes && plat::WriteFileAtomic(to, *bytes);
}

// The entries of a folder that are not folders, in listing order.
std::optional<std::vector<std::string>> PlainFilesOf(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    // An empty optional means the folder could not be opened, which is distinct from an opened
    // folder without files.
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        // stat follows links, so a link to a folder is skipped too. An entry that cannot be
        // examined, such as a dangling link, stays in the list and makes the later copy fail
        // instead of vanishing unnoticed.
        if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

// One $...$ marker with the template kinds it applies to. A value function returns nullopt when
// the state cannot supply the value, which aborts the replacement; an empty string is a valid
// value and just removes the marker.
struct Marker {
    unsigned kinds;  // bit n: template kind n
    std::string name;
    std::function<std::optional<std::string>(const WizardState&)> value;
};

// Builds the bit set of a Marker: K({1, 2}) gives 2 | 4 = 6. A kind must be smaller than the bit
// width of unsigned, or the shift is undefined.
constexpr unsigned K(std::initializer_list<int> kinds) {
    unsigned m = 0;
    for (int k : kinds) m |= 1u << k;
    return m;
}

std::optional<int> ErasePage(const WizardState& s) {
    int page = 0;
    if (!GetErasePageSize(s.chipText, page)) return std::nullopt;
    return page;
}

std::optional<std::string> Macro(const WizardState& s, const std::string& name) {
    std::string value;
    if (!GetIspMacro(s.chipText, name, value)) return std::nullopt;
    return value;
}

// Up to 8K of ROM the result is empty and the marker disappears from the template. Otherwise a
// bank0RamStart of 0x80 with offset 6 gives "reg_acc(0x86),", where the trailing comma belongs to
// the inserted text.
std::string RegAcc(const WizardState& s, int offset) {
    return s.romOver8K ? plat::StrPrintf("reg_acc(0x%x),", static_cast<unsigned>(s.bank0RamStart + offset)) : "";
}

// The signature lies at the start of the last erase page: a ROM size of 0x2000 with a page of 0x40
// gives 0x1fc0. Without a known page size there is no address, and the markers built on it fail.
std::optional<uint16_t> SignatureAddress(const WizardState& s) {
    auto page = ErasePage(s);
    if (!page) return std::nullopt;
    return static_cast<uint16_t>(s.romSize - *page);
}

// The unbonded-pin fragments of the application's main file, with CR LF line ends.
std::string UnbondedFragment(const WizardState& s, bool call) {
    // An empty result removes the marker. The line makers below may return without touching their
    // output, so the fresh empty string also covers a chip whose pin tables are not loaded. Only
    // the two C codes are used here, never the assembler one.
    if (s.package.empty()) return "";
    int code = s.toolKind == 3 ? 2 : 1;
    std::string out;
    if (call)
        MakeUnbondedCallLine(s.chipName, s.package, code, out);
    else
        MakeUnbondedIncludeLine(s.chipName, s.package, code, out);
    return CrLf(out);
}

// Built on each call because one marker name contains the interface name: "UART" would give
// $UARTInterRupAddr$. Entries are applied in order, so text inserted by an earlier one is also
// searched for the later ones. $ap_start_addr$ appears twice, with kinds that do not overlap.
std::vector<Marker> MarkerTable() {
    std::vector<Marker> t;
    t.push_back({K({0, 1, 2, 4, 5, 6}), "$mcu_h$", [](const WizardState& s) { return s.chipText + ".h"; }});
    std::string iface;
    GetIspInterfaceName(iface);
    std::string interruptMacro = iface + "InterRupAddr";
    t.push_back({K({0}), "$" + interruptMacro + "$",
                 [interruptMacro](const WizardState& s) { return Macro(s, interruptMacro); }});
    t.push_back({K({0}), "$ap_start_addr_0x$", [](const WizardState& s) {
                     return std::optional<std::string>(plat::StrPrintf("0x%x", static_cast<unsigned>(s.apStartAddress)));
                 }});
    // The 16-bit address is split for templates that store it bytewise: 0x1fc0 gives "c0" here and
    // "1f" for the high byte.
    t.push_back({K({0}), "$sig_addr_lobyte$", [](const WizardState& s) -> std::optional<std::string> {
                     auto a = SignatureAddress(s);
                     if (!a) return std::nullopt;
                     return Hex(*a & 0xFFu);
                 }});
    t.push_back({K({0}), "$sig_addr_hibyte$", [](const WizardState& s) -> std::optional<std::string> {
                     auto a = SignatureAddress(s);
                     if (!a) return std::nullopt;
                     return Hex(*a >> 8);
                 }});
    t.push_back({K({0}), "$reg_acc_ram6$", [](const WizardState& s) { return RegAcc(s, 6); }});
    t.push_back({K({0}), "$InitUnboundPinsBeforeMain$", [](const WizardState& s) { return UnbondedFragment(s, false); }});
    t.push_back({K({0}), "$InitUnboundPinsInMain$", [](const WizardState& s) { return UnbondedFragment(s, true); }});
    t.push_back({K({1, 2}), "$ap_start_addr$", [](const WizardState& s) { return Hex(static_cast<unsigned>(s.apStartAddress)); }});
    // The closing $ is part of each name, so replacing $reg_acc_ram1$ cannot damage
    // $reg_acc_ram10$.
    for (int n = 0; n <= 14; ++n)
        t.push_back({K({1, 2}), plat::StrPrintf("$reg_acc_ram%d$", n), [n](const WizardState& s) { return RegAcc(s, n); }});
    t.push_back({K({3}), "$SIG_LB$", [](const WizardState& s) { return Hex(s.signatureValue & 0xFFu); }});
    t.push_back({K({3}), "$SIG_HB$", [](const WizardState& s) { return Hex(s.signatureValue >> 8); }});
    t.push_back({K({4}), "$sig_addr$", [](const WizardState& s) -> std::optional<std::string> {
                     auto page = ErasePage(s);
                     if (!page) return std::nullopt;
                     return Hex(static_cast<unsigned>(s.romSize - *page));
                 }});
    t.push_back({K({4}), "$iap_erase_page_size$", [](const WizardState& s) -> std::optional<std::string> {
                     auto page = ErasePage(s);
                     if (!page) return std::nullopt;
                     return Hex(static_cast<unsigned>(*page));
                 }});
    // The write page is the erase page capped at 0x20: an erase page of 0x40 gives "20", one of
    // 0x10 gives "10".
    t.push_back({K({4}), "$iap_WR_page_size$", [](const WizardState& s) -> std::optional<std::string> {
                     auto page = ErasePage(s);
                     if (!page) return std::nullopt;
                     return Hex(static_cast<unsigned>(std::min(*page, 0x20)));
                 }});
    t.push_back({K({4, 9}), "$ap_start_addr$", [](const WizardState& s) { return Hex(static_cast<unsigned>(s.apStartAddress)); }});
    for (const char* m : {"EmuRegDefine", "EmuRegIAPDef", "PageErase"})
        t.push_back({K({5, 6}), plat::StrPrintf("$%s$", m), [name = std::string(m)](const WizardState& s) { return Macro(s, name); }});
    t.push_back({K({7}), "$read_buf_addr$", [](const WizardState& s) { return plat::StrPrintf("%X", s.ispBufferLocation); }});
    t.push_back({K({8}), "$set_sig_address_value$", [](const WizardState& s) -> std::optional<std::string> {
                     // Without signature output the marker is removed before the erase page is
                     // asked for, so a chip with no known page size does not fail here.
                     if (!s.signatureOutput) return std::string();
                     auto a = SignatureAddress(s);
                     if (!a) return std::nullopt;
                     return plat::StrPrintf("const unsigned short signature __attribute__ ((at(0x%x))) = 0x0000;", *a);
                 }});
    return t;
}

} // namespace

// Every language other than 1 is treated as assembler, whatever the tool kind; the tool kind only
// chooses between the two C codes.
int UnbondedLanguageCode(int language, int toolKind) {
    if (language == 1) return toolKind == 3 ? unbonded::kUnbondedC2 : unbonded::kUnbondedC;
    return unbonded::kUnbondedAsm;
}

// When the chip is not the one whose pin tables are loaded, or the package has no unbonded pins,
// out keeps its old content, so callers pass an empty string. The chip is compared first because
// HasUnbondedPins is given only the package.
void MakeUnbondedIncludeLine(std::string_view chip, std::string_view package, int code, std::string& out) {
    if (chip != unbonded::GetUnbondedPinTables().loadedName || !unbonded::HasUnbondedPins(package)) return;
    if (code == 1 || code == 2)
        out = "#include \"unbonded_init.h\"\n";
    else if (code == 3)
        out = "include \"unbonded_init.inc\"\n";
    else
        out.clear();
}

void MakeUnbondedCallLine(std::string_view chip, std::string_view package, int code, std::string& out) {
    if (chip != unbonded::GetUnbondedPinTables().loadedName) return;
    bool pins = unbonded::HasUnbondedPins(package);
    if (code == 1 || code == 2) {
        out = pins ? "    Init_Unbonded_Pins();\n" : "";
    } else if (code == 3) {
        // The assembler text is produced even without unbonded pins, since the procedure frame and
        // the clearing of the bank pointers are wanted either way; only the call depends on the
        // pins. The ifdef pairs let the same text assemble where PBP or BP is not defined.
        out = "cs proc\nifdef   PBP\n    clr PBP\nendif\nifdef   BP\n    clr BP\nendif\n";
        if (pins) out += "    call Init_Unbonded_Pins\n";
        out += "cs endp\n";
    } else {
        out.clear();
    }
}

// Unlike the two line makers, this does not compare the chip with the loaded tables; the chip name
// only goes into the generator's context. False is also the answer when there are no pins and
// therefore nothing to write.
bool GenerateWizardUnbondedFile(int code, std::string_view package, int toolKind, std::string_view chip,
                                uint16_t romWidth, const std::string& folder) {
    if (!unbonded::HasUnbondedPins(package)) return false;
    unbonded::UnbondedGenContext context;
    context.romWidth = romWidth;
    context.toolChain = toolKind;
    context.chipName = std::string(chip);
    context.toolFolder = WizardToolFolder();
    return unbonded::GenerateUnbondedInitFiles(code, context, package, folder);
}

// Returns 1 when HIRC is absent or 0, as there is nothing to apply, and 0 when the module or one
// of its functions is missing. Otherwise the result is whatever SetHIRC returns.
int ApplyHircOption(const std::string& pinforgeConfig, const WizardState& state, int iceType) {
    int hirc = plat::ini::GetInt(pinforgeConfig, "Option", "HIRC", 0);
    if (hirc == 0) return 1;
    plat::Module fusecfg;
    plat::LoadOptions options;
    options.ownDir = WizardToolFolder();
    if (!fusecfg.Load("fusecfg.dll", options)) return 0;
    auto save = fusecfg.Symbol<void (*)(const char*, const char*, int)>("SaveOption");
    auto setHirc = fusecfg.Symbol<int (*)(const char*, const char*, int)>("SetHIRC");
    // Both functions are required before either is called, so a module lacking SetHIRC does not
    // leave an option file saved but not adjusted.
    if (!save || !setHirc) return 0;
    std::string option = state.projectFolder + "/" + state.projectName + ".opt";
    save(state.chipName.c_str(), option.c_str(), iceType);
    return setHirc(state.chipName.c_str(), option.c_str(), hirc);
}

// For project P in /w the file goes to /w/P_BL/P_BL.opt and /w/P_AP/P_AP.opt. The original is
// removed only after both copies succeeded; a failure keeps it, though the first copy may already
// exist.
int CopyOptionFileToIapProjects(const WizardState& state, const std::string& optionFile) {
    const std::string& f = state.projectFolder;
    const std::string& p = state.projectName;
    for (const char* suffix : {"_BL", "_AP"}) {
        std::string to = f + "/" + p + suffix + "/" + p + suffix + ".opt";
        if (!CopyFileReplacing(optionFile, to)) {
            WizardMessage("Failed to copy option file!");
            return 0;
        }
    }
    std::remove(optionFile.c_str());
    return 1;
}

// Returns the path of the written file, or an empty string after a message. The two section names
// are in-out: for assembler an empty one is replaced by "cs" or "ds", and the caller sees the
// change.
std::string WriteMainSourceFile(int language, const std::string& folder, const std::string& title,
                                const std::string& chip, std::string& programSection, std::string& dataSection,
                                int romOver8K, const std::string& package, int toolKind, uint16_t romWidth) {
    int code = UnbondedLanguageCode(language, toolKind);
    std::string include, call;
    MakeUnbondedIncludeLine(chip, package, code, include);
    MakeUnbondedCallLine(chip, package, code, call);
    if (!call.empty()) call += language == 1 ? "//Add your code here\n" : ";Add your code here\n";
    if (unbonded::HasUnbondedPins(package)) GenerateWizardUnbondedFile(code, package, toolKind, chip, romWidth, folder);
    std::string path, content;
    if (language == 1) {
        path = folder + "/" + title + ".c";
        // The arguments must match the placeholders of the string resource in number and order,
        // which the compiler cannot check because the format is loaded at run time. The banked
        // assembler text takes the program section twice.
        content = plat::StrPrintf(WizardString(IDS_C_MAIN_SOURCE).c_str(), chip.c_str(), include.c_str(), call.c_str());
    } else {
        path = folder + "/" + title + ".asm";
        if (programSection.empty()) programSection = "cs";
        if (dataSection.empty()) dataSection = "ds";
        if (romOver8K)
            content = plat::StrPrintf(WizardString(IDS_ASM_MAIN_SOURCE_BANKED).c_str(), chip.c_str(), include.c_str(),
                                      dataSection.c_str(), programSection.c_str(), programSection.c_str(), call.c_str());
        else
            content = plat::StrPrintf(WizardString(IDS_ASM_MAIN_SOURCE).c_str(), chip.c_str(), include.c_str(),
                                      dataSection.c_str(), programSection.c_str(), call.c_str());
    }
    // Line ends are converted once, on the finished text; this is why the include and call pieces
    // are kept with bare LF until here.
    if (!plat::WriteFileAtomic(path, CrLf(content))) {
        WizardMessage(plat::StrPrintf("Failed to create %s.", path.c_str()));
        return "";
    }
    return path;
}

int CopyFolderFiles(const std::string& from, const std::string& to, std::vector<std::string>& list) {
    auto names = PlainFilesOf(from);
    // A folder that cannot be opened counts as having nothing to copy. CopyIapLibraryCode
    // therefore tests for the folder itself before calling, so that it can report a missing one.
    if (!names) return 1;
    for (const std::string& name : *names) {
        std::string target = to + "/" + name;
        if (!CopyFileReplacing(from + "/" + name, target)) return 0;
        list.push_back(target);
    }
    return 1;
}

int CopyOptionalFiles(const std::string& library, const std::string& apFolder, const std::string& blFolder,
                      std::vector<std::string>& apList, std::vector<std::string>& blList,
                      const std::vector<COptionalFile>& files) {
    // An optional file may overwrite one already copied from the library, and its path must then
    // not be listed twice. The check is made against the lists as they were on entry.
    const std::vector<std::string> apBefore = apList, blBefore = blList;
    for (const COptionalFile& f : files) {
        std::string rel = plat::ToSlashes(f.fileName);
        std::string source = library + "/" + rel;
        // Only the last part of the path is kept: "x/y/a.c" lands directly in the project folder
        // as "a.c".
        std::string target = plat::FileNameOf(rel);
        std::string destination;
        if (f.projectType == 1) {
            destination = apFolder + "/" + target;
            if (std::find(apBefore.begin(), apBefore.end(), destination) == apBefore.end()) apList.push_back(destination);
        } else if (f.projectType == 2) {
            destination = blFolder + "/" + target;
            if (std::find(blBefore.begin(), blBefore.end(), destination) == blBefore.end()) blList.push_back(destination);
        } else {
            return 0;
        }
        if (!CopyFileReplacing(source, destination)) return 0;
    }
    return 1;
}

// Each value for the kind is computed whether or not its marker occurs in the text, so one
// unavailable value fails a template that does not even use it. On failure the text may already be
// partly replaced; FillTemplateMarkers then discards it.
bool ReplaceTemplateMarkers(std::string& text, int kind, const WizardState& state) {
    for (const Marker& m : MarkerTable()) {
        if (!(m.kinds & (1u << kind))) continue;
        auto value = m.value(state);
        if (!value) return false;
        ReplaceAll(text, m.name, *value);
    }
    return true;
}

int FillTemplateMarkers(const std::string& path, int kind, const WizardState& state) {
    auto bytes = plat::ReadFileBytes(path);
    // Write permission is tested explicitly, so a read-only template fails before any work is done
    // on it.
    if (!bytes || access(path.c_str(), W_OK) != 0) return 0;
    // Only the part before the first zero byte is kept and written back; without a zero byte find
    // returns npos and the whole text is taken.
    std::string text = bytes->substr(0, bytes->find('\0'));
    if (!ReplaceTemplateMarkers(text, kind, state)) return 0;
    return plat::WriteFileAtomic(path, text) ? 1 : 0;
}

// Only the file name is changed, not the folder: with chip AB12, "/w/P_AP/$mcu$_AP.c" becomes
// "/w/P_AP/AB12_AP.c". A failed rename makes the result false but does not stop the loop, and its
// entry keeps the old path, under which the file still lies.
bool RenameMcuFiles(std::vector<std::string>& list, const std::string& chipText) {
    bool ok = true;
    for (std::string& entry : list) {
        size_t slash = entry.rfind('/');
        std::string folder = slash == std::string::npos ? "" : entry.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
        if (name.find("$mcu$") == std::string::npos) continue;
        ReplaceAll(name, "$mcu$", chipText);
        std::string target = folder + name;
        std::remove(target.c_str());
        if (std::rename(entry.c_str(), target.c_str()) != 0) {
            ok = false;
            continue;
        }
        entry = target;
    }
    return ok;
}

// Each listed template has to exist, because FillTemplateMarkers fails on a file it cannot read.
// The number beside a name is the template kind that selects its markers.
int FixupApplicationTemplates(const std::string& folder, const WizardState& state, std::vector<std::string>& list) {
    const std::pair<const char*, int> files[] = {{"$mcu$_AP.c", 0}, {"AP_Entry.c", 1}, {"regs_mapping.h", 5},
                                                 {"Signature_Used.c", 8}, {"AP_STARTUP_OPTION.h", 9}};
    for (auto [name, kind] : files)
        if (!FillTemplateMarkers(folder + "/" + name, kind, state)) return 0;
    return RenameMcuFiles(list, state.chipText) ? 1 : 0;
}

int FixupBootloaderTemplates(const std::string& folder, const WizardState& state, std::vector<std::string>& list) {
    std::string iface;
    GetIspInterfaceName(iface);
    const std::pair<std::string, int> files[] = {{"$mcu$_InterruptVector_Redirection.c", 2},
                                                 {"$mcu$_" + iface + "_IAP_BL.c", 3},
                                                 {"System_Control.h", 4},
                                                 {"regs_mapping.h", 6},
                                                 {"AP_STARTUP_OPTION.h", 9}};
    for (const auto& [name, kind] : files)
        if (!FillTemplateMarkers(folder + "/" + name, kind, state)) return 0;
    // The transfer source depends on the interface and is filled as kind 7; when none of the three
    // tests holds, no such file is expected and the step is skipped.
    const char* transfer = IsUartInterface() ? "xmodem.c"
                           : IsSpiInterface() ? "IAP_Receive_data.c"
                           : IsIicInterface() ? "IAP_Writer_data.c"
                                              : nullptr;
    if (transfer && !FillTemplateMarkers(folder + "/" + transfer, 7, state)) return 0;
    return RenameMcuFiles(list, state.chipText) ? 1 : 0;
}

// Returns 1 on success and 0 after a message naming the step that failed. Files copied before a
// failure stay in the project folders, and the lists keep their entries.
int CopyIapLibraryCode(WizardState& state, std::vector<std::string>& apList, std::vector<std::string>& blList) {
    const char* env = std::getenv("QXBIN");
    if (!env || !*env) {
        WizardMessage("Environment variable 'QXBIN' does not exist");
        return 0;
    }
    std::string tools = ToolFolderFromQxbin();
    std::string version;
    if (!GetBootloaderVersion(state.chipText, version)) {
        WizardMessage("Failed to get version of library code");
        return 0;
    }
    std::string iface;
    GetIspInterfaceName(iface);
    // The library is chosen by interface and bootloader version: tool folder /t, interface UART
    // and version V1 give /t/simisp/UART/V1, with the BL and AP folders below it.
    std::string library = tools + "/simisp/" + iface + "/" + version;
    std::string blFolder = state.projectFolder + "/" + state.projectName + "_BL";
    std::string apFolder = state.projectFolder + "/" + state.projectName + "_AP";
    const char* v = version.c_str();
    if (!plat::DirectoryExists(library + "/BL")) {
        WizardMessage(plat::StrPrintf("The Bootloader code for version %s does not exist", v));
        return 0;
    }
    if (!CopyFolderFiles(library + "/BL", blFolder, blList)) {
        WizardMessage(plat::StrPrintf("Failed to copy bootloader code for version %s", v));
        return 0;
    }
    if (!plat::DirectoryExists(library + "/AP")) {
        WizardMessage(plat::StrPrintf("The application code for version %s does not exist", v));
        return 0;
    }
    if (!CopyFolderFiles(library + "/AP", apFolder, apList)) {
        WizardMessage(plat::StrPrintf("Failed to copy application code for version %s", v));
        return 0;
    }
    std::vector<COptionalFile> optional;
    // A false answer from GetOptionSourceFiles just means no optional files are copied. The copy
    // comes after the library folders so that an optional file replaces the library's one, and
    // before the fixups so that its markers and $mcu$ name are handled too.
    if (GetOptionSourceFiles(state.chipText, optional) &&
        !CopyOptionalFiles(library, apFolder, blFolder, apList, blList, optional)) {
        WizardMessage("Failed to copy optional files");
        return 0;
    }
    if (!FixupApplicationTemplates(apFolder, state, apList)) {
        WizardMessage(plat::StrPrintf("Failed to fixup application code for version %s", v));
        return 0;
    }
    if (!FixupBootloaderTemplates(blFolder, state, blList)) {
        WizardMessage(plat::StrPrintf("Failed to fixup bootloader code for version %s", v));
        return 0;
    }
    // The pin files go only into the application folder, whose main template receives the matching
    // include and call through the $InitUnboundPins...$ markers.
    int code = UnbondedLanguageCode(state.language, state.toolKind);
    if (unbonded::HasUnbondedPins(state.package))
        GenerateWizardUnbondedFile(code, state.package, state.toolKind, state.chipName, state.romWidth, apFolder);
    return 1;
}

} // namespace startwiz
