/*
 * Replaces the firmware in a connected writer and, for the Pro model, sends its LCD data
 * afterwards. Open identifies the writer, reads its info block and fills the rows and paths; Start
 * depends on those fields, checks the chosen files, asks for confirmation and calls
 * UpdateWriterFirmware. Writer commands go through Run, which hands them to runBeside when that is
 * set. Command data travels in the shared state block's generalBuffer, which is borrowed for a
 * command or a sequence and then put back.
 */
#include "burnstation/fwupdate.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "burnstation/app.h"
#include "burnstation/firmware.h"
#include "burnstation/hexfile.h"
#include "burnstation/writerlink.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace burnstation {

namespace seq = burnseq;

namespace {

// The firmware image the writer takes: addresses 1200H-F9FFH.
constexpr uint32_t kFirmwareBase = 0x1200;
// 1200H + E800H is FA00H, one past the last address F9FFH.
constexpr size_t kFirmwareBytes = 0xE800;

}  // namespace

// The number after the first underscore is the code, and parsing stops at the next character that
// is no hex digit: "InkpressPro_E501_01.hex" gives E501H. A name without an underscore gives 0.
uint32_t FileFirmwareCode(const std::string& path) {
    const std::string name = plat::FileNameOf(path);
    const size_t bar = name.find('_');
    return bar == std::string::npos ? 0 : uint32_t(std::strtoul(name.c_str() + bar + 1, nullptr, 16));
}

// Groups codes by the same ranges FindFirmwareFile uses, with 0 for a code outside them. Start
// compares the groups to notice a change of firmware line, such as E501H (2) to 0136H (3).
int FirmwareFamily(uint32_t code) {
    const uint32_t top = (code >> 12) & 0xF;
    if (top == 0xC || top == 0xD) return 1;
    if (top == 0xE || top == 0xF) return 2;
    if (code >= 0x100 && code <= 0x1FF) return 3;
    return 0;
}

std::string FirmwareVersionText(uint32_t code, uint32_t version) {
    return version ? plat::StrPrintf("%04XH_%02X", unsigned(code), unsigned(version))
                   : plat::StrPrintf("%04XH", unsigned(code));
}

CFirmwareUpdateDlg::CFirmwareUpdateDlg(FirmwareHost& main) : main_(main) {}

// A link without its operation entry yields FFFFH, which callers that test for non-zero take as a
// failure. The lambda refers to this call's own parameter, so runBeside has to finish it before
// returning.
int CFirmwareUpdateDlg::Run(seq::Op op) {
    if (!main_.link().funOperate) return 0xFFFF;
    const std::function<int()> call = [&] { return seq::Run(main_.link().funOperate, seq::Whole(op)); };
    return runBeside ? runBeside(call) : call();
}

// Sleeps by the same route as the commands; a delay of zero or less returns at once.
void CFirmwareUpdateDlg::Wait(int ms) {
    if (ms <= 0) return;
    const std::function<int()> call = [ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return 0;
    };
    runBeside ? runBeside(call) : call();
}

// The result of the disconnect is ignored, because what counts is the fresh connect, whose return
// value is the writer kind. The code here treats 1 as the Plus model, 3 as a Pro, and 0 and 9 as
// no usable writer.
int CFirmwareUpdateDlg::ReadKind() {
    Run(seq::Op::Disconnect);
    return Run(seq::Op::Connect);
}

void CFirmwareUpdateDlg::Status(const std::string& text) {
    if (onStatus) onStatus(text);
}

void CFirmwareUpdateDlg::Progress(int value) {
    if (onProgress) onProgress(value);
}

