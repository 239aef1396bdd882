// The session's programming files: opening one (its chip, the image, the current file) and saving
// the image back in the kind of the file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "burnstation/download.h"
#include "burnstation/fileinfo.h"
#include "burnstation/writersession.h"
#include "burnstation/optionreport.h"
#include "burnstation/records.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "progrecords/records.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/tempfile.h"

namespace burnstation {

namespace {

// Why a programming file gave no data, naming it: it could not be read, it is empty, or its
// records hold none.
std::string NoDataMessage(const std::string& path) {
    errno = 0;
    const std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes)
        return plat::StrPrintf("The file '%s' cannot be read (%s)!", path.c_str(),
                               std::strerror(errno ? errno : EIO));
    if (bytes->empty()) return plat::StrPrintf("The file '%s' is empty!", path.c_str());
    return plat::StrPrintf("The file '%s' holds no programming data!", path.c_str());
}

// The chip of a file's head: the driver's entry with those identities, read again from the driver.
FindChipFn ChipFinder(const drvtable::CDriverTable& table) {
    return [&table](uint16_t a, uint16_t b) -> std::unique_ptr<drvtable::DriverBody> {
        const drvtable::ChipEntry* e = table.FindEntryById(a, b);
        return e ? table.LoadBody(e->name) : nullptr;
    };
}

// The conversions of a format text, in order ("%.1f", "%d", ...).
std::vector<std::string> Conversions(const std::string& format) {
    std::vector<std::string> out;
    for (size_t i = format.find('%'); i != std::string::npos; i = format.find('%', i)) {
        const size_t end = format.find_first_of("diouxXeEfgGcsp%", i + 1);
        if (end == std::string::npos) {
            out.push_back(format.substr(i));
            break;
        }
        out.push_back(format.substr(i, end - i + 1));
        i = end + 1;
    }
    return out;
}

}  // namespace

std::string CWriterSession::SameConversions(const std::string& format) const {
    const std::string translated = app.TranslateText(format);
    return Conversions(translated) == Conversions(format) ? translated : format;
}

std::string CWriterSession::AttachedFilePath() const {
    if (attachedFile_.empty()) {
        // In the process's own folder, so that a process that was killed leaves it to be cleared.
        const std::string dir = plat::ProcessTempDirectory();
        if (!dir.empty()) attachedFile_.Create("attached-", ".bin", dir);
    }
    return attachedFile_.path();
}

