// The runner's writer work: the chip operations (erase, blank check, program, verify, lock, read),
// the download of the current image and the upload of what the writer holds. Each runs on a thread
// of its own while the window is in use (the busy flag lets one run at a time) and at once in the
// console modes; the status timer's poll never runs beside it.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "burnstation/download.h"
#include "burnstation/expression.h"
#include "burnstation/fileinfo.h"
#include "burnstation/firmware.h"
#include "burnstation/runner.h"
#include "burnstation/ptimer.h"
#include "burnstation/ptimerpanel.h"
#include "burnstation/records.h"
#include "burnstation/runsettings.h"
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

void COperationRunner::StatusText(const std::string& text, bool translate) {
    const std::string line = translate ? s_.app.TranslateText(text) : text;
    s_.Post([this, line] {
        s_.messages.push_back(line);
        s_.Changed();
    });
}



void COperationRunner::PlusWriterWarning() {
    // The box belongs to the window's thread; the run goes on beside it.
    s_.Post([this] { s_.app.ShowMessageById(202, "Warning", true); });
}

void COperationRunner::SetBusy(bool on) {
    s_.Post([this, on] {
        host_.UpdateOperationButtons(on);
        s_.Changed();
    });
}

void COperationRunner::ShowOperationTime(std::chrono::steady_clock::time_point start) {
    const int mode = s_.block ? s_.block->runMode : 0;
    if (mode == 2 || mode == 3) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string text = s_.app.TranslateText("Operation Time:") + plat::StrPrintf("%4.1lfs", seconds);
    s_.Post([this, text, mode] {
        s_.texts[kCtlOperationTime] = text;
        s_.Changed();
        // The remote host hears the time too.
        if (mode == 1 && s_.app.block && s_.app.remoteSender)
            s_.app.ShowMessage(plat::StrPrintf(s_.SameConversions("Execution Time: %s").c_str(), text.c_str()), 0,
                               "Information", false);
    });
}

int COperationRunner::StartWork(std::function<int()> worker) {
    const int mode = s_.block ? s_.block->runMode : 0;
    if (mode != 0) return worker();
    if (s_.busy) return 1;
    s_.busy = 1;
    if (workThread_.joinable()) workThread_.join();
    workThread_ = std::thread([worker = std::move(worker)] { worker(); });
    return 1;
}

void COperationRunner::WaitForWork() {
    if (workThread_.joinable()) workThread_.join();
}

// ---- status texts ----

