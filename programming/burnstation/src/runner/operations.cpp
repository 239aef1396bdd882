// The main window's writer work: the chip operations (erase, blank check, program, verify, lock,
// read), the download of the current image and the upload of what the writer holds. Each runs on
// a thread of its own in the window (the busy flag lets one run at a time) and at once in the
// console modes; the status timer's poll never runs beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "burnstation/download.h"
#include "burnstation/fileinfo.h"
#include "burnstation/mainwnd.h"
#include "burnstation/ptimer.h"
#include "burnstation/ptimerpanel.h"
#include "burnstation/records.h"
#include "burnstation/sipinfo.h"
#include "ddfmaker/exports.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A block ends in the two's complement of the sum of the bytes before it.
bool SumIsGood(const uint8_t* p, size_t n) {
    if (n < 2) return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < n; ++i) sum += p[i];
    return uint16_t(sum + U16(p + n - 2)) == 0;
}

// The sequencer's result for a kind of data the writer does not hold.
constexpr int kNotHeld = 0x7777;

}  // namespace

void CWriterSession::Post(std::function<void()> fn) {
    if (post) post(std::move(fn));
    else fn();
}

void CWriterSession::PostAndWait(std::function<void()> fn) {
    if (!post) {
        fn();
        return;
    }
    std::promise<void> done;
    post([&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

void CWriterMainDlg::StatusText(const std::string& text, bool translate) {
    const std::string line = translate ? app.TranslateText(text) : text;
    Post([this, line] {
        messages.push_back(line);
        Changed();
    });
}

void CWriterMainDlg::StopStatusTimer() {
    pollsStopped_ = true;
    // A poll that runs is waited for, however long the writer takes to answer it: the operation
    // never talks to the writer beside it.
    // The poll's sequencer sends its texts to this thread's window and waits for them to be taken:
    // a remote command that runs on the window's thread takes them while it waits.
    while (pollRunning_) {
        plat::PumpMessages(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CWriterMainDlg::StartStatusTimer() { pollsStopped_ = false; }

void CWriterMainDlg::SetBusy(bool on) {
    Post([this, on] {
        UpdateOperationButtons(on);
        Changed();
    });
}

void CWriterMainDlg::ShowOperationTime(std::chrono::steady_clock::time_point start) {
    const int mode = block ? block->runMode : 0;
    if (mode == 2 || mode == 3) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string text = app.TranslateText("Operation Time:") + plat::StrPrintf("%4.1lfs", seconds);
    Post([this, text] {
        texts[kCtlOperationTime] = text;
        Changed();
    });
}

int CWriterMainDlg::StartWork(std::function<int()> worker) {
    const int mode = block ? block->runMode : 0;
    if (mode != 0) return worker();
    if (busy) return 1;
    busy = 1;
    if (workThread_.joinable()) workThread_.join();
    workThread_ = std::thread([worker = std::move(worker)] { worker(); });
    return 1;
}

void CWriterMainDlg::WaitForWork() {
    if (workThread_.joinable()) workThread_.join();
}

// ---- status texts ----

std::string CWriterSession::DecodeStatusText(const std::string& text) const {
    const size_t dollars = text.find("$$$");
    if (dollars != std::string::npos) {
        std::string main = text.substr(0, dollars);
        while (!main.empty() && (main.back() == '(' || main.back() == ' ')) main.pop_back();
        std::string suffix = "(ERR_?\?\?\?,SEL_?\?\?\?)";
        if (!app.currentFile.empty() && areaData_.size() >= 5) {
            const unsigned long code = std::strtoul(text.c_str() + dollars + 3, nullptr, 16);
            const size_t at = 1 + size_t(U16(areaData_.data() + 3));
            if (at + 2 <= areaData_.size()) {
                const std::string sel = plat::StrPrintf("SEL_%04X)", unsigned(U16(areaData_.data() + at)));
                suffix = code == 0xFFFF ? "(ERR_?\?\?\?," + sel : plat::StrPrintf("(ERR_%04X,", unsigned(code)) + sel;
            }
        }
        return app.TranslateText(main) + suffix;
    }
    const size_t first = text.find("@@@");
    const size_t second = first == std::string::npos ? first : text.find("@@@", first + 3);
    if (second == std::string::npos) return app.TranslateText(text);
    const drvtable::DriverBody* b = body();
    const std::string main = text.substr(0, first), area = text.substr(second + 3);
    const uint32_t address = uint32_t(std::strtoul(text.substr(first + 3, second - first - 3).c_str(), nullptr, 16));
    if (!b) return app.TranslateText(main);
    const WriterPlace place =
        AreaOfWriterAddress(*b, address, block ? block->writerModel : 0, area == "Voice", false);
    const std::string name = place.area == "Unknown" ? place.area : app.TranslateText(place.area);
    return app.TranslateText(main) +
           plat::StrPrintf(" (%s:%s->%XH)", name.c_str(), app.TranslateText("Address").c_str(), unsigned(place.offset));
}

// ---- identification ----

uint16_t CWriterMainDlg::IdMask() const {
    const drvtable::DriverBody* b = body();
    if (!b) return 0;
    if (b->bodyClass == 21) return 0xFFFF;
    if (b->kind == 1 && b->bodyClass != 29 && b->bodyClass != 27) return 0x3FF;
    if (b->flagBit3) return 0x7FF;
    const uint32_t width = std::min<uint32_t>(b->romWidth, 16);
    return uint16_t((1u << width) - 1);
}

uint16_t CWriterMainDlg::ExpectedId(const drvtable::ChipEntry& e) const {
    const drvtable::DriverBody* b = body();
    if (b && b->bodyClass == 21) return uint16_t((e.idWord2 & 0xFF) << 8 | (e.idWord1 & 0xFF));
    return e.idWord2;
}

int CWriterMainDlg::IdentifyIc(bool silent, uint16_t* readId) {
    const drvtable::DriverBody* b = body();
    if (!b || !block) return 0;
    auto field = [this](const std::string& t) {
        Post([this, t] {
            texts[kCtlVerifyCodeHidden] = t;
            Changed();
        });
    };
    if (plat::IEquals(b->name, "VQ58")) {
        field("N/A");
        return 1;
    }
    const int r = link.Run(seq::Op::CheckDevice);
    const uint16_t mask = IdMask();
    const uint16_t raw = block->deviceType;
    const uint16_t id = uint16_t(raw & mask);
    if (readId) *readId = id;
    if (r) {
        field("N/A");
        return 0;
    }
    const uint32_t flags = b->flagBits45;
    if ((flags & 1) && id == 0) return 1;
    const bool otp = b->kind == 1;
    const bool idClass = b->bodyClass == 21 || b->bodyClass == 29 || b->bodyClass == 27;
    // An OTP chip answers its presence in bit 10, which its mask leaves out.
    const uint16_t value = otp && !idClass ? uint16_t(raw & 0x400) : id;
    if (value) {
        std::string found;
        const drvtable::ChipEntry* current = app.driverTable().FindEntry(b->name);
        for (const auto& [name, entry] : app.driverTable().entries()) {
            if ((ExpectedId(entry) & mask) != (id & mask)) continue;
            if (found.empty()) found = entry.name;
            if (current && ExpectedId(entry) == ExpectedId(*current)) {
                found = entry.name;
                break;
            }
        }
        if (!found.empty()) {
            field(found);
            return 1;
        }
    }
    field("N/A");
    if (!otp) return 1;
    if (value) {
        if (!silent) StatusText(LoadString(32), true);
        return silent ? 1 : 0;
    }
    if (b->word27Set || idClass) return 1;
    StatusText(LoadString(33), true);
    return 0;
}

bool CWriterMainDlg::CheckBeforeOperation() {
    if (app.mainDialog != this) return true;
    uint16_t readId = 0;
    if (!IdentifyIc(true, &readId)) return false;
    if (!choices.checkId || !checkIdSetting) return true;
    const drvtable::DriverBody* b = body();
    if ((b->flagBits45 & 1) && readId == 0) return true;
    const uint16_t mask = IdMask();
    const bool idClass = b->bodyClass == 21 || b->bodyClass == 29 || b->bodyClass == 27;
    const drvtable::ChipEntry* listed =
        icSelected >= 0 && size_t(icSelected) < icList.size() ? app.driverTable().FindEntry(icList[size_t(icSelected)])
                                                               : nullptr;
    const drvtable::ChipEntry* shown = app.driverTable().FindEntry(texts[kCtlVerifyCodeHidden]);
    const uint16_t want = listed ? uint16_t(ExpectedId(*listed) & mask) : 0xFFFF;
    const uint16_t got = shown ? uint16_t(ExpectedId(*shown) & mask) : idClass ? 0 : 0x3FF;
    if (want == got) return true;
    if (got == 0x3FF && (b->kind == 1 || (readId == 0 && (mask == 0x3FF || (b->flagBits45 & 2))))) {
        StatusText(LoadString(32), true);
        return false;
    }
    if (got == 0x3FF && readId == 0) return true;
    StatusText(app.TranslateText(LoadString(40)) + plat::StrPrintf("%Xh)", unsigned(readId)), false);
    return false;
}

int CWriterMainDlg::StartCheck() {
    if (busy) return 1;
    busy = 1;
    if (workThread_.joinable()) workThread_.join();
    workThread_ = std::thread([this] {
        SetBusy(true);
        StopStatusTimer();
        IdentifyIc(false, nullptr);
        StartStatusTimer();
        SetBusy(false);
        busy = 0;
    });
    return 1;
}

bool CWriterMainDlg::OnResetCounters() {
    if (plat::MessageBox(app.TranslateText(LoadString(41)), app.TranslateText("Warning"),
                         plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
        return false;
    app.UpdateCounters(2, false);
    return true;
}

FirmwareFile NewestFirmwareFile(const std::vector<std::string>& names, const std::string& prefix) {
    FirmwareFile best;
    const bool pro = prefix == "InkpressPro_";
    for (const std::string& name : names) {
        if (name.size() <= prefix.size() || !plat::IStartsWith(name, prefix)) continue;
        const std::string digits = name.substr(prefix.size(), name.find('.', prefix.size()) - prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
        const uint32_t v = uint32_t(std::stoul(digits, nullptr, 16));
        const uint32_t b = best.version;
        bool take;
        if (!pro) take = b < v;
        else if ((b & 0xFFF) < (v & 0xFFF) && (v & 0xF000) < 0xA000) take = true;
        else if ((b & 0xFFF) != (v & 0xFFF)) take = false;
        else take = (v <= 0xFFF && b > 0xFFF) || (v > 0xFFF && b > 0xFFF && b < v);
        if (take) best = {name, v};
    }
    return best;
}

uint16_t LcdFlashVersion(const std::string& bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 7 || !SumIsGood(p, bytes.size())) return 0;
    return U16(p + 5);
}

// ---- chip operations ----

int CWriterMainDlg::StartOperation(int operation) {
    return StartWork([this, operation] { return RunOperation(operation); });
}

int CWriterMainDlg::RunOperation(int operation) {
    const drvtable::DriverBody* b = body();
    if (!b || !block || !CheckBeforeOperation()) {
        busy = 0;
        return 0;
    }
    SetBusy(true);
    StopStatusTimer();
    const auto start = std::chrono::steady_clock::now();
    const int model = block->writerModel;
    int r = 0;
    switch (operation) {
    case kOpErase: r = link.Run(seq::Op::Erase); break;
    case kOpBlankCheck: r = link.Run(seq::Op::BlankCheck); break;
    case kOpVerify: r = link.Run(seq::Op::Verify); break;
    case kOpLock: r = link.Run(seq::Op::Lock); break;
    case kOpProgram: {
        if (model == 1) StatusText(LoadString(202), true);
        if (app.mainDialog == this) {
            if (!trimData_.empty()) {
                if (model == 5) {
                    Post([this] { app.ShowMessageById(32872, "Error", true); });
                    ShowOperationTime(start);
                    StartStatusTimer();
                    SetBusy(false);
                    busy = 0;
                    return 0;
                }
                r = link.Run(seq::Op::TemperatureCalibration);
            }
            if (!r && choices.autoErase) r = link.Run(seq::Op::Erase);
            if (!r && icWasRead && !rcData_.empty()) r = link.Run(seq::Op::RcCalibration);
            std::string ldo;
            if (!r && (model == 5 || (block->firmwareVersion & 0xFFF) > 269) && b->ldoTrim &&
                app.driverTable().ReadTrimLdo(&ldo))
                r = link.Run(seq::Op::LdoCalibration);
        }
        if (!r) r = link.Run(seq::Op::Program);
        if (!r && b->flagBit6) {
            r = link.Run(seq::Op::Lock);
            StatusText("This IC can not execute Lock separately, and the burning action will be locked automatically.",
                       true);
        }
        const bool ok = r == 0;
        Post([this, ok] { app.UpdateCounters(1, ok); });
        break;
    }
    case kOpRead: {
        const bool autoUpload = choices.autoUpload;
        r = link.Run(seq::Op::Read);
        ShowOperationTime(start);
        StartStatusTimer();
        SetBusy(false);
        if (r == 50) {
            busy = 0;
            return 0;
        }
        processState = 3;
        const bool supports = block->writerState != 1 && model != 0 &&
                              !(model == 1 && block->firmwareVersion <= 13) &&
                              !(model == 3 && block->firmwareVersion <= 261);
        writeIcProtection = supports ? 0 : 2;
        icWasRead = 1;
        if (r == 0 && autoUpload && block->runMode == 0) {
            readStart_ = start;
            uploadAfterRead_ = true;
            return UploadWorker();
        }
        busy = 0;
        Post([this] { RefreshPanel(); });
        return r == 0;
    }
    default: r = 0xFFFF; break;
    }
    ShowOperationTime(start);
    StartStatusTimer();
    SetBusy(false);
    busy = 0;
    return r == 0;
}

// ---- download ----

int CWriterMainDlg::DownloadWorker() {
    const drvtable::DriverBody* b = body();
    auto stop = [this](int id, const char* caption) {
        if (id) Post([this, id, caption] { app.ShowMessageById(id, caption, true); });
        busy = 0;
        return 0;
    };
    if (!b || !block) return stop(0, "");
    const int model = block->writerModel;
    const int32_t firmware = block->firmwareVersion;
    const int32_t low12 = firmware & 0xFFF;
    const std::string upper = plat::ToUpperAscii(app.currentFile);
    // The RC-trim preset of a chip whose time table is older than 880: its trim option bit set.
    if (b->timeTableVersion < 880 && b->trimQ) {
        PostAndWait([&] {
            rcTrimState = 1;
            if (!TrimItemsForOptionState(b->trimText, true).empty()) secondTrim = 0;
            uint8_t* o = image.area(Area::Option);
            if (o && 2u * b->trimP + 1 < image.areaSize(Area::Option)) {
                o[2 * b->trimP] |= uint8_t(b->trimQ);
                o[2 * b->trimP + 1] |= uint8_t(b->trimQ >> 8);
            }
            if (block->runMode == 0) RefreshChecksums();
        });
    }
    const bool voiceFile = upper.find(".VOC") != std::string::npos || upper.find(".DAT") != std::string::npos;
    if (voiceFile)
        if (auto modify = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(link.ddfEntries["ModifyINIValue"])) {
            modify(17, int(image.areaSize(Area::Voice)), 0);
            modify(19, int(image.areaSize(Area::Voice)) + 2, 0);
        }
    // Ignored option bits of a file the suite did not write (or of a chip's read) may drift the
    // chip's trims when write IC protection hands them over as they are.
    if (writeIcProtection == 1 && (!fileComments.class11 || processState == 3)) {
        const auto* words = reinterpret_cast<const uint16_t*>(image.area(Area::Option));
        if (!app.driverTable().CheckIgnoredBits(words, words ? image.areaSize(Area::Option) / 2 : 0))
            PostAndWait([this] { app.ShowMessageById(221, "Warning", true); });
    }
    const bool allow3V = Allow3V();
    if (request3V && !allow3V) {
        std::fputs("The package doesn't support 3V!\n", stdout);
        std::fflush(stdout);
        return stop(0, "");
    }
    if ((model == 3 || model == 5) && !packageSelectionClosed && promptBeforeDownload && !suppressPrompt && downloadSettingsDialog &&
        connectMethodDialog) {
        if (!RunConnectMethodDialog(allow3V)) {
            suppressPrompt = 0;
            return stop(0, "");
        }
    } else if (block->runMode == 3) {
        const_cast<drvtable::DriverBody*>(b)->selectedPackage = 0;
    }
    suppressPrompt = 0;
    // A system-in-package chip goes only with its slave's package in the slave's image.
    if (sipFlag) {
        bool defined = false;
        PostAndWait([&] { defined = sip.LoadSlavePackage(packageName); });
        if (!defined) return stop(0, "");
    }
    if (model == 1) StatusText(LoadString(202), true);
    if (!CheckWriterSupportsIc()) return stop(0, "");
    if (!CheckRomFitsWriter()) return stop(160, "Warning");
    PostAndWait([this] { WriteDownloadIdentificationCode(); });
    ApplyIcProtection();
    // A chip whose builder flags ask for a newer writer (bit 1 of BodyPropertyFlag).
    int property = 0;
    if (FindParamValue("BodyPropertyFlag", &property) && (property & 2)) {
        if (model == 0 || model == 1) return stop(101, "Error");
        if ((model == 3 && low12 <= 0x107) || (model == 5 && (firmware < 1 || firmware > 0xEFFF)))
            return stop(161, "Error");
    }
    // The builder told the run's settings; the device image made again with them.
    const int speed = SpeedStepValue();
    int prepared = 0, hasrc = 255;
    PostAndWait([&] {
        WritePropertyFlags();
        FindParamValue("HASRC", &hasrc);
        if (!WriteBootLoaderSettings()) return;
        ShiftClockWidth(speed);
        if (securityMode) WriteSecurityModeSettings();
        WriteClockDivider();
        ApplyVoltageCode(lowVoltage);
        prepared = PrepareDeviceImage(0) ? 1 : -1;
    });
    if (prepared == 0) return stop(0, "");
    if (prepared < 0) return stop(106, "Error");
    if (model == 5 && !trimData_.empty()) return stop(32872, "Error");
    BuildLdoRecord();
    if (model == 0 && deviceImage_.size() > 85 && (deviceImage_[85] & 0x40)) return stop(101, "Error");
    PostAndWait([&] {
        WriteFunctionMap();
        ShiftClockWidth(-speed);
        if (hasrc != 255) WriteParam(plat::StrPrintf("HASRC=%d", hasrc), 0);
        int funcMap = 0;
        if (!checkIdSetting && (b->flagBits45 & 3) && FindParamValue("FuncMap", &funcMap))
            WriteParam(plat::StrPrintf("FuncMap=%d", funcMap | 4), 1);
    });
    int built = 0;
    PostAndWait([&] { built = BuildDownloadImage(); });
    if (built != 0) return stop(18, "Error");
    SetBusy(true);
    StopStatusTimer();
    PrepareDriverFile(true);
    PrepareLockMap();
    PrepareAutoCommand();
    const auto start = std::chrono::steady_clock::now();
    // The serial-data block the writer keeps beside the image is taken out for the transfer.
    const programming::DataArea serial = block->generalBuffer;
    block->generalBuffer = {};
    bool go = true;
    const bool securityWriter =
        (model == 3 && low12 >= 0x108 && uint32_t(firmware) == firmwareFiles["InkpressPro_"].version) || model == 5;
    if (securityWriter && (encodedPackageFlags & 4)) go = SendSecurityBlock(1) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int r = 0xFFFF;
    if (go) {
        r = 0;
        if (model == 3) {
            block->generalBuffer = serial;
            r = link.Run(seq::Download(seq::Data::AreaData, block->stepTexts));
            block->generalBuffer = {};
        }
        if (r == 0) {
            // Security Mode: the program travels transformed in the voice buffer's place.
            if (securityMode && b->romWords) {
                TransformProgramForWriter(*b);
            }
            if (writeProtectStep_ && !sipFlag) r = link.Run(seq::Download(seq::Data::CloneRom));
            // The writer-model flag tells the sequencer whether the voice travels inside the image.
            if (r == 0) r = link.Run(seq::Download(seq::Data::DriverAndFile, model == 0 ? 1 : 0));
            if (securityMode) image.ToStateBlock(*block);
        }
    }
    block->generalBuffer = serial;
    // The slave follows whatever the master's transfer gave; a slave that did not reach the writer
    // leaves the download undone, or the writer would program the package with a stale slave.
    if (sipFlag && !SendSlaveImage(allow3V ? 1 : 0, writeProtectStep_ ? 1 : 0) && r == 0) r = 0xFFFF;
    // The writer now holds the chip's driver and process: what the smart-programming settings and
    // the checksum scopes wait for (no separate process download runs at the IC's load yet).
    if (r == 0) processState = processDownloaded = app.setupDone = 1;
    ReportDownloadVoltages();
    ShowOperationTime(start);
    if (lowVoltage) {
        WriteParam(plat::StrPrintf("ProgramVDD=%04d", programVdd), 1);
        WriteParam(plat::StrPrintf("VerifyVDD=%04d", verifyVdd), 1);
    }
    SetBusy(false);
    Post([this] { RefreshPanel(); });
    busy = 0;
    StartStatusTimer();
    return r == 0;
}

void CWriterMainDlg::TransformProgramForWriter(const drvtable::DriverBody& b) {
    transformed_ = TransformProgram(image.area(Area::Program), image.areaSize(Area::Program), b,
                                    fileComments.BootLoaderMode() == 2 ? fileComments.bootLoader : std::vector<uint8_t>{});
    block->voiceBuffer = transformed_.data();
    block->voiceSize = int32_t(transformed_.size());
}

int CWriterMainDlg::SendProcessBuffer(const programming::DataArea& buffer, bool slave) {
    if (block->writerModel != 3) return 1;
    block->generalBuffer = buffer;
    const int r = link.Run(seq::Download(slave ? seq::Data::SlaveAreaData : seq::Data::AreaData, block->stepTexts));
    block->generalBuffer = {};
    return r == 0 ? 1 : 0;
}

bool CWriterMainDlg::SendSlaveImage(int deviceFlag, int flag) {
    CSipInfo& slave = sip;
    if (!SendProcessBuffer({slave.areaData.data(), int32_t(slave.areaData.size())}, true)) return false;
    auto area = [](std::vector<uint8_t>& v) { return programming::DataArea{v.data(), int32_t(v.size())}; };
    const programming::DataArea device = block->deviceDescription, rc = block->rcCalibration,
                                program = block->programData, autoCommand = block->autoCommand;
    block->deviceDescription = area(slave.deviceImage);
    block->rcCalibration = area(slave.rcData);
    block->programData = area(slave.downloadImage);
    int r = link.Run(seq::Download(seq::Data::SlaveDeviceDescription, deviceFlag));
    if (r == 0) r = link.Run(seq::Download(seq::Data::SlaveRcCalibration, flag));
    if (r == 0) r = link.Run(seq::Download(seq::Data::SlaveFile, flag));
    if (r == 0) {
        block->autoCommand = area(slave.autoCommand);
        r = link.Run(seq::Download(seq::Data::SlaveAutoCommand, flag));
    }
    block->deviceDescription = device;
    block->rcCalibration = rc;
    block->programData = program;
    block->autoCommand = autoCommand;
    return r == 0;
}

int CWriterMainDlg::DownloadProcessSettings() {
    const drvtable::DriverBody* b = body();
    if (!b || !block) {
        busy = 0;
        return 0;
    }
    SetBusy(true);
    const int model = block->writerModel;
    const int32_t firmware = block->firmwareVersion;
    const auto start = std::chrono::steady_clock::now();
    PrepareAutoCommand(true);
    StopStatusTimer();
    // The area data the device image's preparation left in the general buffer goes its own way.
    const programming::DataArea area = block->generalBuffer;
    block->generalBuffer = {};
    bool go = true;
    if ((model == 3 && (firmware & 0xFFF) > 0x107 && uint32_t(firmware) == firmwareFiles["InkpressPro_"].version) ||
        model == 5)
        go = SendSecurityBlock(0) != 0;
    int r = 0xFFFF;
    if (go && SendProcessBuffer(area, false)) {
        if (securityMode && b->romWords) {
            TransformProgramForWriter(*b);
        }
        r = link.Run(seq::Download(seq::Data::DriverAndFile, model == 0 ? 1 : 0));
        if (securityMode) image.ToStateBlock(*block);
    }
    block->generalBuffer = area;
    // The slave's settings go too; the download that follows sends them again and tells a failure.
    if (sipFlag) SendSlaveImage(model == 0 ? 1 : 0, model == 0 ? 1 : 0);
    SetBusy(false);
    if (r != 0) {
        PostAndWait([this] { ResetView(); });
        busy = 0;
        StartStatusTimer();
        return 0;
    }
    ReportDownloadVoltages();
    ShowOperationTime(start);
    if (lowVoltage) {
        WriteParam(plat::StrPrintf("ProgramVDD=%04d", programVdd), 1);
        WriteParam(plat::StrPrintf("VerifyVDD=%04d", verifyVdd), 1);
    }
    processDownloaded = 1;
    newIc = 1;
    if (continueDownload) {
        processState = 1;
        Post([this] { RefreshPanel(); });
    }
    busy = 0;
    StartStatusTimer();
    return 1;
}

bool CWriterMainDlg::PreparePTimerDownload() {
    const drvtable::DriverBody* b = body();
    if (!b || !block || !PrepareDeviceImage(0) || BuildDownloadImage() != 0) return false;
    // An option image has no file whose head names the chip: the file information carries its two
    // identities, by which an upload finds it again.
    if (!image.headEntries()) {
        const uint16_t a = uint16_t(b->idWord1), second = uint16_t(b->idWord2);
        const uint8_t entries[16] = {kEntryIdentityA, 0, 0, 0, 0xFF, 0x3F, uint8_t(a), uint8_t(a >> 8),
                                     kEntryIdentityB, 0, 0, 0, 0xFF, 0x3F, uint8_t(second), uint8_t(second >> 8)};
        image.SetHeadEntries(entries, sizeof entries);
    }
    PrepareDriverFile(true);
    return true;
}

int CWriterMainDlg::StartDownload() {
    if (!EnsureWriterFirmware(false)) return 0;
    return StartWork([this] { return DownloadWorker(); });
}

// ---- upload ----

int CWriterMainDlg::StartUpload() {
    return StartWork([this] { return UploadWorker(); });
}

std::string CWriterMainDlg::UploadRefusedText() const {
    // A writer that failed the first read with a cause other than its refusal to upload (42) is
    // named, not taken for a closed upload.
    const int cause = link.lastFailure ? link.lastFailure() : 0;
    char why[256] = {};
    if (cause != 0 && cause != 42 && link.errorText && link.errorText(cause, why, int(sizeof why)) > 0)
        return std::string("Upload failed: ") + why + " !";
    return "Upload failed, maybe the upload function is closed!";
}

int CWriterMainDlg::UploadHeader() {
    header_.assign(106, 0);
    block->deviceDescription = {header_.data(), int32_t(header_.size())};
    block->showStatus = 0;
    int r = link.Run(seq::Upload(seq::Data::DeviceDescription));
    block->showStatus = 1;
    if (r) {
        // Data the writer does not hold has its own text; the console prints the cause itself.
        if (r != kNotHeld && block->runMode != 2) StatusText(UploadRefusedText(), false);
        return r;
    }
    // The length the writer gives is read at only when it holds the fields taken from the header.
    const uint16_t length = U16(header_.data());
    const bool whole = length >= 106 && length <= 4096;
    if (whole) {
        header_.assign(length, 0);
        block->deviceDescription = {header_.data(), int32_t(length)};
        if ((r = link.Run(seq::Upload(seq::Data::DeviceDescription)))) return r;
    }
    const std::string driverType =
        whole ? std::string(reinterpret_cast<const char*>(header_.data() + 2), 12).c_str() : std::string();
    info_.assign(kFileInfoSize, 0);
    block->fileInformation = {info_.data(), int32_t(info_.size())};
    if ((r = link.Run(seq::Upload(seq::Data::FileInformation)))) return r;
    // The chip: the header's identity byte with the file information's second identity word, or,
    // for a header that names none, the first identity the file information's head entries keep.
    const uint16_t second = U16(info_.data() + 16);
    const drvtable::ChipEntry* e = nullptr;
    for (const auto& [name, entry] : app.driverTable().entries())
        if (whole && (entry.idWord1 & 0xFF) == header_[15] && entry.idWord2 == second) e = &entry;
    if (!e) {
        const uint32_t kept = std::min<uint32_t>(info_[30], 40);
        for (uint32_t i = 0; i + 8 <= kept && !e; i += 8)
            if (info_[32 + i] == kEntryIdentityA) e = app.driverTable().FindEntryById(U16(info_.data() + 32 + i + 6), second);
    }
    const std::vector<uint8_t> header = header_, info = info_;
    int loaded = 0;
    if (e) PostAndWait([&] { loaded = LoadIcNow(e->name, false); });
    if (!loaded) {
        StatusText(app.TranslateText(LoadString(118)) + driverType + ")", false);
        return 0xFFFF;
    }
    header_ = header;
    info_ = info;
    if (whole) {
        const uint8_t bootSize = header_[length - 10];
        uploadBootBytes_ = bootSize == 4 ? 1024 : bootSize == 8 ? 2048 : 0;
    }
    vq58 = plat::IEquals(e->name, "VQ58") ? 1 : 0;
    if (block->writerModel != 0 || block->firmwareVersion > 2566) {
        idBlock_.assign(52, 0);
        block->rcCalibration = {idBlock_.data(), 52};
        r = link.Run(seq::Upload(seq::Data::RcCalibration));
        block->rcCalibration = {};
        if (r) return r;
        if (U16(idBlock_.data()) && !SumIsGood(idBlock_.data(), 52)) {
            StatusText(LoadString(111), true);
            return 0xFFFF;
        }
    }
    return 0;
}

int CWriterMainDlg::UploadFileInfo() {
    const UploadedFileInfo u = ReadUploadedFileInfo(info_.data(), info_.size());
    if (!u.good) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    uploadName_ = u.name;
    const drvtable::DriverBody* b = body();
    if (u.shortForm) {
        image.dataRecordSeen = b && b->eepromSize ? 1 : 0;
    } else {
        image.fileWord = u.fileWord;
        image.dataRecordSeen = u.dataRecord;
        image.SetHeadEntries(u.headEntries.empty() ? nullptr : u.headEntries.data(), uint32_t(u.headEntries.size()));
        icSetup = u.icSetup;
        speedIndex = u.speedIndex;
    }
    if (!UploadAreas()) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    return 0;
}

bool CWriterMainDlg::UploadAreas() {
    const drvtable::DriverBody* b = body();
    if (!b) return false;
    const int model = block->writerModel;
    const bool voiceFile = plat::IEquals(b->name, "Voice");
    const DownloadLayout l = ComputeAreaLayout(*b, securityMode, model == 0);
    uploadImage_.assign(voiceFile ? 2 : l.length, 0xFF);
    block->programData = {uploadImage_.data(), int32_t(uploadImage_.size())};
    const uint32_t voiceBytes = b->extraSize;
    uploadVoice_.clear();
    if (model != 0 && voiceBytes) {
        uploadVoice_.assign(voiceBytes, 0xFF);
        block->voiceBuffer = uploadVoice_.data();
        block->voiceSize = int32_t(voiceBytes);
    }
    if (link.Run(seq::Upload(seq::Data::ProgramAndFlash, model == 0 ? 1 : 0))) return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < uploadImage_.size(); ++i) sum += uploadImage_[i];
    for (uint8_t v : uploadVoice_) sum += v;
    if (!voiceFile && uint16_t(sum + U16(uploadImage_.data() + uploadImage_.size() - 2)) != 0) return false;
    // The parts go back into the image's areas, on the window's thread: its hex view shows them.
    PostAndWait([&] {
        auto take = [&](Area area, int64_t at, uint32_t n) {
            image.SetArea(area, n, area == Area::Voice ? 0xFF : 0);
            if (at >= 0 && n) std::memcpy(image.area(area), uploadImage_.data() + at, n);
        };
        take(Area::Program, l.program, 2u * b->romWords);
        take(Area::Data, l.data, b->eepromSize);
        if (l.option >= 0) take(Area::Option, l.option, l.optionLength);
        if (voiceBytes) {
            image.SetArea(Area::Voice, voiceBytes, 0xFF);
            if (model == 0 && l.voice >= 0)
                std::memcpy(image.area(Area::Voice), uploadImage_.data() + l.voice, l.voiceInImage);
            else if (!uploadVoice_.empty())
                std::memcpy(image.area(Area::Voice), uploadVoice_.data(), voiceBytes);
        }
        image.ToStateBlock(*block);
        // The hex view shows the new areas, never the ones just freed.
        RebuildAreaTabs();
    });
    return true;
}

int CWriterMainDlg::UploadSerialBlock() {
    if (block->writerModel != 3) return 0;
    const drvtable::DriverBody* b = body();
    const programming::DataArea kept = block->generalBuffer;
    auto read = [&](size_t n) {
        serialBlock_.assign(n, 0);
        block->generalBuffer = {serialBlock_.data(), int32_t(n)};
        const int r = link.Run(seq::Upload(seq::Data::AreaData));
        block->generalBuffer = kept;
        return r;
    };
    int r = read(16);
    if (r) return r;
    // The length and the package's place the writer gives are checked before they are read at.
    const uint16_t length = U16(serialBlock_.data());
    const uint16_t at = U16(serialBlock_.data() + 3);
    if (length < 16 + 2 || uint32_t(at) + 256 > length) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    if ((r = read(length))) return r;
    const std::optional<std::string> package = UploadedSerialPackage(serialBlock_.data(), serialBlock_.size());
    if (!package) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    const std::string& name = *package;
    const bool ldo = b && b->ldoTrim;
    const std::vector<uint32_t>* list = b ? (ldo ? &b->ldoPackages : &b->packages) : nullptr;
    for (size_t i = 0; list && i < list->size(); ++i)
        if (!name.empty() && plat::IEquals(app.driverTable().GetPinConfigName((*list)[i], ldo), plat::Trim(name))) {
            auto* current = const_cast<drvtable::DriverBody*>(b);
            (ldo ? current->selectedLdoPackage : current->selectedPackage) = uint32_t(i);
            return 0;
        }
    StatusText(LoadString(164), true);
    return 0xFFFF;
}

int CWriterMainDlg::UploadLengthBlock(int kind, size_t probe, size_t lengthAt, size_t smallest, size_t largest,
                                      programming::DataArea& slot, std::vector<uint8_t>& bytes) {
    bytes.assign(probe, 0);
    slot = {bytes.data(), int32_t(probe)};
    int r = link.Run(seq::Upload(seq::Data(kind)));
    if (r) {
        slot = {};
        return r;
    }
    // A length the writer reports is checked before it is read at.
    const int64_t length = UploadedBlockLength(bytes.data(), bytes.size(), lengthAt, smallest, largest);
    if (length <= 0) {
        slot = {};
        bytes.clear();
        if (length == 0) return 0;
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    bytes.assign(size_t(length), 0);
    slot = {bytes.data(), int32_t(length)};
    r = link.Run(seq::Upload(seq::Data(kind)));
    if (!r && !SumIsGood(bytes.data(), size_t(length))) {
        StatusText(LoadString(111), true);
        r = 0xFFFF;
    }
    return r;
}

int CWriterMainDlg::UploadWorker() {
    const int model = block ? block->writerModel : 0;
    StopStatusTimer();
    SetBusy(true);
    if (model == 1) StatusText(LoadString(202), true);
    const auto start = uploadAfterRead_ ? readStart_ : std::chrono::steady_clock::now();
    uploadAfterRead_ = false;
    PostAndWait([this] { ResetIcState(); });
    processState = 0;
    vq58 = 0;
    int r = block ? UploadHeader() : 0xFFFF;
    if (!r) r = UploadFileInfo();
    if (!r) r = UploadSerialBlock();
    if (!r) r = UploadLengthBlock(5, 2, 0, 97, 4096, block->autoCommand, autoCommand_);
    if (!r) r = UploadLengthBlock(6, 16, 8, 0, 16384, block->userData, userData_);
    if (!r) r = link.Run(seq::Upload(seq::Data::Complete));
    ShowOperationTime(start);
    StartStatusTimer();
    SetBusy(false);
    if (r == 0) {
        const std::string name = uploadName_;
        busy = 0;
        // The console has no window to hand the save to: its result is the upload's.
        if (block->runMode == 2) return FinishUpload(name) ? 1 : 0;
        Post([this, name] { FinishUpload(name); });
        return 1;
    }
    if (r == kNotHeld) {
        if (block->runMode == 2) Post([this] { app.ShowMessageById(19, "Error", true); });
        else StatusText(LoadString(19), true);
    }
    Post([this] {
        app.currentFile.clear();
        if (app.mainDialog == this) ResetView();
    });
    busy = 0;
    return 0;
}

bool CWriterMainDlg::FinishUpload(const std::string& name) {
    const int mode = block ? block->runMode : 0;
    if (const drvtable::DriverBody* b = body(); b && b->kind == 7 && mode != 2) return FinishPTimerUpload(name);
    processState = 3;
    if (mode == 2) {
        // The name given keeps its folder and stem and takes the uploaded file's extension.
        app.currentFile = name;
        if (uploadSavePath.empty()) return SaveFile(app.currentFile, false);
        const size_t dot = name.rfind('.');
        std::string path = uploadSavePath;
        const size_t slash = path.find_last_of('/');
        const size_t own = path.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        const bool hasOwn = own != std::string::npos && (slash == std::string::npos || own > slash);
        if (!hasOwn || !plat::IEquals(path.substr(own), extension)) {
            if (hasOwn) path.erase(own);
            path += extension;
        }
        app.currentFile = path;
        return SaveFile(app.currentFile, false);
    }
    const bool yes = mode == 1 || plat::MessageBox(app.TranslateText(LoadString(39)), app.TranslateText("Confirm"),
                                                   plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    std::string saved;
    if (yes) {
        // A remote command names the file itself (the current one when it gives none).
        const std::string path = mode == 1 ? (uploadSavePath.empty() ? app.currentFile : uploadSavePath)
                                 : askSavePath ? askSavePath(name)
                                               : uploadSavePath;
        if (!path.empty() && SaveFile(path, false)) saved = path;
    }
    app.currentFile = saved.empty() ? name + "*" : saved;
    RefreshPanel();
    RefreshChecksums();
    return !saved.empty();
}

// A P-Timer read back is its option image: saved, it is an option file, and its panel takes it.
bool CWriterMainDlg::FinishPTimerUpload(const std::string& name) {
    const int mode = block ? block->runMode : 0;
    // The writer's option part is padded beyond the chip's option words: the file keeps those.
    std::vector<uint8_t> data(PTimerOptionBytes(body()), 0);
    if (const uint8_t* o = image.area(Area::Option))
        std::copy_n(o, std::min<size_t>(data.size(), image.areaSize(Area::Option)), data.begin());
    // The writer's name for it with the option file's extension in place of its own.
    std::string stem = plat::FileNameOf(name);
    if (const size_t dot = stem.rfind('.'); !IsOpnFileName(stem) && dot != std::string::npos && dot > 0)
        stem.erase(dot);
    if (!IsOpnFileName(stem)) stem += ".opn";
    const std::string proposed = plat::JoinPath(app.programFolder(), stem);
    const bool yes = mode == 1 || plat::MessageBox(app.TranslateText(LoadString(39)), app.TranslateText("Confirm"),
                                                   plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    std::string saved;
    if (yes) {
        std::string path = mode == 1 ? (uploadSavePath.empty() ? app.currentFile : uploadSavePath)
                           : askSavePath ? askSavePath(proposed)
                                         : uploadSavePath;
        if (!path.empty() && !IsOpnFileName(path)) path += ".opn";
        if (!path.empty() && SaveOpnFile(path, app.swName(), data)) {
            saved = path;
            app.AddRecentFile(path);
        }
    }
    app.currentFile = saved.empty() ? proposed + "*" : saved;
    processState = 1;
    RefreshPanel();
    if (app.mainDialog == this && openSubPanel) openSubPanel(7);
    return !saved.empty();
}

}  // namespace burnstation