bool CWriterSession::LoadProgrammingFile(const std::string& path, const std::string& icName, bool checkExists,
                                         uint32_t excludeAreas, bool keepCurrentPath) {
    if (checkExists && !app.CheckFileExists(path, true)) return false;
    const std::string keptPath = app.currentFile;
    const int kind = GetFileKind(path);
    const int mode = block ? block->runMode : 0;
    auto fail = [&](const std::string& text, const std::string& caption, bool translateCaption) {
        if (!text.empty())
            app.ShowMessage(text, 0, translateCaption ? app.TranslateText(caption) : caption, true);
        ResetView();
        fileComments = FileComments{};  // nothing of a file that did not load stays
        return false;
    };
    auto failById = [&](int id) {
        app.ShowMessageById(id, "Error", true);
        ResetView();
        fileComments = FileComments{};
        return false;
    };
    fileComments = FileComments{};
    uploadedImage = 0;
    modified = false;
    rawFile.clear();
    chipLabel.clear();
    vq58 = 0;
    packageName = PackageFromFileName(path);
    const bool recordKind = kind == kKindOtp || kind == kKindPnd || kind == kKindMtp || kind == kKindBtp;
    bool chipChosenLater = false;

    if (recordKind) {
        CBurnData read;
        FileComments comments;
        std::unique_ptr<drvtable::DriverBody> found;
        const FindChipFn findChip = ChipFinder(app.driverTable());
        const int r = ReadRecordFile(path, findChip, found, read, &comments, AttachedFilePath());
        if (r == kReadChecksum || r == kReadOutside || r == kReadUnknownType)
            return fail("Invalid file format", "Error", true);
        if (r == kReadNoData)
            return fail(NoDataMessage(path), kind == kKindOtp || kind == kKindPnd ? "Open file Error" : "Error",
                        kind != kKindOtp && kind != kKindPnd);
        if (r == kReadNoChip || !found) return failById(18);
        if (securityMode && std::find(securityDeviceCodes.begin(), securityDeviceCodes.end(), found->deviceCode) ==
                                securityDeviceCodes.end())
            return failById(222);
        if (securityMode && found->romWidth <= 13) return failById(32873);
        // The chip's driver, buffers and device image, as choosing the chip gives them; then the
        // file's areas over the blank ones.
        if (LoadIc(found->name, false) != 1) return false;
        image.CopyFrom(read);
        if (kind == kKindOtp || kind == kKindPnd) {
            const drvtable::DriverBody* b = body();
            // The data area's companion file, when the file held no data record.
            if (b && b->eepromSize && !read.dataRecordSeen) {
                const size_t dot = path.rfind('.');
                const auto mem = plat::ReadFileBytes(path.substr(0, dot) + ".MEM");
                if (mem && image.area(Area::Data)) {
                    image.fileDataBytes = uint32_t(std::min<size_t>(mem->size(), image.areaSize(Area::Data)));
                    std::copy_n(mem->data(), image.fileDataBytes, image.area(Area::Data));
                }
            }
        }
        fileComments = std::move(comments);
        if (fileComments.trimState) rcTrimState = fileComments.trimState;
        if (fileComments.trimItems) secondTrim = 0;
        if (fileComments.partialLock) app.ShowMessageById(198, "Warning", true);
    } else if (kind == kKindVoc || kind == kKindDat) {
        const drvtable::ChipEntry* voice = app.driverTable().FindEntryById(0xEE, 0x5555);
        if (!voice) {
            app.ShowMessage("Please update to a newer drv file.", 0, app.TranslateText("Error"), true);
            ResetView();
            return false;
        }
        const std::unique_ptr<drvtable::DriverBody> vb = app.driverTable().LoadBody(voice->name);
        const auto bytes = vb && vb->extraSize ? plat::ReadFileBytes(path) : std::nullopt;
        CBurnData read;
        const int r = bytes ? ReadRawFile(kind, *bytes, vb->extraSize, read) : kRawShort;
        if (r == kRawTooLong) app.ShowMessage("File length>flash rom size", 0, app.TranslateText("Error"), true);
        if (r != kRawOk) return failById(18);
        const size_t n = read.areaSize(Area::Voice);
        if (LoadIc(voice->name, false) != 1) return false;
        chipLabel = "Voice Data";
        image.CopyFrom(read);
        rawFile.assign(bytes->begin(), bytes->begin() + std::ptrdiff_t(n));
        const std::string format = SameConversions(
            "Burn file %.1f Mbits(%d Bytes),pay attention to IC Rom size must Greater than or equal to file size!");
        app.ShowMessage(plat::StrPrintf(format.c_str(), double(n) / 131072.0, int(n)), 0, app.TranslateText("Warning"),
                        false);
    } else if (kind == kKindV58) {
        const auto bytes = plat::ReadFileBytes(path);
        if (!bytes) return failById(18);
        vq58 = 1;
        rawFile.assign(bytes->begin(), bytes->end());
        CBurnData read;
        ReadRawFile(kind, *bytes, 0, read);
        std::string chip = icName;
        if (chip.empty()) {
            // The first voice-chip model of the driver, chosen below as a selection would.
            for (const auto& [name, entry] : app.driverTable().entries())
                if (plat::ToUpperAscii(entry.name.empty() ? name : entry.name).find("VQ58") != std::string::npos) {
                    chip = entry.name.empty() ? name : entry.name;
                    break;
                }
            chipChosenLater = true;
        }
        if (chipChosenLater || (mode != 0 && mode != 1)) {
            ResetIcState();
            icList = chip.empty() ? std::vector<std::string>{} : std::vector<std::string>{chip};
            icSelected = chip.empty() ? -1 : 0;
            texts[kCtlIcText] = chip;
            chipChosenLater = true;
        } else if (LoadIc(chip, false) != 1) {
            return false;
        }
        image.SetArea(Area::Program, read.areaSize(Area::Program));
        if (read.areaSize(Area::Program))
            std::memcpy(image.area(Area::Program), read.area(Area::Program), read.areaSize(Area::Program));
    } else {
        return failById(18);
    }
    if (!chipChosenLater) ExcludeAreas(excludeAreas);
    if (block) {
        image.ToStateBlock(*block);
        secondOption_.assign(image.area(Area::Option), image.area(Area::Option) + image.areaSize(Area::Option));
        block->secondOptionBuffer = secondOption_.empty() ? nullptr : secondOption_.data();
    }
    app.currentFile = keepCurrentPath ? keptPath : path;
    optionMaskList.clear();
    BuildOptionMaskList(&optionMaskList, body());
    // A boot loader that the writer adds itself leaves the program's tail empty.
    if (fileComments.BootLoaderMode() == 2 && image.area(Area::Program)) {
        const uint32_t n = image.areaSize(Area::Program), b = std::min(fileComments.BootLoaderBytes(), n);
        const uint8_t* p = image.area(Area::Program);
        if (std::any_of(p + n - b, p + n, [](uint8_t x) { return x != 0; })) return failById(18);
    }
    // The "Bootloader" box follows the file.
    const bool boot = fileComments.bootSettings || (fileComments.bootBlock && fileComments.bootSize);
    if (mode == 0 || mode == 1) {
        choices.bootloader = boot && bootLoaderSetting;
        Enable(kCtlBootloader, boot);
    }
    if (chipChosenLater) {
        if (!OnIcSelectionChanged()) {
            ResetView();
            return false;
        }
        app.AddRecentFile(path);
        VddDetectionOn();
        RememberFileTime(path);
        fileLoaded = 1;
        return true;
    }
    PatchProgramForChip(body() ? body()->name : std::string(), image.area(Area::Program),
                        image.areaSize(Area::Program) / 2);
    app.AddRecentFile(path);
    if (fileComments.bootBlock && fileComments.bootSize) LocateBootLoaderFile(uint16_t(fileComments.bootHigh | fileComments.bootLow));
    rememberedPath = path;
    RememberFileTime(path);
    fileLoaded = 1;
    RefreshPanel();
    VddDetectionOn();
    RefreshChecksums();
    return true;
}