std::string CWriterSession::DecodeStatusText(const std::string& text) {
    const size_t dollars = text.find("$$$");
    if (dollars != std::string::npos) {
        std::string main = text.substr(0, dollars);
        while (!main.empty() && (main.back() == '(' || main.back() == ' ')) main.pop_back();
        std::string suffix = "(ERR_?\?\?\?,SEL_?\?\?\?)";
        // The image's device image is made again for its selection code. It is kept apart from
        // the buffers the state block lends the writer: a run may still be using them.
        DeviceBlocks made;
        if (fileLoaded && BuildCurrentDeviceBlocks(&made) && made.area.size() >= 5) {
            const unsigned long code = std::strtoul(text.c_str() + dollars + 3, nullptr, 16);
            const size_t at = 1 + size_t(U16(made.area.data() + 3));
            if (at + 2 <= made.area.size()) {
                const std::string sel = plat::StrPrintf("SEL_%04X)", unsigned(U16(made.area.data() + at)));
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
        AreaOfWriterAddress(*b, address, block ? block->writerModel : 0, area == "Voice", b->noDataArea != 0);
    const std::string name = place.area == "Unknown" ? place.area : app.TranslateText(place.area);
    return app.TranslateText(main) +
           plat::StrPrintf(" (%s:%s->%XH)", name.c_str(), app.TranslateText("Address").c_str(), unsigned(place.offset));
}

// ---- identification ----

uint16_t COperationRunner::IdMask() const {
    const drvtable::DriverBody* b = s_.body();
    if (!b) return 0;
    if (b->bodyClass == 21) return 0xFFFF;
    if (b->kind == 1 && b->bodyClass != 29 && b->bodyClass != 27) return 0x3FF;
    if (b->flagBit3) return 0x7FF;
    const uint32_t width = std::min<uint32_t>(b->romWidth, 16);
    return uint16_t((1u << width) - 1);
}

uint16_t COperationRunner::ExpectedId(const drvtable::ChipEntry& e) const {
    const drvtable::DriverBody* b = s_.body();
    if (b && b->bodyClass == 21) return uint16_t((e.idWord2 & 0xFF) << 8 | (e.idWord1 & 0xFF));
    return e.idWord2;
}

int COperationRunner::IdentifyIc(bool silent, uint16_t* readId) {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block) return 0;
    auto field = [this](const std::string& t) {
        identified_ = t;
        s_.Post([this, t] {
            s_.texts[kCtlVerifyCodeHidden] = t;
            s_.Changed();
        });
    };
    // The voice chip VQ115 has no identification to read: its own is taken.
    if (b->kind == 5 && plat::IEquals(b->name, "VQ115")) {
        if (readId) {
            const drvtable::ChipEntry* e = s_.app.driverTable().FindEntry(b->name);
            *readId = e ? ExpectedId(*e) : uint16_t(b->idWord2);
        }
        if (!silent) StatusText(LoadString(133), true);
        field("N/A");
        return 1;
    }
    if (plat::IEquals(b->name, "VQ58")) {
        field("N/A");
        return 1;
    }
    const int r = s_.link.Run(seq::Op::CheckDevice);
    const uint16_t mask = IdMask();
    const uint16_t raw = s_.block->deviceType;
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
        const drvtable::ChipEntry* current = s_.app.driverTable().FindEntry(b->name);
        for (const auto& [name, entry] : s_.app.driverTable().entries()) {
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

bool COperationRunner::CheckBeforeOperation() {
    if (!host_.IsMainDialog()) return true;
    uint16_t readId = 0;
    if (!IdentifyIc(true, &readId)) return false;
    if (!s_.choices.checkId || !s_.checkIdSetting) return true;
    const drvtable::DriverBody* b = s_.body();
    if ((b->flagBits45 & 1) && readId == 0) return true;
    const uint16_t mask = IdMask();
    const bool idClass = b->bodyClass == 21 || b->bodyClass == 29 || b->bodyClass == 27;
    const drvtable::ChipEntry* listed =
        s_.icSelected >= 0 && size_t(s_.icSelected) < s_.icList.size() ? s_.app.driverTable().FindEntry(s_.icList[size_t(s_.icSelected)])
                                                               : nullptr;
    const drvtable::ChipEntry* shown = s_.app.driverTable().FindEntry(identified_);
    const uint16_t want = listed ? uint16_t(ExpectedId(*listed) & mask) : 0xFFFF;
    const uint16_t got = shown ? uint16_t(ExpectedId(*shown) & mask) : idClass ? 0 : 0x3FF;
    if (want == got) return true;
    if (got == 0x3FF && (b->kind == 1 || (readId == 0 && (mask == 0x3FF || (b->flagBits45 & 2))))) {
        StatusText(LoadString(32), true);
        return false;
    }
    if (got == 0x3FF && readId == 0) return true;
    StatusText(s_.app.TranslateText(LoadString(40)) + plat::StrPrintf("%Xh)", unsigned(readId)), false);
    return false;
}

int COperationRunner::StartCheck() {
    if (s_.busy) return 1;
    s_.busy = 1;
    if (workThread_.joinable()) workThread_.join();
    workThread_ = std::thread([this] {
        SetBusy(true);
        host_.StopStatusTimer();
        IdentifyIc(false, nullptr);
        host_.StartStatusTimer();
        SetBusy(false);
        s_.busy = 0;
    });
    return 1;
}


FirmwareFile NewestFirmwareFile(const std::vector<std::string>& names, const std::string& prefix,
                                const std::string& extension) {
    FirmwareFile best;
    const bool pro = prefix == "InkpressPro_";
    for (const std::string& name : names) {
        if (name.size() <= prefix.size() || !plat::IStartsWith(name, prefix)) continue;
        if (!extension.empty() &&
            (name.size() < prefix.size() + extension.size() || !plat::IEquals(name.substr(name.size() - extension.size()), extension)))
            continue;
        // The hexadecimal digits the name begins with after the prefix: "0136_03.HEX" is 0136H.
        // A version too long for 32 bits counts as the highest.
        uint64_t read = 0;
        size_t digits = 0;
        for (size_t i = prefix.size(); i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])); ++i, ++digits) {
            const int c = std::tolower(static_cast<unsigned char>(name[i]));
            read = std::min<uint64_t>(read * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10), 0xFFFFFFFFu);
        }
        if (!digits) continue;
        const uint32_t v = uint32_t(read);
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

int COperationRunner::StartOperation(int operation) {
    return StartWork([this, operation] { return RunOperation(operation); });
}

int COperationRunner::RunOperation(int operation) {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block || !CheckBeforeOperation()) {
        s_.busy = 0;
        return 0;
    }
    SetBusy(true);
    host_.StopStatusTimer();
    const auto start = std::chrono::steady_clock::now();
    const int model = s_.block->writerModel;
    int r = 0;
    switch (operation) {
    case CWriterSession::kOpErase: r = s_.link.Run(seq::Op::Erase); break;
    case CWriterSession::kOpBlankCheck: r = s_.link.Run(seq::Op::BlankCheck); break;
    case CWriterSession::kOpVerify: r = s_.link.Run(seq::Op::Verify); break;
    case CWriterSession::kOpLock: r = s_.link.Run(seq::Op::Lock); break;
    case CWriterSession::kOpProgram: {
        if (model == 1) PlusWriterWarning();
        if (host_.IsMainDialog()) {
            if (!s_.trimData_.empty()) {
                if (model == 5) {
                    s_.Post([this] { s_.app.ShowMessageById(32872, "Error", true); });
                    ShowOperationTime(start);
                    host_.StartStatusTimer();
                    SetBusy(false);
                    s_.busy = 0;
                    return 0;
                }
                r = s_.link.Run(seq::Op::TemperatureCalibration);
            }
            if (!r && s_.choices.autoErase) {
                // An OTP chip's external flash is erased alone: the builder names its ROM index,
                // the voice size's upper half its extent.
                const auto romIndex = s_.link.Entry<ddfmaker::exports::GetROMIndexFn>("GetROMIndex");
                if (b->kind == 1 && b->noDataArea && romIndex)
                    r = s_.link.Run(seq::Part(seq::Op::Erase, uint8_t(romIndex(4)), 0, int(b->extraSize >> 16)));
                else
                    r = s_.link.Run(seq::Op::Erase);
            }
            if (!r && s_.icWasRead && !s_.rcData_.empty()) r = s_.link.Run(seq::Op::RcCalibration);
            std::string ldo;
            if (!r && (model == 5 || (s_.block->firmwareVersion & 0xFFF) > 269) && b->ldoTrim &&
                s_.app.driverTable().ReadTrimLdo(&ldo))
                r = s_.link.Run(seq::Op::LdoCalibration);
        }
        if (!r) r = s_.link.Run(seq::Op::Program);
        if (!r && b->flagBit6) {
            r = s_.link.Run(seq::Op::Lock);
            StatusText("This IC can not execute Lock separately, and the burning action will be locked automatically.",
                       true);
        }
        const bool ok = r == 0;
        s_.Post([this, ok] { s_.app.UpdateCounters(1, ok); });
        break;
    }
    case CWriterSession::kOpRead: {
        const bool autoUpload = s_.choices.autoUpload;
        r = s_.link.Run(seq::Op::Read);
        ShowOperationTime(start);
        host_.StartStatusTimer();
        SetBusy(false);
        if (r == 50) {
            s_.busy = 0;
            return 0;
        }
        s_.processState = 3;
        s_.writeIcProtection = WriterFeatureTest() ? 0 : 2;
        s_.icWasRead = 1;
        if (r == 0 && autoUpload && s_.block->runMode == 0) {
            readStart_ = start;
            uploadAfterRead_ = true;
            return UploadWorker();
        }
        s_.busy = 0;
        s_.Post([this] { s_.RefreshPanel(); });
        return r == 0;
    }
    default: r = 0xFFFF; break;
    }
    ShowOperationTime(start);
    host_.StartStatusTimer();
    SetBusy(false);
    s_.busy = 0;
    return r == 0;
}

// ---- download ----

int COperationRunner::DownloadWorker() {
    const drvtable::DriverBody* b = s_.body();
    auto stop = [this](int id, const char* caption) {
        if (id) s_.Post([this, id, caption] { s_.app.ShowMessageById(id, caption, true); });
        s_.busy = 0;
        return 0;
    };
    if (!b || !s_.block) return stop(0, "");
    const int model = s_.block->writerModel;
    const int32_t firmware = s_.block->firmwareVersion;
    const int32_t low12 = firmware & 0xFFF;
    const std::string upper = plat::ToUpperAscii(s_.app.currentFile);
    // The RC-trim preset of a chip whose time table is older than 880: its trim option bit set.
    if (b->timeTableVersion < 880 && b->trimQ) {
        s_.PostAndWait([&] {
            s_.rcTrimState = 1;
            if (!TrimItemsForOptionState(b->trimText, true).empty()) s_.secondTrim = 0;
            uint8_t* o = s_.image.area(Area::Option);
            if (o && 2u * b->trimP + 1 < s_.image.areaSize(Area::Option)) {
                o[2 * b->trimP] |= uint8_t(b->trimQ);
                o[2 * b->trimP + 1] |= uint8_t(b->trimQ >> 8);
            }
            if (s_.block->runMode == 0) s_.RefreshChecksums();
        });
    }
    const bool voiceFile = upper.find(".VOC") != std::string::npos || upper.find(".DAT") != std::string::npos;
    if (voiceFile)
        if (auto modify = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(s_.link.ddfEntries["ModifyINIValue"])) {
            modify(17, int(s_.image.areaSize(Area::Voice)), 0);
            modify(19, int(s_.image.areaSize(Area::Voice)) + 2, 0);
        }
    // Ignored option bits of a file the suite did not write (or of a chip's read) may drift the
    // chip's trims when write IC protection hands them over as they are.
    if (s_.writeIcProtection == 1 && (!s_.fileComments.class11 || s_.processState == 3)) {
        const auto* words = reinterpret_cast<const uint16_t*>(s_.image.area(Area::Option));
        if (!s_.app.driverTable().CheckIgnoredBits(words, words ? s_.image.areaSize(Area::Option) / 2 : 0))
            s_.PostAndWait([this] { s_.app.ShowMessageById(221, "Warning", true); });
    }
    const bool allow3V = Allow3V();
    if (s_.request3V && !allow3V) {
        std::fputs("The package doesn't support 3V!\n", stdout);
        std::fflush(stdout);
        return stop(0, "");
    }
    if ((model == 3 || model == 5) && !s_.packageSelectionClosed && s_.promptBeforeDownload && !s_.suppressPrompt && s_.downloadSettingsDialog &&
        s_.connectMethodDialog) {
        if (!RunConnectMethodDialog(allow3V)) {
            s_.suppressPrompt = 0;
            return stop(0, "");
        }
    } else if (s_.block->runMode == 3) {
        const_cast<drvtable::DriverBody*>(b)->selectedPackage = 0;
    }
    s_.suppressPrompt = 0;
    // A system-in-package chip goes only with its slave's package in the slave's image.
    if (s_.sipFlag) {
        bool defined = false;
        s_.PostAndWait([&] { defined = s_.sip.LoadSlavePackage(s_.packageName); });
        if (!defined) return stop(0, "");
    }
    if (model == 1) PlusWriterWarning();
    if (!s_.CheckWriterSupportsIc()) return stop(0, "");
    if (!s_.CheckRomFitsWriter()) return stop(160, "Warning");
    s_.PostAndWait([this] { WriteDownloadIdentificationCode(); });
    ApplyIcProtection();
    // A chip whose builder flags ask for a newer writer (bit 1 of BodyPropertyFlag).
    int property = 0;
    if (s_.FindParamValue("BodyPropertyFlag", &property) && (property & 2)) {
        if (model == 0 || model == 1) return stop(101, "Error");
        if ((model == 3 && low12 <= 0x107) || (model == 5 && (firmware < 1 || firmware > 0xEFFF)))
            return stop(161, "Error");
    }
    // The builder told the run's settings; the device image made again with them.
    const int speed = SpeedStepValue();
    int prepared = 0, hasrc = 255;
    s_.PostAndWait([&] {
        WritePropertyFlags();
        s_.FindParamValue("HASRC", &hasrc);
        if (!WriteBootLoaderSettings()) return;
        ShiftClockWidth(speed);
        if (s_.securityMode) WriteSecurityModeSettings();
        WriteClockDivider();
        s_.ApplyVoltageCode(s_.lowVoltage);
        prepared = s_.PrepareDeviceImage(0) ? 1 : -1;
    });
    if (prepared == 0) return stop(0, "");
    if (prepared < 0) return stop(106, "Error");
    if (model == 5 && !s_.trimData_.empty()) return stop(32872, "Error");
    BuildLdoRecord();
    if (model == 0 && s_.deviceImage_.size() > 85 && (s_.deviceImage_[85] & 0x40)) return stop(101, "Error");
    s_.PostAndWait([&] {
        WriteFunctionMap();
        ShiftClockWidth(-speed);
        if (hasrc != 255) WriteParam(plat::StrPrintf("HASRC=%d", hasrc), 0);
        int funcMap = 0;
        if (!s_.checkIdSetting && (b->flagBits45 & 3) && s_.FindParamValue("FuncMap", &funcMap))
            WriteParam(plat::StrPrintf("FuncMap=%d", funcMap | 4), 1);
    });
    int built = 0;
    s_.PostAndWait([&] { built = s_.BuildDownloadImage(); });
    if (built != 0) return stop(18, "Error");
    SetBusy(true);
    host_.StopStatusTimer();
    s_.PrepareDriverFile(true);
    s_.PrepareLockMap();
    PrepareAutoCommand();
    const auto start = std::chrono::steady_clock::now();
    // The serial-data block the writer keeps beside the image is taken out for the transfer.
    const programming::DataArea serial = s_.block->generalBuffer;
    s_.block->generalBuffer = {};
    bool go = true;
    const bool securityWriter =
        (model == 3 && low12 >= 0x108 && uint32_t(firmware) == s_.firmwareFiles["InkpressPro_"].version) || model == 5;
    if (securityWriter && (s_.encodedPackageFlags & 4)) go = SendSecurityBlock(1) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int r = 0xFFFF;
    if (go) {
        r = 0;
        if (model == 3) {
            s_.block->generalBuffer = serial;
            r = s_.link.Run(seq::Download(seq::Data::AreaData, s_.block->stepTexts));
            s_.block->generalBuffer = {};
        }
        if (r == 0) {
            // Security Mode: the program travels transformed in the voice buffer's place.
            if (s_.securityMode && b->romWords) {
                TransformProgramForWriter(*b);
            }
            if (s_.writeProtectStep_ && !s_.sipFlag) r = s_.link.Run(seq::Download(seq::Data::CloneRom));
            // The writer-model flag tells the sequencer whether the voice travels inside the image.
            if (r == 0) r = s_.link.Run(seq::Download(seq::Data::DriverAndFile, model == 0 ? 1 : 0));
            if (s_.securityMode) s_.image.ToStateBlock(*s_.block);
        }
    }
    s_.block->generalBuffer = serial;
    // The slave follows whatever the master's transfer gave; a slave that did not reach the writer
    // leaves the download undone, or the writer would program the package with a stale slave.
    if (s_.sipFlag && !SendSlaveImage(allow3V ? 1 : 0, s_.writeProtectStep_ ? 1 : 0) && r == 0) r = 0xFFFF;
    // The writer now holds the chip's driver and process: what the smart-programming settings and
    // the checksum scopes wait for (no separate process download runs at the IC's load yet).
    if (r == 0) s_.processState = s_.processDownloaded = s_.app.setupDone = 1;
    ReportDownloadVoltages();
    ShowOperationTime(start);
    if (s_.lowVoltage) {
        WriteParam(plat::StrPrintf("ProgramVDD=%04d", s_.programVdd), 1);
        WriteParam(plat::StrPrintf("VerifyVDD=%04d", s_.verifyVdd), 1);
    }
    SetBusy(false);
    s_.Post([this] { s_.RefreshPanel(); });
    s_.busy = 0;
    host_.StartStatusTimer();
    return r == 0;
}

void COperationRunner::TransformProgramForWriter(const drvtable::DriverBody& b) {
    s_.transformed_ = TransformProgram(s_.image.area(Area::Program), s_.image.areaSize(Area::Program), b,
                                    s_.fileComments.BootLoaderMode() == 2 ? s_.fileComments.bootLoader : std::vector<uint8_t>{});
    s_.block->voiceBuffer = s_.transformed_.data();
    s_.block->voiceSize = int32_t(s_.transformed_.size());
}

int COperationRunner::SendProcessBuffer(const programming::DataArea& buffer, bool slave) {
    if (s_.block->writerModel != 3) return 1;
    s_.block->generalBuffer = buffer;
    const int r = s_.link.Run(seq::Download(slave ? seq::Data::SlaveAreaData : seq::Data::AreaData, s_.block->stepTexts));
    s_.block->generalBuffer = {};
    return r == 0 ? 1 : 0;
}

bool COperationRunner::SendSlaveImage(int deviceFlag, int flag) {
    CSipInfo& slave = s_.sip;
    if (!SendProcessBuffer({slave.areaData.data(), int32_t(slave.areaData.size())}, true)) return false;
    auto area = [](std::vector<uint8_t>& v) { return programming::DataArea{v.data(), int32_t(v.size())}; };
    const programming::DataArea device = s_.block->deviceDescription, rc = s_.block->rcCalibration,
                                program = s_.block->programData, autoCommand = s_.block->autoCommand;
    s_.block->deviceDescription = area(slave.deviceImage);
    s_.block->rcCalibration = area(slave.rcData);
    s_.block->programData = area(slave.downloadImage);
    int r = s_.link.Run(seq::Download(seq::Data::SlaveDeviceDescription, deviceFlag));
    if (r == 0) r = s_.link.Run(seq::Download(seq::Data::SlaveRcCalibration, flag));
    if (r == 0) r = s_.link.Run(seq::Download(seq::Data::SlaveFile, flag));
    if (r == 0) {
        s_.block->autoCommand = area(slave.autoCommand);
        r = s_.link.Run(seq::Download(seq::Data::SlaveAutoCommand, flag));
    }
    s_.block->deviceDescription = device;
    s_.block->rcCalibration = rc;
    s_.block->programData = program;
    s_.block->autoCommand = autoCommand;
    return r == 0;
}

int COperationRunner::DownloadProcessSettings() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block) {
        s_.busy = 0;
        return 0;
    }
    SetBusy(true);
    const int model = s_.block->writerModel;
    const int32_t firmware = s_.block->firmwareVersion;
    const auto start = std::chrono::steady_clock::now();
    PrepareAutoCommand(true);
    host_.StopStatusTimer();
    // The area data the device image's preparation left in the general buffer goes its own way.
    const programming::DataArea area = s_.block->generalBuffer;
    s_.block->generalBuffer = {};
    bool go = true;
    if ((model == 3 && (firmware & 0xFFF) > 0x107 && uint32_t(firmware) == FirmwareCodeByPrefix("InkpressPro_")) ||
        model == 5)
        go = SendSecurityBlock(0) != 0;
    int r = 0xFFFF;
    if (go && SendProcessBuffer(area, false)) {
        if (s_.securityMode && b->romWords) {
            TransformProgramForWriter(*b);
        }
        r = s_.link.Run(seq::Download(seq::Data::DriverAndFile, model == 0 ? 1 : 0));
        if (s_.securityMode) s_.image.ToStateBlock(*s_.block);
    }
    s_.block->generalBuffer = area;
    // The slave's settings go too; the download that follows sends them again and tells a failure.
    if (s_.sipFlag) SendSlaveImage(model == 0 ? 1 : 0, model == 0 ? 1 : 0);
    SetBusy(false);
    if (r != 0) {
        s_.PostAndWait([this] { s_.ResetView(); });
        s_.busy = 0;
        host_.StartStatusTimer();
        return 0;
    }
    ReportDownloadVoltages();
    ShowOperationTime(start);
    if (s_.lowVoltage) {
        WriteParam(plat::StrPrintf("ProgramVDD=%04d", s_.programVdd), 1);
        WriteParam(plat::StrPrintf("VerifyVDD=%04d", s_.verifyVdd), 1);
    }
    s_.processDownloaded = 1;
    s_.newIc = 1;
    if (s_.continueDownload) {
        s_.processState = 1;
        s_.Post([this] { s_.RefreshPanel(); });
    }
    s_.busy = 0;
    host_.StartStatusTimer();
    return 1;
}

