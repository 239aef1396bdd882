// The command-line mode: a console host runs one programmer command a call (download, upload, the
// area operations with their ranges, a ROM write, the checksum reports, the package list) on the
// writer it names, without the window; every text goes to standard output.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>

#include "burnstation/cmdline.h"
#include "burnstation/lockedsum.h"
#include "burnstation/lotwise.h"
#include "burnstation/mainwnd.h"
#include "burnstation/runsettings.h"
#include "chipdata/drvtext.h"
#include "ddfmaker/exports.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// Lowering ASCII letters keeps the length, so the position found is valid in the original text
// too; npos means absent.
size_t FindNoCase(const std::string& text, const std::string& what) {
    return plat::ToLowerAscii(text).find(plat::ToLowerAscii(what));
}

void WaitForConsoleKey() {
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        // Without line mode and echo a single key press ends the read, with no Enter needed and
        // nothing shown.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char c = 0;
    // A script's closed input ends the wait as a key would.
    while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    // The saved settings must go back, or the shell would be left without echo and line editing.
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void CCommandLineMode::Print(const std::string& line) { w_.app.PrintLine(line); }

// Commands call this once their switches are taken out of the text. Blank text passes; anything
// left is printed and refuses the command.
bool CCommandLineMode::RejectExtraParameter(const std::string& text) {
    const std::string t = plat::Trim(text);
    if (t.empty()) return true;
    Print(plat::StrPrintf("Invalid parameter : \"%s\" !", t.c_str()));
    return false;
}

// Connects afresh and reads what later commands depend on: the writer's model, state, version and
// hardware code. Status display is off while connecting and comes back on before the first test,
// ahead of any error message. Each refusal prints or shows its own text, so Run just returns 0.
bool CCommandLineMode::InitCommandWriter() {
    w_.block->showStatus = 0;
    w_.link.Run(seq::Op::Disconnect);
    w_.block->writerModel = w_.link.Run(seq::Op::Connect);
    w_.link.Run(seq::Op::AdjustWriter);
    const int status = w_.link.Run(seq::Op::WriterStatus);
    w_.block->showStatus = 1;
    if (w_.block->writerState != 0) {
        w_.app.ShowMessageById(1, "Error", true);
        return false;
    }
    if (status == 253) {
        w_.app.ShowMessage("Writer is under initialization, please try later !", 0, "Error", true);
        return false;
    }
    if (w_.link.Run(seq::Op::VersionEx)) {
        Print("Get Writer Data Failed !");
        return false;
    }
    if (w_.block->writerPurpose == 0x200) {
        Print("Not Supported Writer F/W !");
        return false;
    }
    // The writer information comes in the general buffer, whatever it lends the writer otherwise.
    std::array<uint8_t, 8> info{};
    // The buffer is lent a local array, so the old one has to be restored before this method
    // returns, whether the read worked or not.
    const programming::DataArea kept = w_.block->generalBuffer;
    w_.block->generalBuffer = {info.data(), int32_t(info.size())};
    const bool read = w_.link.Run(seq::Op::DeviceInfo) == 0;
    w_.block->generalBuffer = kept;
    writerHardwareCode = plat::GetU16LE(info.data() + 2);
    // info[3] is the high byte of the little-endian hardware code, so a code of 0x0312 sets
    // trimLdoWriter.
    trimLdoWriter = info[3] == 3 ? 1 : 0;
    // The firmware a download weighs against the chip's, as the window's poll takes it.
    w_.writerCode = read ? writerHardwareCode : uint32_t(w_.block->firmwareVersion);
    w_.scWriter = w_.block->writerType == 1;
    return true;
}

// The parser checks the number asked for against the count of writers and supplies the message to
// print. It works on the caller's own text, which Run then hands to the command.
bool CCommandLineMode::SelectCommandWriter(std::string* text) {
    int number = 0;
    std::string message;
    if (!ParseWriterNumber(text, w_.link.Run(seq::Op::WriterCount), &number, &message)) {
        Print(message);
        return false;
    }
    if (w_.link.Run(seq::SelectWriter(number))) {
        Print("Select writer failed !");
        return false;
    }
    return true;
}

// Runs one command by its number and returns 1 for done and 0 for not done, except that the chip
// map load returns its own result and the file checksum returns the sum. The stages go from least
// to most needed: the package list needs no writer, a file checksum needs the libraries and the
// chip map, and the rest need a connected writer.
int CCommandLineMode::Run(int code, const std::string& text, const std::string& extra, bool extended) {
    if (code == 0) return w_.app.LoadChipMap(0, extra);
    if (extended) extendedCaller = 1;
    std::string t = text;
    if (code == 15) return CommandPackageList(t);
    w_.block->runMode = 2;
    if (!w_.BindProgrammingLibraries(1)) return 0;
    // A shell runs each command in a process of its own: the chip map is read when none is.
    if (w_.app.driverTable().entries().empty() && !w_.app.LoadChipMap(0)) return 0;
    // Command 13 has two forms: with the i switch it reads the checksum through the writer,
    // without it the checksum comes from a file and no writer is connected.
    const bool writerChecksum = code == 13 && HasSwitch(t, 'i');
    if (code == 13 && !writerChecksum) return CommandFileChecksum(t);
    if (!InitCommandWriter()) return 0;
    if (code == 14) return 1;
    if (code == 1) return CommandWriterTest(t);
    // A writer that cannot be chosen, or whose chip type cannot be read, did nothing: a script
    // that reads 1 as done must not take it for a done command.
    if (!SelectCommandWriter(&t)) return 0;
    // Download, upload and auto skip this step. The others work on the chip the writer is already
    // set up for, so its header is read first, with the status display off meanwhile.
    if (code != 2 && code != 3 && code != 11) {
        w_.block->showStatus = 0;
        const int r = w_.runner.UploadHeader();
        w_.block->showStatus = 1;
        if (r) {
            Print("Get MCU type in writer failed !");
            return 0;
        }
    }
    switch (code) {
    case 2: return CommandDownload(t);
    case 3: return CommandUpload(t);
    // Codes 4 to 8 become operations 0 to 4, the same numbering CommandOperationSet uses as an
    // index.
    case 4: case 5: case 6: case 7: case 8: return CommandAreaOperation(code - 4, t);
    // Leftover text stops the command before the link is used, because the && does not go on to
    // the read.
    case 9: return RejectExtraParameter(t) && w_.link.Run(seq::Op::Read) == 0 ? 1 : 0;
    case 10: return CommandOperationSet(t);
    case 11: return RejectExtraParameter(t) && w_.link.Run(seq::Op::Auto) == 0 ? 1 : 0;
    case 12: return CommandRomWrite(t);
    case 13: return CommandChecksumReport(t);
    default: return 0;
    }
}

// Starts the test on the numbered writer, waits for a key and stops it again. If the start fails
// there is no wait; after that the result is that of the stop.
int CCommandLineMode::CommandWriterTest(std::string text) {
    int number = 0;
    std::string message;
    if (!ParseWriterNumber(&text, w_.link.Run(seq::Op::WriterCount), &number, &message)) {
        Print(message);
        return 0;
    }
    if (!RejectExtraParameter(text)) return 0;
    Print(plat::StrPrintf("Test writer#%d ...... (three LED lights on writer would be flash)", number));
    if (w_.link.Run(seq::TestMachine(number, true))) return 0;
    Print("Press any key to continue...");
    // A host may set its own wait here; the console is read only when it has not.
    if (waitForKey) waitForKey();
    else WaitForConsoleKey();
    return w_.link.Run(seq::TestMachine(number, false)) == 0 ? 1 : 0;
}

// Names come in the order of the body's package list, blanks included, because CommandDownload
// stores a position in this list as the selected package. Leaving entries out here would shift
// that position.
std::vector<std::string> CCommandLineMode::PackageNames(const drvtable::DriverBody& b) const {
    std::vector<std::string> names;
    const bool ldo = b.ldoTrim != 0;
    for (uint32_t index : ldo ? b.ldoPackages : b.packages) names.push_back(w_.app.driverTable().GetPinConfigName(index, ldo));
    return names;
}

// Each switch is taken from the text the one before it left over, so the switches may come in
// different orders. The settings go into the main window's fields first, then the file is loaded
// by its kind, and StartDownload uses the result.
int CCommandLineMode::CommandDownload(std::string text) {
    const SwitchValue files = TakeSwitchValue(text, "/F");
    const SwitchValue mcu = TakeSwitchValue(files.rest, "/M");
    const SwitchValue check = TakeSwitchValue(mcu.rest, "/C");
    const SwitchValue lock = TakeSwitchValue(check.rest, "/L");
    const SwitchValue buzz = TakeSwitchValue(lock.rest, "/B");
    const SwitchValue package = TakeSwitchValue(buzz.rest, "/K");
    const SwitchValue protection = TakeSwitchValue(package.rest, "/P");
    const SwitchValue trim = TakeSwitchValue(protection.rest, "/T");
    w_.request3V = false;
    const std::string& k = package.value;
    // The voltage is a suffix of the package name: "ICP 3V" gives the package "ICP" with request3V
    // set, while "SOP8 3V" is refused. A 5V suffix is only cut off.
    if (FindNoCase(k, " 3V") != std::string::npos) {
        w_.packageName = k.substr(0, k.find(' '));
        if (FindNoCase(w_.packageName, "ICP") == std::string::npos) {
            Print("The package doesn't support 3V!");
            return 0;
        }
        w_.request3V = true;
    } else if (FindNoCase(k, " 5V") != std::string::npos) {
        w_.packageName = k.substr(0, k.find(' '));
    } else {
        w_.packageName = k;
    }
    commandMcu = plat::ToUpperAscii(mcu.value);
    const std::string b = buzz.value;
    // A single digit from 0 to 3 goes through MapBuzzerSwitch; a missing or different value gives
    // 3.
    w_.buzzer = !b.empty() && IsDecimalText(b) && b.size() == 1 && b[0] <= '3' ? MapBuzzerSwitch(b[0] - '0') : 3;
    w_.lockUpload = lock.value == "1" ? 0xFF : 0x00;
    // A missing /C counts as 1, and below a value other than 1 closes the ID check.
    checkIdValue = check.value.empty() ? 1 : int(chipdata::ParseIniNumber(check.value));
    const bool trimGiven = trim.found;
    const bool protectionGiven = protection.found;
    if (w_.packageName.empty() && w_.block->writerModel == 3) {
        Print("No specify IC Package!");
        return 0;
    }
    const std::string first = files.words.empty() ? std::string() : files.words.front();
    if (first.empty()) {
        Print("No specify any file name !");
        return 0;
    }
    // A refused command leaves the writer as it was: the sections are counted before the first
    // is downloaded.
    if (files.words.size() > 1) {
        Print("Not supported multi-section yet !");
        return 0;
    }
    const int kind = GetFileKind(first);
    if (kind == kKindOtp || kind == kKindMtp || kind == kKindPnd) {
        if (!w_.LoadProgrammingFile(first, {}, true)) return 0;
        if (w_.block->writerModel == 3 || w_.block->writerModel == 5) {
            // The body is fetched after the load and changed in place, so that the package chosen
            // on the command line is the one held for the download.
            auto* body = const_cast<drvtable::DriverBody*>(w_.body());
            int found = -1;
            if (body) {
                const std::vector<std::string> list = PackageNames(*body);
                // The loop runs to the end, so of two equal names the later one is chosen.
                for (size_t i = 0; i < list.size(); ++i)
                    if (plat::IEquals(list[i], w_.packageName)) found = int(i);
            }
            // No body and no matching name end alike. Model 5 can get here with an empty package
            // name, which matches only a blank entry.
            if (found < 0) {
                Print("invalid package !");
                return 0;
            }
            if (body->ldoTrim) body->selectedLdoPackage = uint32_t(found);
            else body->selectedPackage = uint32_t(found);
        }
        checkIdClosed = checkIdValue != 1 ? 1 : 0;
        w_.checkIdSetting = !checkIdClosed;
        if (protectionGiven) w_.icProtection = int32_t(chipdata::ParseIniNumber(protection.value));
        // ApplyIcProtection takes no argument, so icProtection is set first; without /P neither is
        // touched.
        if (protectionGiven && !w_.runner.ApplyIcProtection()) {
            Print("write protection error !");
            return 0;
        }
        if (trimGiven) writerTrimFlag = trim.value != "1" ? 1 : 0;
    } else if (kind == kKindV58) {
        if (!plat::IEquals(commandMcu, "VQ58")) {
            Print("invalid mcu name !(only support VQ58)");
            return 0;
        }
        // A raw file goes to a chip of the programming kinds only; a memory chip is told so.
        if (const drvtable::ChipEntry* e = w_.app.driverTable().FindEntry(commandMcu)) {
            if (e->kind < 1 || e->kind > 5) {
                Print("Invalid or Not supported MCU Body Name !");
                return 0;
            }
            if (e->kind == 4 || e->kind == 5) Print("Not support Memory IC !");
        }
        // A name the chip table lacks skips the kind test above, and this load decides on it.
        if (!w_.LoadProgrammingFile(first, commandMcu, true)) return 0;
    } else {
        Print("Invalid File Type !");
        return 0;
    }
    w_.downloadSettingsDialog = 0;
    // StartDownload and StartUpload report success as nonzero, the reverse of link.Run, where 0 is
    // success.
    return w_.runner.StartDownload() ? 1 : 0;
}

int CCommandLineMode::CommandUpload(std::string text) {
    const std::string name = TakeSwitchValue(text, "/f").value;
    if (GetFileKind(name) == kKindUnknown) {
        Print("file 's Suffix is invalid!");
        return 0;
    }
    // The path is set for this one upload and cleared again whatever the outcome. Clearing
    // saveError first keeps an earlier failure from being reported as this one's.
    w_.uploadSavePath = name;
    w_.saveError.clear();
    const int r = w_.runner.StartUpload();
    w_.uploadSavePath.clear();
    if (r) return 1;
    // A read-back that could not be saved is the save's fault, not the writer's.
    Print(w_.saveError.empty() ? w_.runner.UploadRefusedText() : w_.saveError);
    return 0;
}

uint32_t CCommandLineMode::ProgramUnit() const {
    // The driver bodies give no block size or count of partial operations: any address goes.
    return 0;
}

// Runs one operation on the whole chip or on the areas given. Whole-chip runs take a single call,
// a partial lock is written as a bit map, and the other partial operations go area by area,
// stopping at the first failure with earlier areas already done.
int CCommandLineMode::CommandAreaOperation(int operation, std::string text) {
    const drvtable::DriverBody* b = w_.body();
    const std::optional<programming::IcInfoRecord> ic = b ? std::optional(IcInfoRecordOf(*b)) : std::nullopt;
    OperationRange range;
    std::string message;
    // ParseOperationRange has to refuse a missing chip record, because the code below dereferences
    // ic once it succeeds.
    if (!ParseOperationRange(ic ? &*ic : nullptr, operation, &text, &range, ProgramUnit(), &message)) {
        Print(message);
        return 0;
    }
    if (operation == kCmdErase && ic->alternateData) SelectWholeAreas(*ic, kCmdErase, &range);
    if (!RejectExtraParameter(text)) return 0;
    if (operation == kCmdProgram) {
        // Calibration comes before programming, and only when trim data is loaded and the whole
        // chip or the whole option area is to be written.
        if (!w_.trimData_.empty() && (range.wholeChip || range.areas[1].whole) && w_.link.Run(seq::Op::RcCalibration))
            return 0;
        const int32_t firmware = w_.block->firmwareVersion;
        std::string ldo;
        // The mask keeps the low 12 bits of the version: 0x210E becomes 0x10E and passes. The LDO
        // calibration runs only if the trim value could be read.
        if ((w_.block->writerModel == 5 || (firmware & 0xFFF) > 0x10D) && w_.app.driverTable().ReadTrimLdo(&ldo) &&
            w_.link.Run(seq::Op::LdoCalibration))
            return 0;
    }
    // The operation number is cast straight to seq::Op, so the two numberings must stay in step.
    if (range.wholeChip) return w_.link.Run(seq::Op(operation)) == 0 ? 1 : 0;
    if (operation == kCmdLock) {
        std::array<uint8_t, 64> map{};
        if (!BuildPartialLockMap(*ic, range, &map, &message)) {
            Print(message);
            return 0;
        }
        size_t last = 0;
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i]) last = i;
        for (size_t offset = 0; offset < map.size(); offset += 32) {
            // The first 32 bytes are written in any case, the second 32 only if they hold a
            // nonzero byte. With the last one at 20 there is one write, at 40 there are two.
            if (offset && last < offset) break;
            w_.block->programData = {map.data() + offset, 32};
            const int r = w_.link.Run(seq::WriteIc(128, int(offset), true));
            // The block must not keep pointing into the local map after the call, so this is
            // cleared before the result is tested.
            w_.block->programData = {};
            if (r) return 0;
        }
        return 1;
    }
    auto romIndex = reinterpret_cast<ddfmaker::exports::GetROMIndexFn>(w_.link.ddfEntries["GetROMIndex"]);
    for (int i = 0; i < 4; ++i) {
        const AreaRange& a = range.areas[size_t(i)];
        if (!a.selected) continue;
        // The library numbers areas from 1, the ranges from 0; without the entry point index 0 is
        // used.
        const int index = romIndex ? int(romIndex(uint8_t(i + 1))) : 0;
        // The end address is inclusive. Erase counts in pages of 256 bytes, so 0x000 to 0x1FF has
        // length 512 and is sent as start 0, length 2; other operations send bytes.
        const uint32_t length = a.end - a.start + 1;
        const bool pages = operation == kCmdErase;
        if (w_.link.Run(seq::Part(seq::Op(operation), index, int(pages ? a.start / 256 : a.start),
                               int(pages ? length / 256 : length))))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    return 1;
}