bool CFirmwareUpdateDlg::Open() {
    CProgrammerApp& app = main_.app();
    rows.clear();
    if (!main_.block() || !main_.link().funOperate) {
        app.ShowMessageById(155, "Error", true);
        return false;
    }
    writerKind = ReadKind();
    if (writerKind == 0 || writerKind == 9) {
        app.ShowMessageById(writerKind == 0 ? 154 : 155, "Error", true);
        return false;
    }
    // DeviceInfo answers through the shared buffer, so that buffer points at these eight stack
    // bytes for one command. It is restored before the result is tested; otherwise the error
    // return would leave the block pointing into a dead stack frame.
    uint8_t info[8] = {};
    const programming::DataArea kept = main_.block()->generalBuffer;
    main_.block()->generalBuffer = {info, 8};
    const int r = Run(seq::Op::DeviceInfo);
    main_.block()->generalBuffer = kept;
    if (r) {
        app.ShowMessageById(155, "Error", true);
        return false;
    }
    // Bytes 4 and 5 are the marks of a filled block. The code in bytes 2 and 3 has its low byte
    // first, so 01 E5 reads as E501H.
    infoValid = info[4] == '=' && info[5] == 0xC2;
    writerFirmwareCode = uint32_t(info[2] | info[3] << 8);
    // The version byte of a block without one holds the mark.
    writerFirmwareVersion = info[6] == 0xC2 ? 0 : info[6];

    const std::string folder = plat::JoinPath(app.programFolder(), "WriterFW");
    Row fw;
    if (writerKind == 1) {
        fw.name = "InkpressPlus F/W";
        revisedList = plat::JoinPath(app.programFolder(), "History/Inkpress plus FW Revised List.txt");
    } else {
        fw.name = "InkpressPro F/W";
        revisedList = plat::JoinPath(app.programFolder(), "History/InkpressPro FW Revised List.txt");
    }
    // Both models take the firmware of the code the chip asks for from the firmware folder.
    expectedCode = main_.ExpectedFirmware();
    const FirmwareFileFound f = FindFirmwareFile(folder, expectedCode, false);
    newVersion = f.version == 0xC2 ? 0 : f.version;
    firmwarePath = f.path;
    fw.next = f.result == 0 ? "???" : FirmwareVersionText(expectedCode, newVersion);
    fw.current = infoValid ? FirmwareVersionText(writerFirmwareCode, writerFirmwareVersion) : "???";
    rows.push_back(fw);

    Row lcd;
    lcd.name = writerKind == 1 ? "InkpressPlus LCD Data"
               : main_.securityMode() ? "InkpressProSC LCD Data"
               : main_.LcdProgramFile().name.find("TrimLDO") != std::string::npos ? "InkpressProTrimLDO LCD Data"
                                                                                  : "InkpressPro LCD Data";
    // The Plus model takes the flash data file, the Pro model the LCD program of its variant.
    uint32_t lcdNew = 0;
    if (writerKind == 1) {
        lcdPath = plat::JoinPath(app.programFolder(), "LCDData/LCDDataFlash.bin");
        lcdNew = main_.lcdFlashVersion();
    } else {
        const FirmwareFile f = main_.LcdProgramFile();
        lcdPath = f.name;
        lcdNew = f.version;
    }
    std::optional<uint32_t> held;
    if (writerKind == 1 || (writerKind == 3 && writerFirmwareCode > 95)) held = main_.ReadWriterLcdVersion();
    lcd.current = held ? plat::StrPrintf("%04xH", unsigned(*held)) : "???";
    lcd.next = !lcdPath.empty() && plat::FileExists(lcdPath) ? plat::StrPrintf("%04xH", unsigned(lcdNew)) : "???";
    rows.push_back(lcd);
    // The generic Pro firmware from 282 on needs the newer LCD data.
    const uint32_t pro = FirmwareCodeByPrefix("InkpressPro_");
    // The table's generic code 0136H is 310 in its low twelve bits, so LCD data of version 26 or
    // lower is refused when that code is expected. The rows are already filled by then.
    if (writerKind != 1 && lcdNew <= 26 && expectedCode == pro && (pro & 0xFFF) > 281) {
        app.ShowMessageById(218, "Error", true);
        return false;
    }
    return true;
}