int COperationRunner::SetUpLoadedIc(bool cont) {
    using SetUp = CWriterSession::SetUp;
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block) return SetUp::kSetUpFailed;
    const int model = s_.block->writerModel;
    if (!WriteBootLoaderSettings()) return SetUp::kSetUpFailed;
    if (s_.secondTrim != s_.rcTrimState) s_.newIc = 1;
    s_.packageSelectionClosed = false;
    // A new chip on the Pro writer asks how it is connected before its process goes there.
    const bool allow3V = Allow3V();
    if (model == 3 && cont && !s_.packageSelectionClosed && s_.newIc && s_.connectMethodDialog) {
        ConnectMethod m = CurrentConnectMethod(allow3V);
        if (!s_.connectMethodDialog(m)) {
            s_.busy = 0;
            return SetUp::kSetUpCancelled;
        }
        TakeConnectMethod(m);
    }
    // Only once the slave's packages are known can the chosen one be looked for; the download
    // asks again in any case.
    if (s_.sipFlag && !s_.sip.packageNames.empty() && !s_.sip.LoadSlavePackage(s_.packageName)) {
        s_.newIc = 1;
        s_.busy = 0;
        s_.packageChosen = 0;
        return SetUp::kSetUpNoSlavePackage;
    }
    s_.ApplyVoltageCode(s_.lowVoltage);
    s_.BuildDownloadImage(true);
    s_.writeIcProtection = WriterFeatureTest() ? 0 : 2;
    s_.writerTrim = 1;
    WriteRcSetting();
    // The speed step widens the clock while the device image is made.
    const int speed = SpeedStepValue();
    ShiftClockWidth(speed);
    s_.ConfigureImageBuilder();
    WriteClockDivider();
    int failed = 0;
    if (!s_.PrepareDeviceImage(0)) failed = 106;
    else if (model == 5 && !s_.trimData_.empty()) failed = 32872;
    else BuildLdoRecord();
    ShiftClockWidth(-speed);
    if (failed) {
        s_.app.ShowMessageById(failed, "Error", true);
        return SetUp::kSetUpFailed;
    }
    return SetUp::kSetUpDone;
}