// Collects up to five operations, turns them into one run through the run settings, and downloads
// that command stream to the writer instead of running the operations one by one as
// CommandAreaOperation does.
int CCommandLineMode::CommandOperationSet(std::string text) {
    const drvtable::DriverBody* b = w_.body();
    const std::optional<programming::IcInfoRecord> ic = b ? std::optional(IcInfoRecordOf(*b)) : std::nullopt;
    std::array<OperationRange, 5> ranges{};
    const bool empty = plat::Trim(text).empty();
    std::string message;
    for (int op = 0; op < 5; ++op) {
        // Without parameters each operation the chip supports is chosen for the whole chip;
        // unsupported ones are passed over and their message is dropped.
        if (empty) {
            std::string quiet;
            if (CheckOperationSupport(ic ? &*ic : nullptr, op, &quiet)) ranges[size_t(op)] = {true, true, {}};
        } else if (HasSwitch(text, kCommandSwitches[op][1]) &&
                   !ParseOperationRange(ic ? &*ic : nullptr, op, &text, &ranges[size_t(op)], ProgramUnit(), &message)) {
            Print(message);
            return 0;
        }
    }
    // This test has to stand before the run settings are built, since they dereference the record.
    if (!ic) {
        Print("Please download file firstly!");
        return 0;
    }
    // The writer's own runs: the operations with their ranges through the smart-programming model.
    RunSettings run(w_, *ic);
    // The settings belong to run, so what is changed through this reference is what run.Build
    // turns into bytes.
    CLotwiseDlg& settings = run.settings;
    if (HasSwitch(text, 'u')) {
        std::string reason;
        if (!settings.ReadUserDataCommand(text, &reason)) {
            Print(reason);
            return 0;
        }
        // Text from /u to the end is dropped once it has been read, so the leftover check below
        // does not trip over the user data.
        text.erase(FindNoCase(text, "/u"));
    }
    if (!RejectExtraParameter(text)) return 0;
    // Blank check, program and verify share one range.
    int ranged = -1;
    for (int op : {kCmdBlankCheck, kCmdProgram, kCmdVerify}) {
        if (!ranges[size_t(op)].selected || ranges[size_t(op)].wholeChip) continue;
        // Whole-chip choices do not count. Program with a range plus verify of the whole chip
        // passes, but two ranged operations are refused even if their ranges are equal.
        if (ranged >= 0) {
            Print("The range of blank/program/verify is redefinition !");
            return 0;
        }
        ranged = op;
    }
    settings.ApplyOperation("", false);
    // Indexed by the command's operation number, this gives the matching number in the run
    // settings, which also picks the operation's name.
    static const int kModel[5] = {kErase, kBlankCheck, kProgram, kVerify, kLock};
    for (int op = 0; op < 5; ++op)
        if (ranges[size_t(op)].selected) settings.ApplyOperation(kOperationNames[kModel[op]], false);
    settings.verify = ranges[kCmdVerify].selected ? 1 : 0;
    // An area given with a range: one range record {start, end} of 24 bits each.
    auto rangeOf = [](const AreaRange& a) {
        // The leading 1 is the record count and addresses go low byte first: 0x100 to 0x1FF
        // becomes 1, 0, 1, 0, 255, 1, 0.
        return std::vector<uint8_t>{1,
                                    uint8_t(a.start), uint8_t(a.start >> 8), uint8_t(a.start >> 16),
                                    uint8_t(a.end), uint8_t(a.end >> 8), uint8_t(a.end >> 16)};
    };
    auto take = [&](const OperationRange& r, OperationAreas& into) {
        const AreaRange &code = r.areas[0], &voice = r.areas[3];
        // A whole-chip operation leaves the area settings untouched. Otherwise each area is
        // switched on or off, and only code and voice can carry a range; option and data are taken
        // as a whole.
        if (r.wholeChip) return;
        into.codeChosen = code.selected ? 1 : 0;
        into.optionChosen = r.areas[1].selected ? 1 : 0;
        into.dataChosen = r.areas[2].selected ? 1 : 0;
        into.voiceChosen = voice.selected ? 1 : 0;
        if (code.selected && !code.whole) into.codeMode = kModeRange, into.codeRanges = rangeOf(code);
        if (voice.selected && !voice.whole) into.voiceMode = kModeRange, into.voiceRanges = rangeOf(voice);
    };
    if (ranges[kCmdErase].selected) take(ranges[kCmdErase], settings.erase);
    // The shared range is kept under program, even when it was given for blank check or verify.
    if (ranged >= 0) take(ranges[size_t(ranged)], settings.program);
    const OperationRange& lockRange = ranges[kCmdLock];
    if (lockRange.selected && !lockRange.wholeChip) {
        std::array<uint8_t, 64> map{};
        if (!BuildPartialLockMap(*ic, lockRange, &map, &message)) {
            Print(message);
            return 0;
        }
        settings.lock.codeChosen = 1;
        settings.lock.codeMode = kModeRange;
        // For lock the range bytes are the whole 64-byte lock map, not a start and end record.
        settings.lock.codeRanges.assign(map.begin(), map.end());
        settings.lock.dataChosen = lockRange.areas[2].selected ? 1 : 0;
    }
    std::vector<uint8_t> bytes = run.Build();
    if (bytes.empty()) return 0;
    // autoCommand points into the local vector, which has to live through the download; the
    // pointer is cleared before returning.
    w_.block->autoCommand = {bytes.data(), int32_t(bytes.size())};
    const int r = w_.link.Run(seq::Download(seq::Data::CommandsAndUserData));
    w_.block->autoCommand = {};
    return r == 0 ? 1 : 0;
}