bool CFirmwareUpdateDlg::Start() {
    CProgrammerApp& app = main_.app();
    auto error = [&](const std::string& text) {
        plat::MessageBox(app.TranslateText(text), app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
        return false;
    };
    if (firmwarePath.empty() || !plat::FileExists(firmwarePath))
        return error("ERR_0040: No F/W File found in directory \"WriterFW\"");
    if (!plat::FileExists(lcdPath)) return error("ERR_0040: No F/W File found in directory \"LCDData\"");
    // Writers other than the Plus must have a file name that leads to a known code range and to an
    // existing file beside the chosen one. Result 0 and result 2 are reported differently.
    if (writerKind != 1) {
        // The code (and version) the chosen file's name carries must be one the table supports.
        const FirmwareFileFound f = FindFirmwareFile(plat::DirOf(firmwarePath), FileFirmwareCode(firmwarePath), false);
        if (f.result == 0) return error("This IC is not supported now by the current software version!");
        if (f.result == 2) return error("ERR_0040: No F/W File found in directory \"WriterFW\"");
    }
    const uint32_t chosenCode = FileFirmwareCode(firmwarePath);
    // Confirmation is asked either because the writer already matches what is expected, or because
    // the chosen file belongs to another family. Both questions need a valid info block; without
    // one the update goes ahead unasked.
    if (infoValid && !FirmwareUpdateNeeded(plat::DirOf(firmwarePath), writerFirmwareCode, writerFirmwareVersion,
                                           expectedCode, false)) {
        const std::string q = app.TranslateText(LoadString(157));
        if (plat::MessageBox(q, app.TranslateText("Warning"), plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
            return false;
    } else if (infoValid && FirmwareFamily(writerFirmwareCode) != FirmwareFamily(chosenCode)) {
        app.ShowMessageById(141, "Error", true);
        const std::string q = app.TranslateText(LoadString(167));
        if (plat::MessageBox(q, app.TranslateText("Warning"), plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
            return false;
    }
    // A writer of the newer hardware cannot run the older firmware.
    if (main_.block()->writerType == 'J' && chosenCode <= 0x10B)
        return error("The hardware can't use the old version of FW");
    // A non-zero return is the failed step, which UpdateWriterFirmware has already shown to the
    // user.
    if (UpdateWriterFirmware(writerKind, firmwarePath)) return false;
    // The Pro model's LCD data goes after its firmware.
    if (writerKind == 3 && infoValid && writerFirmwareCode > 95) {
        ReadKind();
        // The block's model is set to 3 just for this transfer and restored before the result is
        // looked at, so the error path leaves the user's model in place as well.
        const int model = main_.block()->writerModel;
        main_.block()->writerModel = 3;
        const int sent = main_.SendWriterLcdData(0, 10);
        main_.block()->writerModel = model;
        if (!sent) {
            Status(app.ShowMessageById(185, "Error", true));
            ReadKind();
            return false;
        }
    }
    ReadKind();
    return true;
}

// Waits out the reconnect delay, then polls while the connect returns 9, for at most 400 more
// tries with 1 ms between them. A writer expected as kind 4 may come back as kind 3.
bool CFirmwareUpdateDlg::WaitForWriter(int kind) {
    Wait(reconnectMs);
    int now = ReadKind();
    for (int i = 0; i < 400 && now == 9; ++i) {
        Wait(1);
        now = ReadKind();
    }
    return now == kind || (kind == 4 && now == 3);
}

// Returns 0 or the number of the step that failed, which the message shows as, for example,
// "(SID-07)" for a read-back that differs. The steps sit in a lambda so that each early return
// still reaches the shared disconnect, buffer restore and message.
int CFirmwareUpdateDlg::UpdateWriterFirmware(int kind, const std::string& file) {
    programming::ProgrammerStateBlock& b = *main_.block();
    const programming::DataArea kept = b.generalBuffer;
    // Addresses the hex file leaves out stay FFH; they are written and compared like the rest.
    std::vector<uint8_t> written(kFirmwareBytes, 0xFF), readBack;
    Progress(0);
    Status(main_.app().TranslateText(LoadString(149)));
    const int step = [&]() -> int {
        // The signature goes first and is written back only after the read-back matched, so a run
        // that stops in between does not leave a signature on an unverified image.
        if (Run(seq::Op::EraseSignaturePage)) return 1;
        Progress(1);
        Wait(settleMs);
        if ((kind == 0 || kind == 1) && !WaitForWriter(kind)) return 2;
        Progress(10);
        if (Run(seq::Op::EraseFirmware)) return 3;
        Progress(40);
        uint32_t end = 0;
        // The base shifts addresses to buffer positions: 1200H lands at byte 0 and F9FFH at byte
        // E7FFH.
        if (!ReadHexFile(file, written.data(), written.size(), &end, kFirmwareBase, kFirmwareBase + kFirmwareBytes - 1))
            return 4;
        b.generalBuffer = {written.data(), int32_t(written.size())};
        if (Run(seq::Op::WriteFirmware)) return 5;
        Progress(85);
        // Starting from zeros keeps a read that delivers nothing from matching an image with any
        // non-zero byte.
        readBack.assign(kFirmwareBytes, 0);
        b.generalBuffer = {readBack.data(), int32_t(readBack.size())};
        if (Run(seq::Op::ReadFirmware)) return 6;
        if (readBack != written) return 7;
        Progress(90);
        if (Run(seq::Op::WriteSignature)) return 8;
        Progress(91);
        if (!WaitForWriter(kind)) return 9;
        return 0;
    }();
    Run(seq::Op::Disconnect);
    Progress(100);
    // The block must let go of both vectors before they are destroyed at the end of this method.
    b.generalBuffer = kept;
    if (step) {
        const std::string text =
            main_.app().ShowMessageById(151, "Error", true, plat::StrPrintf(" (SID-%02d)", step));
        Status(text);
    } else {
        Status(main_.app().ShowMessageById(150, "Information", true));
    }
    return step;
}

}  // namespace burnstation