bool COperationRunner::WriteRcSetting() {
    int hasrc = 0;
    if (!s_.FindParamValue("HASRC", &hasrc)) return false;
    if (hasrc == 0) return true;
    return WriteParam(plat::StrPrintf("HASRC=%d", s_.writerTrim), 1) && WriteParam("HASRCDATA=0", 1);
}

bool COperationRunner::WriterFeatureTest() const {
    if (!s_.block) return false;
    const int model = s_.block->writerModel;
    const int32_t f = s_.block->firmwareVersion;
    return s_.block->writerState != 1 && model != 0 && !(model == 1 && f <= 13) && !(model == 3 && f <= 261);
}

bool COperationRunner::PreparePTimerDownload() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block || !s_.PrepareDeviceImage(0) || s_.BuildDownloadImage() != 0) return false;
    // An option image has no file whose head names the chip: the file information carries its two
    // identities, by which an upload finds it again.
    if (!s_.image.headEntries()) {
        const uint16_t a = uint16_t(b->idWord1), second = uint16_t(b->idWord2);
        const uint8_t entries[16] = {kEntryIdentityA, 0, 0, 0, 0xFF, 0x3F, uint8_t(a), uint8_t(a >> 8),
                                     kEntryIdentityB, 0, 0, 0, 0xFF, 0x3F, uint8_t(second), uint8_t(second >> 8)};
        s_.image.SetHeadEntries(entries, sizeof entries);
    }
    s_.PrepareDriverFile(true);
    return true;
}

