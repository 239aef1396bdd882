/*
 * Turns the toolchain settings XML and a project's saved option text into pages of flags that can
 * be ticked, and turns the ticked flags back into text. LoadCompilerFlags and LoadLinkerFlags
 * filter the XML entries, then tick those the saved text names; CollectCheckedFlags and
 * CollectLinkerFlags go the other way. Linker text also passes through two normalizers, which
 * split the summed /OptimizeParam value into one parameter per bit on load and merge the bits on
 * store. The remaining functions handle comma lists, the library list, vendor-dependent defines
 * and the USB FIFO size. No state is kept between calls.
 */
#include "builddriver/optionpages.h"

#include <algorithm>

#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "store/tooltexts.h"

namespace build {

namespace {

// Comparison key for library names: case and a final ".lib" don't count, so "Math.LIB" and "math"
// give the same key.
std::string LibKey(std::string_view name) {
    std::string key = plat::ToLowerAscii(name);
    if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".lib") == 0) key.resize(key.size() - 4);
    return key;
}

// A missing step yields a null node, and asking that for a child or its children is harmless in
// pugixml, so callers can loop over the result without testing it.
pugi::xml_node Child(pugi::xml_node node, std::initializer_list<const char*> steps) {
    for (const char* s : steps) node = node.child(s);
    return node;
}

// A missing attribute reads as an empty string, which callers take as "no condition".
std::string Attr(pugi::xml_node e, const char* name) { return e.attribute(name).value(); }

bool HasRegister(const CompilerPageChip& chip, std::string_view name) {
    for (const std::string& r : chip.registers)
        if (plat::IEquals(r, name)) return true;
    return false;
}

// Splits at blanks only; a run of blanks gives no empty words.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t j = text.find(' ', i);
        if (j == std::string_view::npos) j = text.size();
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

constexpr std::string_view kOptimize = "/OptimizeParam";
constexpr size_t kOptimizeHead = 15;  // "/OptimizeParam="

// The token at `at`: up to the first blank after its head, or the end.
size_t OptimizeTokenEnd(const std::string& text, size_t at) {
    // The clamp keeps the search start inside the text when the token is cut off before its value.
    size_t blank = text.find(' ', std::min(text.size(), at + kOptimizeHead));
    return blank == std::string::npos ? text.size() : blank;
}

uint32_t OptimizeTokenValue(const std::string& text, size_t at, size_t end) {
    // Without a character after the head the value is 0; the test also keeps the unsigned length
    // below from wrapping.
    if (end <= at + kOptimizeHead) return 0;
    return static_cast<uint32_t>(plat::AtoI32(text.substr(at + kOptimizeHead, end - at - kOptimizeHead)));
}

} // namespace

// Every non-empty item is followed by a comma, the last one too: {"A", "", "B"} gives "A,B,". Both
// splitters below ignore the empty tail.
std::string JoinStringList(const StringList& list) {
    std::string out;
    for (const std::string& s : list)
        if (!s.empty()) out += s + ",";
    return out;
}

// Replaces the list. Blanks and tabs after a comma are skipped and empty items dropped, so "A,
// B,,C" gives A, B and C.
void SplitCommaList(std::string_view text, StringList& list) {
    list.clear();
    for (size_t comma; (comma = text.find(',')) != std::string_view::npos;) {
        if (comma > 0) list.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    }
    if (!text.empty()) list.emplace_back(text);
}