bool CWriterSession::OnIcSelectionChanged() {
    const int mode = block ? block->runMode : 0;
    std::string chip = (mode == 0 || mode == 1) ? (icSelected >= 0 && size_t(icSelected) < icList.size()
                                                       ? icList[size_t(icSelected)]
                                                       : std::string())
                                                : texts[kCtlIcText];
    const drvtable::DriverBody* b = body();
    if (b && plat::IEquals(b->name, chip)) return true;
    if (plat::IEquals(chip, "Voice Data")) return true;
    if (!app.driverTable().FindEntry(chip)) {
        app.ShowMessageById(117, "Error", true);
        return false;
    }
    // The image stays: the new chip's driver is loaded around it.
    CBurnData kept;
    kept.CopyFrom(image);
    const FileComments comments = fileComments;
    std::vector<uint8_t> raw = rawFile;
    const int v58 = vq58;
    if (LoadIc(chip, false) != 1) return false;
    b = body();
    const uint32_t dataBytes = b->eepromSize;
    image.CopyFrom(kept);
    fileComments = comments;
    rawFile = std::move(raw);
    vq58 = v58;
    // A raw file's bytes fill the data area of a chip that has one.
    if (dataBytes) {
        image.SetArea(Area::Data, dataBytes, 0xFF);
        image.fileDataBytes = uint32_t(std::min<size_t>(rawFile.size(), dataBytes));
        std::copy_n(rawFile.begin(), image.fileDataBytes, image.area(Area::Data));
    } else {
        image.SetArea(Area::Data, 0);
    }
    CHeadRecord::RewriteIdentity(image.headEntries(), image.headEntriesSize(), uint16_t(b->idWord1),
                                 uint16_t(b->idWord2));
    icSetup = 1;
    PatchProgramForChip(b->name, image.area(Area::Program), image.areaSize(Area::Program) / 2);
    if (block) image.ToStateBlock(*block);
    RefreshPanel();
    RefreshChecksums();
    return true;
}