int COperationRunner::StartDownload() {
    if (!host_.EnsureWriterFirmware(false)) return 0;
    return StartWork([this] { return DownloadWorker(); });
}

// ---- upload ----

int COperationRunner::StartUpload() {
    return StartWork([this] { return UploadWorker(); });
}

std::string COperationRunner::UploadRefusedText() const {
    // A writer that failed the first read with a cause other than its refusal to upload (42) is
    // named, not taken for a closed upload.
    const int cause = s_.link.lastFailure ? s_.link.lastFailure() : 0;
    char why[256] = {};
    if (cause != 0 && cause != 42 && s_.link.errorText && s_.link.errorText(cause, why, int(sizeof why)) > 0)
        return std::string("Upload failed: ") + why + " !";
    return "Upload failed, maybe the upload function is closed!";
}

int COperationRunner::UploadHeader() {
    s_.header_.assign(106, 0);
    s_.block->deviceDescription = {s_.header_.data(), int32_t(s_.header_.size())};
    s_.block->showStatus = 0;
    int r = s_.link.Run(seq::Upload(seq::Data::DeviceDescription));
    s_.block->showStatus = 1;
    if (r) {
        // Data the writer does not hold has its own text; the console prints the cause itself.
        if (r != kNotHeld && s_.block->runMode != 2) StatusText(UploadRefusedText(), false);
        return r;
    }
    // The length the writer gives is read at only when it holds the fields taken from the header.
    const uint16_t length = U16(s_.header_.data());
    const bool whole = length >= 106 && length <= 4096;
    if (whole) {
        s_.header_.assign(length, 0);
        s_.block->deviceDescription = {s_.header_.data(), int32_t(length)};
        if ((r = s_.link.Run(seq::Upload(seq::Data::DeviceDescription)))) return r;
    }
    const std::string driverType =
        whole ? std::string(reinterpret_cast<const char*>(s_.header_.data() + 2), 12).c_str() : std::string();
    s_.info_.assign(kFileInfoSize, 0);
    s_.block->fileInformation = {s_.info_.data(), int32_t(s_.info_.size())};
    if ((r = s_.link.Run(seq::Upload(seq::Data::FileInformation)))) return r;
    // The chip: the header's identity byte with the file information's second identity word, or,
    // for a header that names none, the first identity the file information's head entries keep.
    const uint16_t second = U16(s_.info_.data() + 16);
    const drvtable::ChipEntry* e = nullptr;
    for (const auto& [name, entry] : s_.app.driverTable().entries())
        if (whole && (entry.idWord1 & 0xFF) == s_.header_[15] && entry.idWord2 == second) e = &entry;
    if (!e) {
        const uint32_t kept = std::min<uint32_t>(s_.info_[30], 40);
        for (uint32_t i = 0; i + 8 <= kept && !e; i += 8)
            if (s_.info_[32 + i] == kEntryIdentityA) e = s_.app.driverTable().FindEntryById(U16(s_.info_.data() + 32 + i + 6), second);
    }
    const std::vector<uint8_t> header = s_.header_, info = s_.info_;
    int loaded = 0;
    if (e) s_.PostAndWait([&] { loaded = s_.LoadIcNow(e->name, false); });
    if (!loaded) {
        StatusText(s_.app.TranslateText(LoadString(118)) + driverType + ")", false);
        return 0xFFFF;
    }
    s_.header_ = header;
    s_.info_ = info;
    // The chip's boot-loader block takes its size and kind from the header; the read-back holds a
    // boot loader when the block has a size, or, without a block, when boot-loader settings are
    // kept.
    // (Set on the window's thread, whose sums and view read them.)
    s_.PostAndWait([&] {
        FileComments& boot = s_.fileComments;
        boot.bootKind = 0;
        boot.bootSize = 0;
        if (whole) {
            const uint8_t bootSize = s_.header_[length - 10];
            boot.bootSize = bootSize == 4 ? 1024 : bootSize == 8 ? 2048 : 0;
            boot.bootKind = s_.header_[length - 7] & 0x03;
        }
        s_.uploadedImage = (boot.bootBlock && boot.bootSize) || (!boot.bootBlock && boot.bootSettings) ? 1 : 0;
    });
    s_.vq58 = plat::IEquals(e->name, "VQ58") ? 1 : 0;
    if (s_.block->writerModel != 0 || s_.block->firmwareVersion > 2566) {
        s_.idBlock_.assign(52, 0);
        s_.block->rcCalibration = {s_.idBlock_.data(), 52};
        r = s_.link.Run(seq::Upload(seq::Data::RcCalibration));
        s_.block->rcCalibration = {};
        if (r) return r;
        if (U16(s_.idBlock_.data()) && !SumIsGood(s_.idBlock_.data(), 52)) {
            StatusText(LoadString(111), true);
            return 0xFFFF;
        }
    }
    return 0;
}

