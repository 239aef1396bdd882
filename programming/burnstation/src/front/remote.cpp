// The remote commands: a console program of the same user (the window channel takes no other)
// sends the main window copy-data commands 512-534 to open, download, upload, save, run the chip
// operations, change settings, write the image's cells and compare files.
#include <cstdio>
#include <string>
#include <utility>

#include "burnstation/mainwnd.h"
#include "burnstation/smallcommands.h"
#include "chipdata/drvtext.h"
#include "ddfmaker/exports.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

// Takes a numbered command with its text, runs it against the window object behind w_ and hands
// back an integer result. OnCopyData brackets each accepted command with the run mode and the
// sender, then passes it to the sub-panel handler if one is set, or else to RunRemoteCommand. The
// cell commands name an area in their text, which RomAreaByName turns into a view straight into
// the image's buffers, so their writes change the loaded image itself. Refusals go through Refuse,
// which shows the reason and yields the failure value of that command.
int CRemoteCommands::OnCopyData(uint32_t command, const std::string& text, plat::Hwnd sender) {
    if (command < 512 || command > 534) return 1;
    // The mode found on entry is put back afterwards, except that a 1 comes back as 0, so the
    // block does not stay in mode 1 once the command is done.
    const int32_t kept = w_.block ? w_.block->runMode : 0;
    if (w_.block) w_.block->runMode = 1;
    // The previous sender is kept and restored, so a command arriving while another runs leaves
    // the outer one's sender intact.
    const plat::Hwnd keptSender = std::exchange(w_.app.remoteSender, sender);
    // 525, 526 and 534 bypass the panel's handler: they need just the loaded library's entry or
    // two file names.
    const bool toPanel = subPanelCommands && command != 525 && command != 526 && command != 534;
    const int result = toPanel ? int(subPanelCommands(command, text)) : RunRemoteCommand(command, text);
    w_.app.remoteSender = keptSender;
    if (w_.block) w_.block->runMode = kept == 1 ? 0 : kept;
    return result;
}

int CRemoteCommands::RunRemoteCommand(uint32_t command, const std::string& text) {
    const drvtable::DriverBody* b = w_.body();
    // Any text but Y or N, in either case, returns 0 and leaves the setting as it was.
    auto yesNo = [&](bool& choice) {
        if (!plat::IEquals(text, "Y") && !plat::IEquals(text, "N")) return 0;
        choice = plat::IEquals(text, "Y");
        w_.Changed();
        return 1;
    };
    switch (command) {
    case 512: return w_.LoadProgrammingFile(text, {}) ? 1 : 0;
    case 513: return w_.runner.StartDownload();
    case 514: {
        // The path holds for this one upload; clearing it afterwards keeps a later upload from
        // picking it up.
        w_.uploadSavePath = text;
        const int r = w_.runner.StartUpload();
        w_.uploadSavePath.clear();
        return r;
    }
    case 515: return w_.OnSave() ? 1 : 0;
    case 516: return w_.SaveFile(text, true) ? 1 : 0;
    case 517:
        // The result is 1 even when OnExit declines and the window stays open.
        if (w_.OnExit() && w_.endDialog) w_.endDialog(kDialogCancel);
        return 1;
    case 518: {
        // The first chip of the list whose name begins with the text, from the second entry on.
        const size_t n = w_.icList.size();
        // The index wraps, so the first entry is tried last: with three chips the order is 1, 2,
        // 0. An empty text matches the first entry tried.
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (k + 1) % n;
            if (plat::ToLowerAscii(w_.icList[i]).rfind(plat::ToLowerAscii(text), 0) == 0) {
                w_.icSelected = int(i);
                return w_.OnIcSelectionChanged() ? 1 : 0;
            }
        }
        return 0;
    }
    case 519: return w_.runner.StartOperation(CWriterMainDlg::kOpBlankCheck);
    case 520: return w_.runner.StartOperation(CWriterMainDlg::kOpProgram);
    case 521: return w_.runner.StartOperation(CWriterMainDlg::kOpVerify);
    case 522: return w_.runner.StartOperation(CWriterMainDlg::kOpErase);
    case 523: return w_.runner.StartOperation(CWriterMainDlg::kOpLock);
    case 524: return w_.runner.StartOperation(CWriterMainDlg::kOpRead);
    case 525:
    case 526: {
        // Looking up an absent name this way gives a null entry, which the next test turns into 0.
        auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(w_.link.ddfEntries["ModifyInfo"]);
        if (text.empty() || !modify) return 0;
        return modify(text.c_str(), command == 525 ? 1 : 0);
    }
    case 527: return b && !text.empty() ? SetRomCell(text) : 0;
    case 528: return b && !text.empty() ? FillRomArea(text) : 0;
    // The queries fail with 0xF0000000 when no chip is loaded or the text is empty, since 0 is a
    // valid cell value and a valid address.
    case 529: return b && !text.empty() ? int(GetRomCell(text)) : int(0xF0000000u);
    case 530: return b && !text.empty() ? int(FindFirstErased(text)) : int(0xF0000000u);
    case 531: {
        // The chip's programming mode is its TimeTable flag, which the device image carries.
        if (!b) return 0;
        if (plat::IEquals(text, "S")) SetTimeTableFlag(w_);
        else if (plat::IEquals(text, "P")) ClearTimeTableFlag(w_);
        else return 0;
        return 1;
    }
    case 532:
        // Without a chip body the check is skipped and the choice is still taken.
        if (b && b->kind != 2 && b->kind != 3 && !b->noDataArea) {
            return int(Refuse("Only Flash MCU or MCU with MXIC Flash can set \"Erase before Program\"", 0));
        }
        return yesNo(w_.choices.autoErase);
    case 533:
        if (b && b->kind != 1) {
            return int(Refuse("Only OTP MCU can set \"Check ID\"", 0));
        }
        return yesNo(w_.choices.checkId);
    case 534: {
        // Finds the four quotes round the two paths; fewer than four give 0. For "a.bin" "b.bin"
        // they stand at 0, 6, 8 and 14, so the paths are the five characters from 1 and the five
        // from 9.
        size_t q[4];
        size_t from = 0;
        for (size_t& at : q) {
            at = text.find('"', from);
            if (at == std::string::npos) return 0;
            from = at + 1;
        }
        return CompareFiles(text.substr(q[0] + 1, q[1] - q[0] - 1), text.substr(q[2] + 1, q[3] - q[2] - 1));
    }
    default: return 1;
    }
}

