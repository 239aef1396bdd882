// The main window's programming files: opening one (its chip, the image, the current file) and
// saving the image back in the kind of the file.
#include <unistd.h>

#include "burnstation/download.h"
#include "burnstation/fileinfo.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/tempfile.h"

namespace burnstation {

namespace {

constexpr const char* kPathMessage = "the file path contains the current system can't identify characters!";

// The chip of a file's head: the driver's entry with those identities, read again from the driver.
FindChipFn ChipFinder(const drvtable::CDriverTable& table) {
    return [&table](uint16_t a, uint16_t b) -> std::unique_ptr<drvtable::DriverBody> {
        const drvtable::ChipEntry* e = table.FindEntryById(a, b);
        return e ? table.LoadBody(e->name) : nullptr;
    };
}

}  // namespace

std::string CWriterMainDlg::AttachedFilePath() const { return plat::PrivateTempPath("attached.bin"); }

bool CWriterMainDlg::LoadProgrammingFile(const std::string& path, const std::string& icName, bool checkExists,
                                         uint32_t excludeAreas, bool keepCurrentPath) {
    (void)icName;
    (void)excludeAreas;
    if (checkExists && !app.CheckFileExists(path, true)) return false;
    const std::string keptPath = app.currentFile;
    const int kind = GetFileKind(path);
    auto fail = [&](const std::string& text, const std::string& caption, bool translateCaption) {
        if (!text.empty())
            app.ShowMessage(text, 0, translateCaption ? app.TranslateText(caption) : caption, true);
        ResetView();
        return false;
    };
    auto notLoaded = [&] {
        app.ShowMessageById(18, "Error", true);
        ResetView();
        return false;
    };
    if (kind != kKindOtp && kind != kKindPnd && kind != kKindMtp && kind != kKindBtp) return notLoaded();

    CBurnData read;
    FileComments comments;
    std::unique_ptr<drvtable::DriverBody> found;
    const FindChipFn findChip = ChipFinder(app.driverTable());
    const int r = ReadRecordFile(path, findChip, found, read, &comments, AttachedFilePath());
    if (r == kReadChecksum || r == kReadOutside || r == kReadUnknownType)
        return fail("Invalid file format", "Error", true);
    if (r == kReadNoData)
        return fail(kPathMessage, kind == kKindOtp || kind == kKindPnd ? "Open file Error" : "Error",
                    kind != kKindOtp && kind != kKindPnd);
    if (r == kReadNoChip || !found) return notLoaded();
    // The chip's driver, buffers and device image, as choosing the chip gives them; then the file's
    // areas over the blank ones.
    if (LoadIc(found->name, false) != 1) return false;
    image.CopyFrom(read);
    if (kind == kKindOtp || kind == kKindPnd) {
        const drvtable::DriverBody* b = body();
        // The data area's companion file, when the file held no data record.
        if (b && b->field10 && !read.dataRecordSeen) {
            const size_t dot = path.rfind('.');
            const auto mem = plat::ReadFileBytes(path.substr(0, dot) + ".MEM");
            if (mem && image.area(Area::Data))
                std::copy_n(mem->data(), std::min<size_t>(mem->size(), image.areaSize(Area::Data)), image.area(Area::Data));
        }
    }
    fileComments = comments;
    if (block) {
        image.ToStateBlock(*block);
        secondOption_.assign(image.area(Area::Option), image.area(Area::Option) + image.areaSize(Area::Option));
        block->secondOptionBuffer = secondOption_.empty() ? nullptr : secondOption_.data();
    }
    if (comments.partialLock)
        app.ShowMessageById(198, "Warning", true);
    app.currentFile = keepCurrentPath ? keptPath : path;
    rememberedPath = path;
    RefreshPanel();
    RefreshChecksums();
    return true;
}

int CWriterMainDlg::BuildDownloadImage() {
    const drvtable::DriverBody* current = body();
    if (!current) return kReadNoChip;
    CBurnData fresh;
    const CBurnData* from = &image;
    std::unique_ptr<drvtable::DriverBody> found;
    const int kind = GetFileKind(app.currentFile);
    if ((kind == kKindOtp || kind == kKindMtp || kind == kKindBtp || kind == kKindPnd) &&
        plat::FileExists(app.currentFile)) {
        const FindChipFn findChip = ChipFinder(app.driverTable());
        FileComments unused;
        if (const int r = ReadRecordFile(app.currentFile, findChip, found, fresh, &unused)) return r;
        from = &fresh;
    }
    DownloadLayout layout;
    std::vector<uint8_t> built = burnstation::BuildDownloadImage(*from, found ? *found : *current,
                                                                 block ? block->writerModel : 0, securityMode, &layout);
    if (layout.voiceRest)
        app.ShowMessage(VoiceRestrictionText((found ? *found : *current).fields12to16[0], layout.voiceRest,
                                             app.TranslateText(LoadString(162)), app.TranslateText(LoadString(163))),
                        0, "Warning", false);
    downloadImage_ = std::move(built);
    if (block) block->programData = {downloadImage_.data(), int32_t(downloadImage_.size())};
    return 0;
}

void CWriterMainDlg::PrepareDriverFile(bool useDialog) {
    (void)useDialog;  // the shown checksum and a fresh one are the same value here
    if (!block) return;
    const drvtable::DriverBody* b = body();
    const ImageView view = ImageView::Of(*block);
    const ChecksumRules rules = ChecksumRules::Of(b);
    FileInfoInputs in;
    in.currentFile = app.currentFile;
    in.fileKind = GetFileKind(app.currentFile);
    in.displayFlags = displayFlags;
    in.identityB = b ? uint16_t(b->fields3to9[1]) : 0;
    in.checksum = Checksum(view, rules, kScopeAll);
    in.minutes = MinutesSince2007(std::time(nullptr));
    in.uploadLock = lockUpload;
    in.fileWord = image.fileWord;
    in.dataRecordSeen = image.dataRecordSeen;
    in.headEntries = image.headEntries();
    in.headEntriesSize = image.headEntriesSize();
    in.icSetup = icSetup != 0;
    in.speedIndex = speedIndex;
    in.verifyCode = VerifyCode(view, rules, kScopeAll);
    in.unixTime = uint32_t(std::time(nullptr));
    in.driverPath = app.driverTable().mcuDriverPath();
    const auto built = BuildFileInfoBlock(in);
    fileInfo_.assign(built.begin(), built.end());
    block->fileInformation = {fileInfo_.data(), int32_t(fileInfo_.size())};
}

bool CWriterMainDlg::SaveFile(const std::string& path, bool report) {
    if (path.empty()) return false;
    const int kind = GetFileKind(path);
    if (plat::FileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        app.ShowMessage("This is a read-only file!", 0, "Warning", true);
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
        const uint16_t sum = Checksum(ImageView::Of(*block), ChecksumRules::Of(b), kScopeAll);
        out += char(sum & 0xFF);
        out += char(sum >> 8);
        ok = true;
    } else if (kind == kKindV58) {
        if (const uint8_t* p = image.area(Area::Program)) out.assign(reinterpret_cast<const char*>(p), image.areaSize(Area::Program));
        ok = true;
    }
    // The file is replaced whole or not at all.
    ok = ok && plat::WriteFileAtomic(path, out);
    if (ok) app.currentFile = path;
    if (report) app.ReportResult(0, path, 0, ok);
    return ok;
}

bool CWriterMainDlg::OnSave() {
    if (fileComments.partialLock) {
        app.ShowMessage("This file which include partial lock information can't support to save!", 0, "Warning", true);
        return false;
    }
    if (!SaveFile(app.currentFile, true)) return false;
    rememberedPath = app.currentFile;
    RefreshPanel();
    return true;
}

}  // namespace burnstation