int COperationRunner::UploadFileInfo() {
    const UploadedFileInfo u = ReadUploadedFileInfo(s_.info_.data(), s_.info_.size());
    if (!u.good) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    s_.uploadName_ = u.name;
    s_.uploadExtension_ = u.extension;
    const drvtable::DriverBody* b = s_.body();
    s_.image.fileDataBytes = 0;
    if (u.shortForm) {
        s_.image.dataRecordSeen = b && b->eepromSize ? 1 : 0;
    } else {
        s_.image.fileWord = u.fileWord;
        s_.image.dataRecordSeen = u.dataRecord;
        s_.image.SetHeadEntries(u.headEntries.empty() ? nullptr : u.headEntries.data(), uint32_t(u.headEntries.size()));
        s_.icSetup = u.icSetup;
        s_.speedIndex = u.speedIndex;
    }
    if (!UploadAreas()) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    return 0;
}

bool COperationRunner::UploadAreas() {
    const drvtable::DriverBody* b = s_.body();
    if (!b) return false;
    const int model = s_.block->writerModel;
    const bool voiceFile = plat::IEquals(b->name, "Voice");
    const DownloadLayout l = ComputeAreaLayout(*b, s_.securityMode, model == 0);
    s_.uploadImage_.assign(voiceFile ? 2 : l.length, 0xFF);
    s_.block->programData = {s_.uploadImage_.data(), int32_t(s_.uploadImage_.size())};
    const uint32_t voiceBytes = b->extraSize;
    s_.uploadVoice_.clear();
    if (model != 0 && voiceBytes) {
        s_.uploadVoice_.assign(voiceBytes, 0xFF);
        s_.block->voiceBuffer = s_.uploadVoice_.data();
        s_.block->voiceSize = int32_t(voiceBytes);
    }
    if (s_.link.Run(seq::Upload(seq::Data::ProgramAndFlash, model == 0 ? 1 : 0))) return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < s_.uploadImage_.size(); ++i) sum += s_.uploadImage_[i];
    for (uint8_t v : s_.uploadVoice_) sum += v;
    if (!voiceFile && uint16_t(sum + U16(s_.uploadImage_.data() + s_.uploadImage_.size() - 2)) != 0) return false;
    // The boot loader the writer holds in front of the program is kept apart as the file had it
    // (the block's size, or 1024 or 2048 bytes by the settings' kind), the program moved down to
    // its place and its tail cleared.
    const FileComments& boot = s_.fileComments;
    const bool bootMode = boot.BootLoaderMode() == 2;
    const uint32_t programBytes = l.program >= 0 ? 2u * b->romWords : 0;
    std::optional<std::vector<uint8_t>> bootLoader;
    if (bootMode && s_.uploadedImage && programBytes) {
        bootLoader = TakeProgramHead(s_.uploadImage_.data() + l.program, programBytes,
                                     boot.bootBlock ? boot.bootSize : boot.ReservedTailBytes());
    }
    // The parts go back into the image's areas, on the window's thread: its hex view shows them.
    s_.PostAndWait([&] {
        auto take = [&](Area area, int64_t at, uint32_t n) {
            s_.image.SetArea(area, n, area == Area::Voice ? 0xFF : 0);
            if (at >= 0 && n) std::memcpy(s_.image.area(area), s_.uploadImage_.data() + at, n);
        };
        take(Area::Program, l.program, 2u * b->romWords);
        take(Area::Data, l.data, b->eepromSize);
        if (l.option >= 0) take(Area::Option, l.option, l.optionLength);
        if (voiceBytes) {
            s_.image.SetArea(Area::Voice, voiceBytes, 0xFF);
            if (model == 0 && l.voice >= 0)
                std::memcpy(s_.image.area(Area::Voice), s_.uploadImage_.data() + l.voice, l.voiceInImage);
            else if (!s_.uploadVoice_.empty())
                std::memcpy(s_.image.area(Area::Voice), s_.uploadVoice_.data(), voiceBytes);
        }
        if (bootLoader) s_.fileComments.bootLoader = std::move(*bootLoader);
        s_.image.ToStateBlock(*s_.block);
        // The hex view shows the new areas, never the ones just freed.
        host_.RebuildAreaTabs();
        // A block of the writer's own boot loader: its file, and the writer's image of what was read.
        if (bootMode && boot.bootBlock) {
            s_.LocateBootLoaderFile(uint16_t(boot.bootHigh | boot.bootLow));
            s_.BuildDownloadImage(true);
        }
    });
    return true;
}