// Cells are counted in the area's own width: a Program area of 2048 bytes has 1024 two-byte cells.
// An unknown name leaves the width at zero, which callers test first to tell it from an area the
// chip lacks.
CRemoteCommands::RomArea CRemoteCommands::RomAreaByName(const std::string& name) {
    const drvtable::DriverBody* b = w_.body();
    RomArea a;
    const std::string n = plat::Trim(name);
    if (plat::IEquals(n, "Program")) a = {w_.image.area(Area::Program), w_.image.areaSize(Area::Program) / 2, 2, 0, 0};
    else if (plat::IEquals(n, "Option")) a = {w_.image.area(Area::Option), w_.image.areaSize(Area::Option) / 2, 2, 0, 0};
    else if (plat::IEquals(n, "Data")) a = {w_.image.area(Area::Data), w_.image.areaSize(Area::Data), 1, 0xFF, 0};
    else if (plat::IEquals(n, "Voice"))
        a = {w_.image.area(Area::Voice), w_.image.areaSize(Area::Voice), 1, uint16_t(b && b->noDataArea ? 0xFF : 0x00), 0};
    // Without a buffer the count must be zero, because callers check cells, not the pointer,
    // before touching bytes.
    if (!a.bytes) a.cells = 0;
    return a;
}


uint32_t CRemoteCommands::Refuse(const std::string& text, uint32_t result) {
    w_.app.ShowMessage(text, 0, "Error", true);
    return result;
}

namespace {

// Two-byte cells are stored low byte first: 0x34, 0x12 reads as 0x1234.
uint32_t CellAt(const uint8_t* bytes, int width, uint32_t i) {
    return width == 2 ? uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8) : bytes[i];
}

}  // namespace

// Splits "area=address:value" by cutting tokens off a copy; "Data=5:7" gives the Data area,
// address 5 and value 7. On success the value travels in area->value, and the address is a cell
// index, not a byte offset.
bool CRemoteCommands::ReadCellCommand(const std::string& text, RomArea* area, uint32_t* address) {
    std::string t = text;
    *area = RomAreaByName(chipdata::CutFirstToken(t, "="));
    *address = chipdata::ParseIniNumber(chipdata::CutFirstToken(t, ":"));
    const uint32_t value = chipdata::ParseIniNumber(t);
    if (!area->width) return Refuse("Invalid ROM Type !", 0);
    // The test for zero cells has to come first, as cells - 1 would wrap round and let any address
    // through.
    if (!area->cells || *address > area->cells - 1 || value > 0xFFFF) return Refuse("Invalid address or value !", 0);
    area->value = uint16_t(value);
    return true;
}