int CCommandLineMode::CommandRomWrite(std::string text) {
    const drvtable::DriverBody* b = w_.body();
    const std::optional<programming::IcInfoRecord> ic = b ? std::optional(IcInfoRecordOf(*b)) : std::nullopt;
    RomWrite write;
    std::string message;
    // As with the ranges, the parser has to refuse a missing chip record. What it did not use
    // comes back in write.rest and must be blank.
    if (!ParseRomWrite(ic ? &*ic : nullptr, text, &write, &message)) {
        Print(message);
        return 0;
    }
    if (!RejectExtraParameter(write.rest)) return 0;
    auto romIndex = reinterpret_cast<ddfmaker::exports::GetROMIndexFn>(w_.link.ddfEntries["GetROMIndex"]);
    const int index = romIndex ? int(romIndex(uint8_t(write.area + 1))) : 0;
    // The writer block borrows the parsed bytes for this one call and is reset right after, before
    // they go out of scope.
    w_.block->programData = {write.bytes.data(), int32_t(write.bytes.size())};
    const int r = w_.link.Run(seq::WriteIc(index, int(write.address), false));
    w_.block->programData = {};
    return r == 0 ? 1 : 0;
}

int CCommandLineMode::CommandChecksumReport(std::string text) {
    const int model = w_.block->writerModel;
    // Writer models 0 and 1 have no report here and end without a message.
    if (model == 0 || model == 1) return 0;
    const SwitchValue id = TakeSwitchValue(text, "/I");
    const std::string file = TakeSwitchValue(id.rest, "/F").value;
    if (file.empty()) {
        Print("This command need parameter /F");
        return 0;
    }
    const drvtable::DriverBody* b = w_.body();
    if (!b) return 0;
    // The same read as the window's Read locked IC's checksum: the block lands in the upload area,
    // and the older writers' road leaves the chip's buffers and download image as they were.
    CLockedChecksumDlg read(w_.app, *w_.block, [this](const seq::Call& c) { return w_.link.Run(c); });
    w_.FillLockedChecksum(read);
    read.Read();
    // The follow-up belongs to an attempted read, failed or not, so it comes before the failure
    // test.
    if (read.readAttempted) w_.AfterLockedChecksum();
    if (read.readFailed) return 0;
    // An empty block without a failure counts as done, with no line written.
    if (read.readBlock.empty()) return 1;
    // At least 64 bytes, zero-filled, so a short read leaves zeros at the end. Only the low byte
    // of optionWords counts: 0x40 words make 128 bytes.
    std::vector<uint8_t> option(std::max<size_t>(64, 2 * size_t(b->optionWords & 0xFF)), 0);
    std::copy_n(read.readBlock.begin(), std::min(option.size(), read.readBlock.size()), option.begin());
    const std::string line = ChecksumReportLine(b->bodyClass, option);
    // Opened for appending, so reports of successive runs collect in one file.
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
    return 1;
}