void CWriterSession::ExcludeAreas(uint32_t flags) {
    if (!flags) return;
    exclusionActive = true;
    drvtable::DriverBody* b = const_cast<drvtable::DriverBody*>(body());
    if (!b) return;
    struct Slot {
        uint32_t bit;
        Area area;
        uint32_t* start;
        uint32_t* size;
    } slots[] = {
        {1, Area::Program, &b->romAddress, &b->romWords},
        {2, Area::Option, &b->optionAddress, &b->optionWords},
        {4, Area::Data, &b->eepromAddress, &b->eepromSize},
        {8, Area::Voice, &b->extraAddress, &b->extraSize},
    };
    for (size_t i = 0; i < 4; ++i) {
        const Slot& s = slots[i];
        if (!(flags & s.bit)) continue;
        excludedAreas[i] = {*s.start, *s.size};
        *s.start = *s.size = 0;
        image.SetArea(s.area, 0);
    }
    if (block) image.ToStateBlock(*block);
}

void CWriterSession::LocateBootLoaderFile(uint16_t code) {
    if (!code) code = 0x150;
    const drvtable::DriverBody* b = body();
    const std::string name = b ? b->ispText : std::string();
    if (name.empty()) {
        bootLoaderFile.clear();
        return;
    }
    const std::string file = plat::StrPrintf("%s%04X.bcl", name.c_str(), unsigned(code));
    const std::string path = plat::IsPlainFileName(file) ? plat::JoinPath(plat::JoinPath(app.programFolder(), "Misc"), file)
                                                         : std::string();
    if (path.empty() || !plat::FileExists(path)) {
        bootLoaderFile.clear();
        app.ShowMessage("Not find " + file, 0, "Error", false);
        return;
    }
    bootLoaderFile = path;
}

ImageView CWriterSession::View() const {
    ImageView v;
    if (block) v = ImageView::Of(*block);
    const int mode = block ? block->runMode : 0;
    if ((mode == 0 || mode == 1) && choices.bootloader && !fileComments.bootLoader.empty())
        v.bootLoader = fileComments.bootLoader;
    return v;
}

int CWriterSession::BuildDownloadImage(bool fromImage) {
    const drvtable::DriverBody* current = body();
    if (!current) return kReadNoChip;
    CBurnData fresh;
    const CBurnData* from = &image;
    std::unique_ptr<drvtable::DriverBody> found;
    const int kind = GetFileKind(app.currentFile);
    if (!fromImage && (kind == kKindOtp || kind == kKindMtp || kind == kKindBtp || kind == kKindPnd) &&
        plat::FileExists(app.currentFile)) {
        const FindChipFn findChip = ChipFinder(app.driverTable());
        FileComments read;
        if (const int r = ReadRecordFile(app.currentFile, findChip, found, fresh, &read)) return r;
        from = &fresh;
    }
    DownloadLayout layout;
    DownloadSettings settings;
    settings.firmwareVersion = block ? block->firmwareVersion : 0;
    settings.writeProtection = writeIcProtection == 1;
    settings.voiceFile = plat::ToUpperAscii(app.currentFile).find(".VOC") != std::string::npos ||
                         plat::ToUpperAscii(app.currentFile).find(".DAT") != std::string::npos;
    if (fileComments.BootLoaderMode() == 2) {
        settings.bootBytes = fileComments.BootLoaderBytes();
        settings.bootBlock = fileComments.bootLoader;
    }
    std::vector<uint8_t> built = burnstation::BuildDownloadImage(*from, found ? *found : *current,
                                                                 block ? block->writerModel : 0, securityMode, &layout,
                                                                 settings);
    if (layout.voiceRest)
        app.ShowMessage(VoiceRestrictionText((found ? *found : *current).extraSize, layout.voiceRest,
                                             app.TranslateText(LoadString(162)), app.TranslateText(LoadString(163))),
                        0, "Warning", false);
    downloadImage_ = std::move(built);
    if (block) block->programData = {downloadImage_.data(), int32_t(downloadImage_.size())};
    return 0;
}