int CRemoteCommands::SetRomCell(const std::string& text) {
    RomArea a;
    uint32_t address = 0;
    if (!ReadCellCommand(text, &a, &address)) return 0;
    // Address 5 of a two-byte area with value 0x3FFF puts 0xFF in byte 10 and 0x3F in byte 11.
    a.bytes[a.width * address] = uint8_t(a.value);
    if (a.width == 2) a.bytes[2 * address + 1] = uint8_t(a.value >> 8);
    w_.processState = 0;
    // The bytes were changed behind the window's back, so it is told of the change and its panel
    // and checksums are brought up to date.
    w_.MarkModified();
    w_.RefreshPanel();
    w_.RefreshChecksums();
    return 1;
}

// Takes "area=value" and writes that value to each cell of the area, with the same byte order as
// SetRomCell. Both checks come before the loop, so a refused fill changes nothing.
int CRemoteCommands::FillRomArea(const std::string& text) {
    std::string t = text;
    const RomArea a = RomAreaByName(chipdata::CutFirstToken(t, "="));
    const uint32_t value = chipdata::ParseIniNumber(t);
    if (!a.width) return Refuse("Invalid ROM Type !", 0);
    if (!a.cells || value > 0xFFFF) return Refuse("Invalid value !", 0);
    for (uint32_t i = 0; i < a.cells; ++i) {
        a.bytes[a.width * i] = uint8_t(value);
        if (a.width == 2) a.bytes[2 * i + 1] = uint8_t(value >> 8);
    }
    w_.processState = 0;
    w_.MarkModified();
    w_.RefreshPanel();
    w_.RefreshChecksums();
    return 1;
}

// Shares the parser of SetRomCell, so the value part goes through the same range check though it
// is not used. A refusal returns 0.
uint32_t CRemoteCommands::GetRomCell(const std::string& text) {
    RomArea a;
    uint32_t address = 0;
    return ReadCellCommand(text, &a, &address) ? CellAt(a.bytes, a.width, address) : 0;
}

uint32_t CRemoteCommands::FindFirstErased(const std::string& text) {
    const std::string t = plat::Trim(text);
    // The area name ends at the first space; with no space the whole text is the name.
    const RomArea a = RomAreaByName(t.substr(0, t.find(' ')));
    if (!a.width) return Refuse("Invalid ROM Type !", 0xF0000000u);
    if (!a.cells) return Refuse("This IC has no this ROM Type !", 0xF0000000u);
    for (uint32_t i = 0; i < a.cells; ++i)
        if (CellAt(a.bytes, a.width, i) == a.erased) return i;
    // No erased cell was found: a value distinct from the 0xF0000000 of a refused request.
    return 0x7FFFFFFFu;
}

// Compares byte by byte to the end of the longer file and returns 1 only when both are identical.
// A file that cannot be opened gives 0 without a message, after the other is closed.
int CRemoteCommands::CompareFiles(const std::string& pathA, const std::string& pathB) {
    FILE* a = std::fopen(pathA.c_str(), "rb");
    FILE* b = std::fopen(pathB.c_str(), "rb");
    if (!a || !b) {
        if (a) std::fclose(a);
        if (b) std::fclose(b);
        return 0;
    }
    // The listing goes to the console window when one is open; the outcome is also shown.
    auto line = [this](const std::string& text) { w_.app.ShowMessage(text, 0, "Error", false, {}, true, true); };
    int count = 0;
    for (uint32_t at = 0;; ++at) {
        const int x = std::fgetc(a), y = std::fgetc(b);
        // Stops only when both files have ended. If a three-byte file matches the start of a
        // five-byte one, addresses 3 and 4 are still listed and the count is 2.
        if (x == EOF && y == EOF) break;
        if (x == y) continue;
        // The heading is printed just before the first difference, so identical files produce no
        // listing.
        if (count++ == 0) {
            line("File is different on below position:");
            line("FileA: " + pathA);
            line("FileB: " + pathB);
            line("Address      FileA   FileB");
        }
        // The shorter file has no byte here, so its column reads N/A.
        auto side = [](int c) { return c == EOF ? std::string("N/A") : plat::StrPrintf("%02xH", unsigned(c)); };
        line(plat::StrPrintf("%08x : %s    %s", at, side(x).c_str(), side(y).c_str()));
    }
    std::fclose(a);
    std::fclose(b);
    w_.app.ShowMessage(count ? plat::StrPrintf("Different Count: %d", count) : std::string("These two files are the same !"),
                    0, "Error", false);
    return count == 0 ? 1 : 0;
}

}  // namespace burnstation
