/*
 * Loads the ISP descriptions of the UART, IIC and SPI interfaces from XML and answers questions
 * about a chip from them. One shared set owns the three descriptions, and its current pointer
 * borrows one of them. LoadIspDescriptions has to run first; SelectIspInterface then decides which
 * description the chip getters read, while the HasIspChip functions look at a named interface
 * whatever is selected. Until a description is current, the chip getters return false.
 */
#include "startwiz/ispinfo.h"

#include <cstdlib>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "startwiz/wizstrings.h"

namespace startwiz {

IspDescriptionSet& IspDescriptions() {
    static IspDescriptionSet set;
    return set;
}

namespace {

// The result points into the current description, so it must not be kept across a reload or
// FreeIspDescriptions. Null means either that no interface is current or that it does not list the
// chip.
const CIspInfo* CurrentChip(std::string_view chip) {
    const IspInterfaceDescription* d = IspDescriptions().current;
    if (!d) return nullptr;
    auto it = d->chips.find(std::string(chip));
    return it == d->chips.end() ? nullptr : it->second.get();
}

IspInterfaceDescription* SlotOf(int type) {
    IspDescriptionSet& s = IspDescriptions();
    switch (type) {
    case kIspUart: return s.uart.get();
    case kIspSpi: return s.spi.get();
    case kIspIic: return s.iic.get();
    default: return nullptr;
    }
}

// A bad name or type is reported but does not stop the load; the entry is still returned, with
// projectType left at its default if the type is unknown.
COptionalFile ReadOptionalFile(const ispdesc::OptionSource& source) {
    COptionalFile f;
    f.fileName = source.name;
    if (f.fileName.empty()) WizardMessage("XML format error:The OptionSourceFile Name is empty");
    if (plat::IEquals(source.type, "AP"))
        f.projectType = 1;
    else if (plat::IEquals(source.type, "BL"))
        f.projectType = 2;
    else
        WizardMessage("XML format error:The OptionSourceFile type is not 'AP' or 'BL'");
    return f;
}

} // namespace

std::unique_ptr<IspInterfaceDescription> ParseIspDescription(std::string_view xml) {
    // The wizard reads no transport's own values; its messages on option source files come in the
    // order of the file.
    ispdesc::IspModeRecord record = ispdesc::NewModeRecord(ispdesc::kModeAny);
    auto d = std::make_unique<IspInterfaceDescription>();
    // Called by the parser for a chip as it is read, so messages about option files can appear
    // even if the parse fails later. A chip name that occurs twice keeps the last entry.
    auto keep = [&](const ispdesc::IspChip& chip) {
        auto info = std::make_unique<CIspInfo>();
        static_cast<ispdesc::IspChip&>(*info) = chip;
        for (const ispdesc::OptionSource& s : chip.optionSources) info->optionFiles.push_back(ReadOptionalFile(s));
        d->chips[chip.chipName] = std::move(info);
    };
    if (ispdesc::ParseIspDescription(xml, record, keep) != ispdesc::ParseStatus::Ok) return nullptr;
    d->signature = record.signature;
    return d;
}

// Null with *missing true means there is no such file, which the caller accepts silently. Null
// with *missing false means the file could not be read or parsed, and the user has been told.
std::unique_ptr<IspInterfaceDescription> LoadIspDescriptionFile(const std::string& path, bool* missing) {
    *missing = !plat::FileExists(path);
    if (*missing) return nullptr;
    auto bytes = plat::ReadFileBytes(path);
    auto d = bytes ? ParseIspDescription(*bytes) : nullptr;
    if (!d) WizardMessage(plat::StrPrintf("Failed to load %s.", path.c_str()));
    return d;
}

// Strips trailing semicolons alone: "/opt/tool;;" becomes "/opt/tool", but a list of several
// folders stays one string.
std::string ToolFolderFromQxbin() {
    const char* env = std::getenv("QXBIN");
    std::string folder = env ? env : "";
    while (!folder.empty() && folder.back() == ';') folder.pop_back();
    return folder;
}

// An absent file leaves its slot empty and loading goes on, while a broken one ends it with 0.
// UART becomes current on success; if its file was absent, current is null although 1 is returned.
int LoadIspDescriptions() {
    const char* env = std::getenv("QXBIN");
    if (!env || !*env) return 0;
    std::string folder = ToolFolderFromQxbin();
    IspDescriptionSet& s = IspDescriptions();
    struct Slot {
        const char* file;
        std::unique_ptr<IspInterfaceDescription>* slot;
    } slots[] = {{"SimIspMcu_UART.xml", &s.uart}, {"SimIspMcu_IIC.xml", &s.iic}, {"SimIspMcu_SPI.xml", &s.spi}};
    for (Slot& slot : slots) {
        bool missing = false;
        std::string path = plat::JoinPath(folder, slot.file);
        *slot.slot = LoadIspDescriptionFile(path, &missing);
        if (!*slot.slot && !missing) {
            // Replacing a slot destroys the description that current may point to, so current is
            // cleared here and set anew on the success path.
            s.current = nullptr;
            return 0;
        }
    }
    SelectIspInterface(kIspUart);
    return 1;
}

void FreeIspDescriptions() {
    IspDescriptionSet& s = IspDescriptions();
    // Cleared before the slots are reset, because it points into one of them.
    s.current = nullptr;
    s.uart.reset();
    s.iic.reset();
    s.spi.reset();
}

// An unknown type leaves the selection as it was. A known type whose description is not loaded
// still returns 1 and makes current null.
int SelectIspInterface(int type) {
    if (type < kIspUart || type > kIspIic) return 0;
    IspDescriptions().current = SlotOf(type);
    return 1;
}

// The null test comes first because an empty slot would otherwise compare equal to an empty
// selection.
bool IsUartInterface() { return IspDescriptions().current && IspDescriptions().current == IspDescriptions().uart.get(); }
bool IsSpiInterface() { return IspDescriptions().current && IspDescriptions().current == IspDescriptions().spi.get(); }
bool IsIicInterface() { return IspDescriptions().current && IspDescriptions().current == IspDescriptions().iic.get(); }

void GetIspInterfaceName(std::string& out) {
    const IspDescriptionSet& s = IspDescriptions();
    if (s.current == s.spi.get())
        out = "SPI";
    else if (s.current == s.uart.get())
        out = "UART";
    else if (s.current == s.iic.get())
        out = "IIC";
}

void GetIspInterfaceTypeName(int type, std::string& out) {
    if (type == kIspUart)
        out = "UART";
    else if (type == kIspSpi)
        out = "SPI";
    else if (type == kIspIic)
        out = "IIC";
}

bool HasIspChip(int type, std::string_view chip) {
    const IspInterfaceDescription* d = SlotOf(type);
    return d && d->chips.count(std::string(chip)) != 0;
}

bool HasIspChipInAnyInterface(std::string_view chip) {
    return HasIspChip(kIspUart, chip) || HasIspChip(kIspSpi, chip) || HasIspChip(kIspIic, chip);
}

// On false, out keeps the caller's value; the other getters that return false do the same, except
// GetOptionSourceFiles, which empties its list first.
bool GetBootloaderSize(std::string_view chip, int& out) {
    const CIspInfo* c = CurrentChip(chip);
    if (c) out = c->bootloaderCodeSize;
    return c != nullptr;
}

bool GetErasePageSize(std::string_view chip, int& out) {
    const CIspInfo* c = CurrentChip(chip);
    if (c) out = c->erasePageSize;
    return c != nullptr;
}

bool GetBootloaderVersion(std::string_view chip, std::string& out) {
    const CIspInfo* c = CurrentChip(chip);
    if (c) out = c->bootloaderVersion;
    return c != nullptr;
}

bool GetCrom2PromAddresses(std::string_view chip, int& ap, int& bl) {
    const CIspInfo* c = CurrentChip(chip);
    if (!c) return false;
    ap = c->crom2promAp;
    bl = c->crom2promBl;
    return true;
}

bool GetIspMacro(std::string_view chip, std::string_view name, std::string& out) {
    const CIspInfo* c = CurrentChip(chip);
    if (!c) return false;
    auto it = c->macros.find(std::string(name));
    if (it == c->macros.end()) return false;
    out = it->second;
    return true;
}

bool GetOptionSourceFiles(std::string_view chip, std::vector<COptionalFile>& out) {
    out.clear();
    const CIspInfo* c = CurrentChip(chip);
    if (!c) return false;
    out = c->optionFiles;
    return true;
}

// 0 stands for no current interface and cannot be told apart from a description whose signature is
// 0.
uint16_t GetIspSignature() {
    const IspInterfaceDescription* d = IspDescriptions().current;
    return d ? d->signature : 0;
}

} // namespace startwiz