void CWriterSession::PrepareDriverFile(bool useDialog) {
    (void)useDialog;  // the shown checksum and a fresh one are the same value here
    if (!block) return;
    const drvtable::DriverBody* b = body();
    const ImageView view = View();
    const ChecksumRules rules = ChecksumRules::Of(b);
    FileInfoInputs in;
    in.currentFile = app.currentFile;
    in.fileKind = CurrentFileKind();
    in.displayFlags = displayFlags;
    in.identityB = b ? uint16_t(b->idWord2) : 0;
    in.checksum = Checksum(view, rules, kScopeAll);
    in.minutes = MinutesSince2007(std::time(nullptr));
    in.uploadLock = lockUpload;
    in.fileWord = image.fileWord;
    in.dataRecordSeen = image.dataRecordSeen;
    in.headEntries = image.headEntries();
    in.headEntriesSize = image.headEntriesSize();
    // An image that no file gave (a chip chosen by itself) keeps no head: the writer is told the
    // head its file would get, by whose identities an upload finds the chip again.
    std::vector<uint8_t> chipHead;
    if (!in.headEntries && b) {
        chipHead = ChipHeadEntries(*b);
        in.headEntries = chipHead.empty() ? nullptr : chipHead.data();
        in.headEntriesSize = uint32_t(chipHead.size());
    }
    in.icSetup = icSetup != 0;
    in.speedIndex = speedIndex;
    in.verifyCode = VerifyCode(view, rules, kScopeAll);
    in.unixTime = uint32_t(std::time(nullptr));
    in.driverPath = app.driverTable().mcuDriverPath();
    in.serial4 = serial4;
    in.serial6 = serial6;
    // An LDO-trim chip's byte for the package chosen.
    if (b && b->ldoTrim && b->selectedLdoPackage < b->ldoPackages.size())
        in.ldoTrim = app.driverTable().FindDpToAnCode(
            app.driverTable().GetPinConfigName(b->ldoPackages[b->selectedLdoPackage], true));
    const auto built = BuildFileInfoBlock(in);
    fileInfo_.assign(built.begin(), built.end());
    block->fileInformation = {fileInfo_.data(), int32_t(fileInfo_.size())};
}

bool CWriterSession::SaveFile(const std::string& path, bool report) {
    saveError.clear();
    if (path.empty()) return false;
    const int kind = GetFileKind(path);
    if (plat::FileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        app.ShowMessage("This is a read-only file!", 0, "Warning", true);
        saveError = "This is a read-only file!";
        return false;
    }
    std::string out;
    bool ok = false;
    const drvtable::DriverBody* b = body();
    if ((kind == kKindOtp || kind == kKindMtp || kind == kKindBtp || kind == kKindPnd) && b) {
        const bool drop = title.find('*') != std::string::npos;
        if (drop) image.comment9.reset(), image.comment10.reset(), image.comment11.reset();
        ok = WriteRecordBytes(out, *b, image, fileComments, kind == kKindOtp, drop);
    } else if ((kind == kKindVoc || kind == kKindDat) && block) {
        if (const uint8_t* v = image.area(Area::Voice)) out.assign(reinterpret_cast<const char*>(v), image.areaSize(Area::Voice));
        // The sum of the scope the window shows, as the checksum box does.
        const uint16_t sum = Checksum(View(), ChecksumRules::Of(b), ChosenScope());
        out += char(sum & 0xFF);
        out += char(sum >> 8);
        ok = true;
    } else if (kind == kKindV58) {
        if (const uint8_t* p = image.area(Area::Program)) out.assign(reinterpret_cast<const char*>(p), image.areaSize(Area::Program));
        ok = true;
    }
    // The file is replaced whole or not at all.
    if (ok) {
        errno = 0;
        ok = plat::WriteFileAtomic(path, out);
        if (!ok)
            saveError = plat::StrPrintf("The file '%s' cannot be saved (%s)!", path.c_str(),
                                        std::strerror(errno ? errno : EIO));
    }
    if (ok) {
        app.currentFile = path;
        modified = false;
        // Our own save is no change by another program.
        RememberFileTime(path);
    }
    if (report) app.ReportResult(0, path, 0, ok);
    return ok;
}