int CCommandLineMode::CommandFileChecksum(std::string text) {
    const SwitchValue r = TakeSwitchValue(text, "/r");
    // A missing /r gives scope 0. Only 1 and 2 narrow the sum, and other values mean all areas,
    // both here and in the label below.
    const uint32_t scope = r.found ? chipdata::ParseIniNumber(r.value) : 0;
    const std::string file = TakeSwitchValue(r.rest, "/f").value;
    if (file.empty()) {
        Print("No specifiy any file name !");
        return 0;
    }
    const int kind = GetFileKind(file);
    if (kind != kKindOtp && kind != kKindMtp && kind != kKindPnd) {
        Print("Invalid or Not Supported File Type !");
        return 0;
    }
    if (!w_.LoadProgrammingFile(file, {}, true)) return 0;
    const int radio = scope == 1 ? kScopeProgram : scope == 2 ? kScopeProgramOption : kScopeAll;
    const char* label = scope == 1   ? "ROM Checksum (Program) = "
                        : scope == 2 ? "ROM Checksum (Program+Option) = "
                                     : "ROM Checksum (Program+Option+Data[or Voice]) = ";
    const uint16_t sum = Checksum(w_.View(), ChecksumRules::Of(w_.body()), radio);
    Print(plat::StrPrintf("%s%XH", label, unsigned(sum)));
    // The sum itself is returned, so a sum of 0 returns 0 as well; the printed line shows that one
    // was computed.
    return sum;
}

int CCommandLineMode::CommandPackageList(std::string text) {
    const SwitchValue mcu = TakeSwitchValue(text, "/M");
    if (mcu.value.empty()) {
        Print("No specify MCU Name !");
        return 0;
    }
    if (!RejectExtraParameter(mcu.rest)) return 0;
    if (w_.app.driverTable().entries().empty() && !w_.app.LoadChipMap(0)) return 0;
    if (!w_.app.driverTable().FindEntry(mcu.value)) return 0;
    std::unique_ptr<drvtable::DriverBody> b = w_.app.driverTable().LoadBody(mcu.value);
    std::vector<std::string> names;
    // Blank names can be dropped here because the list is only printed and no position in it is
    // stored. A body that did not load leaves it empty and ends in the message below.
    if (b)
        for (const std::string& n : PackageNames(*b))
            if (!n.empty()) names.push_back(n);
    if (names.empty()) {
        Print("No support this IC on InkpressPro yet !");
        return 0;
    }
    Print(mcu.value + " supports the following package..");
    for (const std::string& n : names) Print(n);
    return 1;
}

}  // namespace burnstation