// Unlike SplitCommaList this keeps blanks: "A, B" gives "A" and " B". Empty pieces are dropped.
StringList SplitAtCommas(std::string_view text) {
    StringList out;
    for (size_t i = 0; i <= text.size();) {
        size_t j = text.find(',', i);
        if (j == std::string_view::npos) j = text.size();
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Rebuilds the list in the order of the text. A library that was already listed keeps its address
// range, matched by LibKey; a new one starts with -1 for both addresses.
void ParseLibraryText(std::string_view text, project::LibList& list) {
    project::LibList old;
    // The old entries must be moved aside first, since their addresses are looked up while the new
    // list is filled.
    old.swap(list);
    for (const std::string& piece : SplitAtCommas(text)) {
        project::LibFile lib{piece, -1, -1};
        for (const project::LibFile& o : old)
            if (LibKey(o.path) == LibKey(piece)) {
                lib.StartAddr = o.StartAddr;
                lib.EndAddr = o.EndAddr;
                break;
            }
        list.push_back(std::move(lib));
    }
}

// Moves the project's symbols from one vendor's defines to another's. What belongs to the old
// vendor is removed before the new vendor's standard defines are added; printfType may be null.
void UpdateToolChainDefines(int32_t oldVendor, int32_t newVendor, uint32_t romSize, std::string_view compilerFlags,
                            int32_t* printfType, StringList& symbols) {
    if (newVendor != 3) {
        if (printfType) *printfType = 0;
        ApplyPrintfFloatDefine(0, symbols);
    }
    RemoveVersionDefine(oldVendor, symbols);
    if (oldVendor == 3) {
        RemovePbpDefine(symbols);
        RemoveDisableBitInitialDefine(symbols);
        RemoveUseLinearDefine(symbols);
    }
    AddStandardCompilerDefines(newVendor, romSize, compilerFlags, 0xF, symbols);
}

// Sums the RAM ranges of the chip's USB FIFO banks. Both range ends are inclusive, so 0x80 to 0xFF
// counts 128; a bank without an entry in the RAM map adds nothing.
uint16_t UsbFifoRoom(const chipinfo::CChipInfo& chip) {
    uint32_t room = 0;
    // The count and the bank table are separate fields, so the loop stops at the smaller of the
    // two.
    for (uint16_t i = 0; i < chip.m_wUsbFifoCount && i < chip.m_byUsbFifoBank.size(); ++i) {
        auto bank = chip.m_RamMap.find(chip.m_byUsbFifoBank[i]);
        if (bank == chip.m_RamMap.end()) continue;
        for (const chipinfo::RamRange& r : bank->second)
            if (r.end >= r.start) room += static_cast<uint32_t>(r.end - r.start + 1);
    }
    return static_cast<uint16_t>(room);
}

// Writes *size on every path, also when the check fails. A chip without USB FIFOs gets 0 whatever
// was typed, and 0 is accepted on other chips too.
FifoCheck CheckUsbFifoSize(const chipinfo::CChipInfo& chip, uint32_t typed, uint16_t* size) {
    if (chip.m_wUsbFifoCount == 0) {
        *size = 0;
        return FifoCheck::Ok;
    }
    *size = static_cast<uint16_t>(typed);
    if (*size % 8 != 0) return FifoCheck::NotMultipleOf8;
    if (*size != 0 && *size > UsbFifoRoom(chip)) return FifoCheck::TooLarge;
    return FifoCheck::Ok;
}

// Returns indices into flags, not copies, so they hold only while the vector keeps its order.
// Position 0 selects every flag.
std::vector<size_t> FlagPage::FlagsOf(int32_t position) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < flags.size(); ++i)
        if (position == 0 || flags[i].category == position) out.push_back(i);
    return out;
}

CompilerPageChip CompilerPageChipOf(const chipinfo::CChipInfo& chip) {
    CompilerPageChip c;
    // The end address is inclusive: 0 to 0x1FFF is exactly 0x2000 and not large, 0 to 0x2000 is.
    // An end below the start is ruled out before the subtraction.
    c.largeRom = chip.m_nRomEnd >= chip.m_nRomStart && chip.m_nRomEnd - chip.m_nRomStart + 1 > 0x2000;
    c.romWidth = chip.m_wRomWidth;
    c.longInstr = chip.m_bLongInstr != 0;
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters) c.registers.push_back(r.name);
    return c;
}

bool LoadToolChainSettings(const std::string& toolsFolder, pugi::xml_document& doc) {
    return static_cast<bool>(doc.load_file(ToolChainSettingsPath(toolsFolder).c_str()));
}

// Only sets ticks, never clears them. Names compare without case, and each piece ticks the first
// define that matches.
void SyncDefineChecks(std::string_view text, std::vector<CompilerFlag>& defines) {
    for (const std::string& piece : SplitAtCommas(text))
        for (CompilerFlag& d : defines)
            if (plat::IEquals(d.parameter, piece)) {
                d.checked = true;
                break;
            }
}

// Builds the page in two passes: first the flags that suit the tool, chip and compiler, then the
// ticks from the saved texts. Without build options for the tool the page comes back empty.
FlagPage LoadCompilerFlags(const pugi::xml_document& doc, int32_t toolId, uint32_t compilerId,
                           const CompilerPageChip& chip, std::string_view compilerText, std::string_view assemblerText,
                           const StringList& definitions) {
    FlagPage page;
    pugi::xml_node options = FindBuildOptions(doc, toolId);
    if (!options) return page;
    for (pugi::xml_node e : Child(options, {"CompilerFlags", "Categories"}).children()) {
        std::string name = Attr(e, "Name");
        // Goes with the test on category 2 below: for tool 2, this heading and the flags of that
        // category both need a large ROM.
        if (toolId == 2 && plat::IEquals(name, "T2") && !chip.largeRom) continue;
        page.categories.push_back(store::ToolText(name));
    }
    for (pugi::xml_node e : Child(options, {"CompilerFlags", "Values"}).children()) {
        CompilerFlag f{store::ToolText(Attr(e, "Name")), XmlNumber(e, "Categories", 0), Attr(e, "Parameter"), false};
        std::string reg = Attr(e, "Reg"), id = Attr(e, "CompilerID");
        if (toolId == 2 && f.category == 2 && !chip.largeRom) continue;
        if (f.category == 1 && chip.romWidth != 16 && plat::IEquals(f.parameter, "/combine_string")) continue;
        if (!reg.empty() && !HasRegister(chip, reg)) continue;
        // The attribute is hexadecimal, so "10" stands for compiler 16. An entry without it suits
        // every compiler.
        if (!id.empty() && plat::StrToU32(plat::Trim(id), 16).value != compilerId) continue;
        page.flags.push_back(std::move(f));
    }
    // This flag is built in rather than read from the XML. It has to be added before the ticking
    // below, or a saved -mtabrd-const would find nothing to tick.
    if (toolId == 3 && !chip.longInstr && chip.romWidth == 16 && HasRegister(chip, "TBHP") &&
        (HasRegister(chip, "MP1") || HasRegister(chip, "MP1L")))
        page.flags.push_back({store::ToolText("C9"), 3, "-mtabrd-const", false});
    for (const std::string& w : Words(compilerText))
        for (CompilerFlag& f : page.flags)
            if (f.parameter.find(w) != std::string::npos) {
                f.checked = true;
                break;
            }
    for (const std::string& w : Words(assemblerText))
        for (CompilerFlag& f : page.flags)
            if (plat::IEquals(f.parameter, w)) {
                f.checked = true;
                break;
            }
    if (pugi::xml_node syms = Child(options, {"DefinfeSym", "Values"})) {
        for (pugi::xml_node e : syms.children())
            page.defines.push_back({store::ToolText(Attr(e, "Name")), 0, Attr(e, "Parameter"), false});
        // Joining and splitting again means an entry that itself holds commas is compared piece by
        // piece.
        SyncDefineChecks(JoinStringList(definitions), page.defines);
        page.hasDefines = true;
    }
    return page;
}