void CWriterSession::RememberFileTime(const std::string& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    watchedPath_ = path;
    watchedTime_ = ec ? std::nullopt : std::optional(time);
}


bool CWriterSession::OnExportHex() {
    const std::string& current = app.currentFile;
    const size_t slash = current.find_last_of('/'), dot = current.rfind('.');
    const std::string path =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? current : current.substr(0, dot)) +
        ".HEX";
    const drvtable::DriverBody* b = body();
    std::string text;
    if (b && block) {
        if (b->romWords && block->codeBuffer)
            progrec::CHexWriter::WriteArea(text, b->romAddress, block->codeBuffer,
                                           std::min<size_t>(2u * b->romWords, size_t(block->codeSize)));
        if (b->optionWords && block->optionBuffer)
            progrec::CHexWriter::WriteArea(text, b->optionAddress, block->optionBuffer,
                                           std::min<size_t>(2u * b->optionWords, size_t(block->optionSize)));
        if (b->eepromSize && block->dataBuffer)
            progrec::CHexWriter::WriteArea(text, b->eepromAddress, block->dataBuffer,
                                           std::min<size_t>(b->eepromSize, size_t(block->dataSize)));
    }
    progrec::CHexWriter::WriteEnd(text);
    const bool ok = !current.empty() && plat::WriteFileAtomic(path, text);
    app.ReportResult(0, path, 2, ok);
    return ok;
}

void CWriterSession::PrepareLockMap() {
    const drvtable::DriverBody* b = body();
    lockMap_ = b ? BuildLockMap(*b) : std::vector<uint8_t>{};
    if (block) block->partialLockMap = {lockMap_.empty() ? nullptr : lockMap_.data(), int32_t(lockMap_.size())};
}

int CWriterSession::ReadWriterFileInfo() {
    if (!block || !link.funOperate) return -1;
    const int model0 = block->writerModel == 0 ? 1 : 0;
    const int32_t shown = block->showStatus;
    // The reads go into buffers of their own: the chip's device image and RC data stay as they are.
    struct Restore {
        programming::ProgrammerStateBlock& b;
        programming::DataArea device, rc;
        int32_t shown;
        ~Restore() {
            b.deviceDescription = device;
            b.rcCalibration = rc;
            b.showStatus = shown ? 1 : 0;
        }
    } restore{*block, block->deviceDescription, block->rcCalibration, shown};
    block->showStatus = 0;
    writerFileInfo.assign(106, 0);
    writerFileInfo16.clear();
    block->deviceDescription = {writerFileInfo.data(), int32_t(writerFileInfo.size())};
    int r = link.Run(seq::Upload(seq::Data::DeviceDescription, model0));
    block->showStatus = 1;
    if (r) return r;
    // The first word is the size the writer keeps; it is read again at that size.
    const uint16_t size = uint16_t(writerFileInfo[0] | writerFileInfo[1] << 8);
    writerFileInfo.assign(size, 0);
    block->deviceDescription = {size ? writerFileInfo.data() : nullptr, int32_t(size)};
    r = size ? link.Run(seq::Upload(seq::Data::DeviceDescription, model0)) : 0;
    if (!r && (block->writerModel != 0 || block->firmwareVersion >= 0x0A07)) {
        writerFileInfo16.assign(52, 0);
        block->rcCalibration = {writerFileInfo16.data(), int32_t(writerFileInfo16.size())};
        r = link.Run(seq::Upload(seq::Data::RcCalibration, model0));
    }
    return r;
}

std::string CWriterSession::CurrentFileName() const {
    const std::string& name = app.currentFile;
    if (ImageHasFile() || !name.ends_with('*')) return name;
    std::string bare = name.substr(0, name.size() - 1);
    // A name longer than the writer keeps comes back without its kind: the chip's own then.
    if (const drvtable::DriverBody* b = body(); b && GetFileKind(bare) == kKindUnknown)
        bare += DefaultSaveExtension(int(b->kind), b->noDataArea != 0);
    return bare;
}