int COperationRunner::UploadSerialBlock() {
    if (s_.block->writerModel != 3) return 0;
    const drvtable::DriverBody* b = s_.body();
    const programming::DataArea kept = s_.block->generalBuffer;
    auto read = [&](size_t n) {
        s_.serialBlock_.assign(n, 0);
        s_.block->generalBuffer = {s_.serialBlock_.data(), int32_t(n)};
        const int r = s_.link.Run(seq::Upload(seq::Data::AreaData));
        s_.block->generalBuffer = kept;
        return r;
    };
    int r = read(16);
    if (r) return r;
    // The length and the package's place the writer gives are checked before they are read at.
    const uint16_t length = U16(s_.serialBlock_.data());
    const uint16_t at = U16(s_.serialBlock_.data() + 3);
    if (length < 16 + 2 || uint32_t(at) + 256 > length) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    if ((r = read(length))) return r;
    const std::optional<std::string> package = UploadedSerialPackage(s_.serialBlock_.data(), s_.serialBlock_.size());
    if (!package) {
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    const std::string& name = *package;
    const bool ldo = b && b->ldoTrim;
    const std::vector<uint32_t>* list = b ? (ldo ? &b->ldoPackages : &b->packages) : nullptr;
    for (size_t i = 0; list && i < list->size(); ++i)
        if (!name.empty() && plat::IEquals(s_.app.driverTable().GetPinConfigName((*list)[i], ldo), plat::Trim(name))) {
            auto* current = const_cast<drvtable::DriverBody*>(b);
            (ldo ? current->selectedLdoPackage : current->selectedPackage) = uint32_t(i);
            return 0;
        }
    StatusText(LoadString(164), true);
    return 0xFFFF;
}

int COperationRunner::UploadLengthBlock(int kind, size_t probe, size_t lengthAt, size_t smallest, size_t largest,
                                      programming::DataArea& slot, std::vector<uint8_t>& bytes, bool wide) {
    bytes.assign(probe, 0);
    slot = {bytes.data(), int32_t(probe)};
    int r = s_.link.Run(seq::Upload(seq::Data(kind)));
    if (r) {
        slot = {};
        return r;
    }
    // A length the writer reports is checked before it is read at.
    const int64_t length = UploadedBlockLength(bytes.data(), bytes.size(), lengthAt, smallest, largest, wide);
    if (length <= 0) {
        slot = {};
        bytes.clear();
        if (length == 0) return 0;
        StatusText(LoadString(111), true);
        return 0xFFFF;
    }
    bytes.assign(size_t(length), 0);
    slot = {bytes.data(), int32_t(length)};
    r = s_.link.Run(seq::Upload(seq::Data(kind)));
    if (!r && !SumIsGood(bytes.data(), size_t(length))) {
        StatusText(LoadString(111), true);
        r = 0xFFFF;
    }
    return r;
}

int COperationRunner::UploadWorker() {
    const int model = s_.block ? s_.block->writerModel : 0;
    host_.StopStatusTimer();
    SetBusy(true);
    if (model == 1) PlusWriterWarning();
    const auto start = uploadAfterRead_ ? readStart_ : std::chrono::steady_clock::now();
    uploadAfterRead_ = false;
    s_.PostAndWait([this] { s_.ResetIcState(); });
    s_.processState = 0;
    s_.vq58 = 0;
    s_.uploadedImage = 0;
    int r = s_.block ? UploadHeader() : 0xFFFF;
    if (!r) r = UploadFileInfo();
    if (!r) r = UploadSerialBlock();
    if (!r) r = UploadLengthBlock(5, 2, 0, 97, 4096, s_.block->autoCommand, s_.autoCommand_);
    if (!r) {
        const drvtable::DriverBody* b = s_.body();
        r = UploadLengthBlock(6, 16, 8, 0, 16384, s_.block->userData, s_.userData_,
                              b && b->deviceCode == kWideUserDataDevice);
    }
    if (!r) r = s_.link.Run(seq::Upload(seq::Data::Complete));
    ShowOperationTime(start);
    host_.StartStatusTimer();
    SetBusy(false);
    if (r == 0) {
        const std::string name = s_.uploadName_;
        s_.busy = 0;
        // The console has no window to hand the save to: its result is the upload's.
        if (s_.block->runMode == 2) return FinishUpload(name) ? 1 : 0;
        // A host's upload names its file: one that could not be saved is a failed upload.
        if (s_.block->runMode == 1) {
            bool saved = false;
            s_.PostAndWait([&] { saved = FinishUpload(name); });
            return saved ? 1 : 0;
        }
        s_.Post([this, name] { FinishUpload(name); });
        return 1;
    }
    if (r == kNotHeld) {
        if (s_.block->runMode == 2) s_.Post([this] { s_.app.ShowMessageById(19, "Error", true); });
        else StatusText(LoadString(19), true);
    }
    s_.Post([this] {
        s_.app.currentFile.clear();
        if (host_.IsMainDialog()) s_.ResetView();
    });
    s_.busy = 0;
    return 0;
}

bool COperationRunner::FinishUpload(const std::string& name) {
    const int mode = s_.block ? s_.block->runMode : 0;
    if (const drvtable::DriverBody* b = s_.body(); b && b->kind == 7 && mode != 2) return FinishPTimerUpload(name);
    s_.processState = 3;
    s_.fileLoaded = 1;
    if (mode == 2) {
        // The name given keeps its folder and stem and takes the extension of the uploaded file's
        // kind. A kind without one (a name longer than the writer keeps, whose stem may hold dots
        // of its own) leaves the name given as it stands.
        s_.app.currentFile = name;
        if (s_.uploadSavePath.empty()) return s_.SaveFile(s_.app.currentFile, false);
        std::string path = s_.uploadSavePath;
        const size_t slash = path.find_last_of('/');
        const size_t own = path.rfind('.');
        const std::string& extension = s_.uploadExtension_;
        const bool hasOwn = own != std::string::npos && (slash == std::string::npos || own > slash);
        if (!extension.empty() && (!hasOwn || !plat::IEquals(path.substr(own), extension))) {
            if (hasOwn) path.erase(own);
            path += extension;
        }
        s_.app.currentFile = path;
        return s_.SaveFile(s_.app.currentFile, false);
    }
    // The image is the read-back's from here on: the question about saving it shows its sums, not
    // those of the emptied image the upload started from.
    s_.RefreshChecksums();
    // A read-back holding the boot loader is not offered: it stays unsaved.
    const bool yes = !s_.uploadedImage &&
                     (mode == 1 || plat::MessageBox(s_.app.TranslateText(LoadString(39)), s_.app.TranslateText("Confirm"),
                                                    plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES);
    const drvtable::DriverBody* b = s_.body();
    const bool settingsSaved = !b || b->kind == 6 || b->kind == 7 || SaveUploadedSettings();
    if (!settingsSaved) s_.app.ShowMessageById(67, "Error", true);
    std::string saved;
    if (yes && settingsSaved) {
        // A remote command names the file itself (the current one when it gives none).
        const std::string path = mode == 1 ? (s_.uploadSavePath.empty() ? s_.app.currentFile : s_.uploadSavePath)
                                 : s_.askSavePath ? s_.askSavePath(name)
                                               : s_.uploadSavePath;
        if (!path.empty() && s_.SaveFile(path, false)) saved = path;
    }
    s_.app.currentFile = saved.empty() ? name + "*" : saved;
    // A read-back left unsaved differs from every file.
    s_.modified = saved.empty();
    s_.RefreshPanel();
    s_.RefreshChecksums();
    return !saved.empty();
}

bool COperationRunner::SaveUploadedSettings() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block || !s_.block->autoCommand.present()) return true;
    // The writer keeps the operation block and the user-data section as they were sent: they read
    // as the body of an operation file.
    std::vector<uint8_t> body(s_.block->autoCommand.data, s_.block->autoCommand.data + s_.block->autoCommand.size);
    if (s_.block->userData.present())
        body.insert(body.end(), s_.block->userData.data, s_.block->userData.data + s_.block->userData.size);
    body.resize(body.size() + kUserDataFileTail, 0);
    RunSettings run(s_, IcInfoRecordOf(*b));
    CLotwiseDlg& settings = run.settings;
    settings.noHandOver = true;
    if (settings.ReadOperationBody(body.data(), body.size()) < 0) return false;
    const std::string path = plat::PrivateTempPath("spc.tmp");
    // Preloaded values go beside it, named after it.
    if (settings.userData && !ExportPreloadValues(&settings.userDataSettings, path.substr(0, path.rfind('.')) + "_"))
        return false;
    if (!settings.SaveOperationFile(false, path.c_str())) return false;
    s_.operationFile = path;
    return true;
}