// Category 1 goes to the assembler, everything else to the compiler. With /a in category 1 and
// -mlinear-ram in category 3 ticked, the compiler text is " -mlinear-ram" and the assembler text "
// /a /linear".
void CollectCheckedFlags(const std::vector<CompilerFlag>& flags, std::string* compilerText, std::string* assemblerText) {
    compilerText->clear();
    assemblerText->clear();
    for (const CompilerFlag& f : flags) {
        if (!f.checked) continue;
        (f.category == 1 ? *assemblerText : *compilerText) += " " + f.parameter;
        if (f.parameter.find("-mlinear-ram") != std::string::npos) *assemblerText += " /linear";
    }
}

FlagPage LoadLinkerFlags(const pugi::xml_document& doc, int32_t toolId, bool hasCSource, std::string_view linkText) {
    FlagPage page;
    pugi::xml_node options = FindBuildOptions(doc, toolId);
    pugi::xml_node categories = Child(options, {"LinkFlags", "Categories"});
    // Without a category list the page stays empty, even if flag values exist.
    if (!categories) return page;
    for (pugi::xml_node e : categories.children()) page.categories.push_back(store::ToolText(Attr(e, "Name")));
    for (pugi::xml_node e : Child(options, {"LinkFlags", "Values"}).children()) {
        CompilerFlag f{store::ToolText(Attr(e, "Name")), XmlNumber(e, "Categories", 0), Attr(e, "Parameter"), false};
        if (plat::IEquals(f.parameter, "/Startup0") && !hasCSource) continue;
        page.flags.push_back(std::move(f));
    }
    std::string text(linkText);
    // Needed before matching: each flag stands for one bit, while the saved text may hold their
    // sum.
    NormalizeOptimizeParamForLoad(text);
    for (const std::string& w : Words(text))
        for (CompilerFlag& f : page.flags)
            if (plat::IEquals(f.parameter, w)) {
                f.checked = true;
                break;
            }
    return page;
}

std::string CollectLinkerFlags(const std::vector<CompilerFlag>& flags) {
    std::string text;
    for (const CompilerFlag& f : flags)
        if (f.checked) text += " " + f.parameter;
    NormalizeOptimizeParamForStore(text);
    return text;
}

// Replaces the first /OptimizeParam by one parameter per set bit, at the end of the text: 5
// becomes " /OptimizeParam=1 /OptimizeParam=4", and 0 just disappears.
void NormalizeOptimizeParamForLoad(std::string& text) {
    size_t at = text.find(kOptimize);
    if (at == std::string::npos) return;
    size_t end = OptimizeTokenEnd(text, at);
    uint32_t value = OptimizeTokenValue(text, at, end);
    text.erase(at, end - at);
    // When bit 31 is set the shift finally drops the bit to 0; the test for 0 ends the loop then.
    for (uint32_t bit = 1; bit != 0 && bit <= value; bit <<= 1)
        if (value & bit) text += plat::StrPrintf(" /OptimizeParam=%u", bit);
}

// Takes out every /OptimizeParam and puts one with the combined value in front, so 1 and 4 become
// 5. If the result is 0, none is written.
void NormalizeOptimizeParamForStore(std::string& text) {
    uint32_t sum = 0;
    for (size_t at; (at = text.find(kOptimize)) != std::string::npos;) {
        size_t end = OptimizeTokenEnd(text, at);
        // Combined with OR, not added, so a bit that appears twice counts once.
        sum |= OptimizeTokenValue(text, at, end);
        text.erase(at, end - at);
    }
    if (sum != 0) text.insert(0, plat::StrPrintf("/OptimizeParam=%u ", sum));
}

} // namespace build