bool CWriterSession::SaveFileAs(const std::string& chosen, bool report) {
    if (RefuseUploadedImageSave()) return false;
    const int kind = CurrentFileKind();
    const std::string ext = kind == kKindV58 ? std::string(".V58") : KindExtension(kind);
    if (chosen.empty() || ext.empty()) return false;
    // The file keeps its kind: a name without its extension gets it, and a name that ends in
    // another programming file's extension has that one replaced (never "x.MTP.otp").
    std::string path = chosen;
    const int named = GetFileKind(chosen);
    if (named != kind && named != kKindUnknown) path = chosen.substr(0, chosen.size() - plat::ExtensionOf(chosen).size());
    if (named != kind) path += plat::ToLowerAscii(ext);
    if (!SaveFile(path, report)) return false;
    rememberedPath = path;
    RefreshPanel();
    return true;
}

void CWriterSession::VddDetectionOn() {
    if (!menu.FindPopup("&Setting") || !menu.FindPopup("VDD Detection")) return;
    vddDetection = previousVddDetection = 1;
    if (MenuNode* n = menu.Find(kCmdVddOn)) n->checked = true;
    if (MenuNode* n = menu.Find(kCmdVddOff)) n->checked = false;
    app.WriteSetting("Setting", "VDD Detection", "On");
}

bool CWriterSession::ConfirmModifiedFile(const std::string& toOpen, bool noStops) {
    const std::string loaded = app.currentFile;
    // Only a file on disk that the window can write back is offered: a chosen chip's image has a
    // bare name and no folder to go to, and a panel's option file is the panel's.
    if (!uploadedImage && !loaded.empty() && modified && GetFileKind(loaded) != kKindUnknown &&
        plat::FileExists(loaded)) {
        // The language's text names the file by its one "%s"; a text with other conversions is not
        // used as a format.
        const std::string format = app.TranslateText("IDS_FILE_HAS_MODIFY");
        const std::string question = Conversions(format) == std::vector<std::string>{"%s"}
                                         ? plat::StrPrintf(format.c_str(), loaded.c_str())
                                         : format + " " + loaded;
        if (plat::MessageBox(question, app.TranslateText("Confirm"), plat::MB_YESNO | plat::MB_ICONQUESTION) ==
            plat::IDYES) {
            const int mode = block ? block->runMode : 0;
            // A remote command saves where it names (the current file when it names none).
            const std::string target = mode == 1 && !uploadSavePath.empty() ? uploadSavePath : loaded;
            const bool saved = mode == 1 ? SaveFile(target, false) : OnSave();
            if (!saved) {
                plat::MessageBox(app.TranslateText("保存失敗"), app.TranslateText("Warning"),
                                 plat::MB_OK | plat::MB_ICONWARNING);
                return false;
            }
            rememberedPath = app.currentFile;
        } else if (noStops) {
            return false;
        }
    }
    if (!toOpen.empty() && plat::IEquals(toOpen, loaded) &&
        plat::MessageBox(app.TranslateText("IDS_FILE_HAS_OPEN"), app.TranslateText("Warning"),
                         plat::MB_OKCANCEL | plat::MB_ICONWARNING) != plat::IDOK)
        return false;
    return true;
}

bool CWriterSession::RefuseUploadedImageSave() {
    if (!uploadedImage) return false;
    // A read-back that holds the writer's boot loader is not written: the save says it failed.
    app.ShowMessageById(67, "Error", true);
    return true;
}

bool CWriterSession::OnSave() {
    if (fileComments.partialLock) {
        app.ShowMessage("This file which include partial lock information can't support to save!", 0, "Warning", true);
        return false;
    }
    if (RefuseUploadedImageSave()) return false;
    if (!ImageHasFile() && CurrentFileKind() != kKindUnknown) {
        // A chosen chip's image, or an upload not yet saved, goes where the user says, never
        // beside the program unasked.
        const std::string chosen = askSavePath ? askSavePath(CurrentFileName()) : std::string();
        return !chosen.empty() && SaveFileAs(chosen, true);
    }
    if (!SaveFile(app.currentFile, true)) return false;
    rememberedPath = app.currentFile;
    RefreshPanel();
    return true;
}

}  // namespace burnstation