// A P-Timer read back is its option image: saved, it is an option file, and its panel takes it.
bool COperationRunner::FinishPTimerUpload(const std::string& name) {
    const int mode = s_.block ? s_.block->runMode : 0;
    // The writer's option part is padded beyond the chip's option words: the file keeps those.
    std::vector<uint8_t> data(PTimerOptionBytes(s_.body()), 0);
    if (const uint8_t* o = s_.image.area(Area::Option))
        std::copy_n(o, std::min<size_t>(data.size(), s_.image.areaSize(Area::Option)), data.begin());
    // The writer's name for it with the option file's extension in place of its own.
    std::string stem = plat::FileNameOf(name);
    if (const size_t dot = stem.rfind('.'); !IsOpnFileName(stem) && dot != std::string::npos && dot > 0)
        stem.erase(dot);
    if (!IsOpnFileName(stem)) stem += ".opn";
    const std::string proposed = plat::JoinPath(s_.app.programFolder(), stem);
    // The image is the read-back's from here on: the question about saving it shows its sums, not
    // those of the emptied image the upload started from.
    s_.RefreshChecksums();
    const bool yes = mode == 1 || plat::MessageBox(s_.app.TranslateText(LoadString(39)), s_.app.TranslateText("Confirm"),
                                                   plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    std::string saved;
    if (yes) {
        std::string path = mode == 1 ? (s_.uploadSavePath.empty() ? s_.app.currentFile : s_.uploadSavePath)
                           : s_.askSavePath ? s_.askSavePath(proposed)
                                         : s_.uploadSavePath;
        if (!path.empty() && !IsOpnFileName(path)) path += ".opn";
        if (!path.empty() && SaveOpnFile(path, s_.app.swName(), data)) {
            saved = path;
            s_.app.AddRecentFile(path);
        }
    }
    s_.app.currentFile = saved.empty() ? proposed + "*" : saved;
    s_.processState = 1;
    s_.RefreshPanel();
    if (host_.IsMainDialog() && s_.openSubPanel) s_.openSubPanel(7);
    return !saved.empty();
}

}  // namespace burnstation
