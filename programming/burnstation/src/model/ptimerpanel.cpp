#include "burnstation/ptimerpanel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "burnstation/app.h"
#include "burnstation/burndata.h"
#include "burnstation/mainmenu.h"
#include "burnstation/writerlink.h"
#include "burnstation/uiservices.h"
#include "ddfmaker/exports.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace burnstation {

namespace seq = burnseq;

namespace {

// The status codes of message 0x4C8 the panel takes.
constexpr uint32_t kStatusOptionChanged = 282;

}  // namespace

CPTimerPanelDlg::CPTimerPanelDlg(CProgrammerApp& app, PTimerHost& main) : app_(app), main_(main) {
    FillPTimerGrid(grid);
}

int CPTimerPanelDlg::Run(const seq::Call& c) {
    if (!main_.link().funOperate) return 0xFFFF;
    auto call = [&] {
        main_.StopPolls();
        const int r = seq::Run(main_.link().funOperate, c);
        main_.StartPolls();
        return r;
    };
    return runOnWriter ? runOnWriter(call) : call();
}

size_t PTimerOptionBytes(const drvtable::DriverBody* b) {
    return b && b->kind == 7 && b->optionWords ? 2 * size_t(b->optionWords) : kPTimerOptionBytes;
}

size_t CPTimerPanelDlg::optionBytes() const { return PTimerOptionBytes(main_.body()); }

void CPTimerPanelDlg::CloseWithNextAction(int action, const std::string& file) {
    handMode = action;
    handText = file;
    closing = true;
}

bool CPTimerPanelDlg::OnInitDialog(int action, const std::string& text) {
    main_.SetProcessState(0);
    bool ok = true;
    switch (action) {
    case kActionOpen: ok = Open(text, false); break;
    case kActionOpenDownload: ok = Open(text, true); break;
    case kActionSelectIc: ok = OpenChipByName(text); break;
    case kActionNew: ok = NewPTimerFile(); break;
    case kActionTakeOver: TakeOverImage(); break;
    default: break;
    }
    if (!ok) {
        CloseWithNextAction(kActionReset, {});
        return false;
    }
    if (closing) return false;
    app_.UpdateCounters(0, false);
    RefreshTitle(true, true);
    UpdateButtons(false);
    return true;
}

void CPTimerPanelDlg::UpdateMenus() {
    const int s = main_.processState();
    const bool oneOrTwo = s == 1 || s == 2;
    enabled[kCtlBlankCheck] = enabled[kCtlLock] = enabled[kCtlRead] = oneOrTwo;
    enabled[kCtlProgram] = enabled[kCtlVerify] = enabled[kCtlSetWriter] = s == 1;
    enabled[kCtlAuto] = s == 1 && autoAllowed;
    enabled[kCmdOpen] = enabled[kCmdSaveAs] = enabled[kCmdSave] = true;
    const bool writer = main_.writerReady() && !main_.busy();
    enabled[kCmdSelectIc] = writer;
    // The main window's upload runs, as its own menu would let it.
    enabled[kCmdUpload] = writer && main_.UploadAllowed();
    enabled[kCmdOpenAndDownload] = enabled[kCmdDownload] = writer && !downloadDisabled;
}

void CPTimerPanelDlg::UpdateButtons(bool busy) {
    const int mode = main_.block() ? main_.block()->runMode : 0;
    if (mode == 2 || mode == 3) return;
    enabled[kCtlGridFrame] = !busy;
    main_.SetBusy(busy);
    // The menu keeps its own rules; a run grays what would start another.
    UpdateMenus();
    const bool one = main_.processState() == 1;
    enabled[kCtlBlankCheck] = enabled[kCtlLock] = enabled[kCtlRead] = enabled[kCtlReset] = !busy;
    enabled[kCtlVerify] = enabled[kCtlProgram] = enabled[kCtlSetWriter] = !busy && one;
    enabled[kCtlAuto] = !busy && autoAllowed;
    if (busy)
        for (int id : {int(kCmdOpen), int(kCmdOpenAndDownload), int(kCmdDownload), int(kCmdUpload), int(kCmdSelectIc)})
            enabled[id] = false;
}

void CPTimerPanelDlg::RefreshTitle(bool updateMenus, bool setTitle) {
    const int mode = main_.block() ? main_.block()->runMode : 0;
    if (mode == 2 || mode == 3) return;
    if (updateMenus) UpdateMenus();
    if (setTitle)
        title = app_.swName() + " for P-Timer" +
                (app_.currentFile.empty() ? std::string() : "  -  " + plat::FileNameOf(app_.currentFile));
}

void CPTimerPanelDlg::GridToImage() {
    const size_t n = optionBytes();
    main_.image().SetArea(Area::Option, uint32_t(n), 0);
    grid.ExchangeBits(true, main_.image().area(Area::Option), n);
    if (main_.block()) main_.image().ToStateBlock(*main_.block());
    ImageChanged();
}

void CPTimerPanelDlg::NewOptionImage(uint8_t fill) {
    const size_t n = optionBytes();
    std::vector<uint8_t> data(n, fill);
    grid.ExchangeBits(false, data.data(), n);
    if (fill == 0) grid.ResetSelections();
    GridToImage();
}

void CPTimerPanelDlg::OnOptionChanged(size_t row, uint32_t index) {
    if (!grid.Choose(row, index)) return;
    OnStatusMessage(kStatusOptionChanged, {});
    GridToImage();
}

bool CPTimerPanelDlg::SavePrompt() {
    if (!optionChanged) return true;
    const int answer = HookedMessageBox(app_, app_.TranslateText(LoadString(64)), app_.TranslateText("Save Prompt"),
                                        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDYES) return IsCurrentFileOpn() ? Save(app_.currentFile) : SaveAs();
    optionChanged = false;
    return true;
}

bool CPTimerPanelDlg::IsCurrentFileOpn() const {
    return IsOpnFileName(app_.currentFile) && !plat::IEquals(plat::FileNameOf(app_.currentFile), "Untitle.OPN");
}

bool CPTimerPanelDlg::ChooseChip() {
    const drvtable::ChipEntry* entry = app_.driverTable().FindEntry(kPTimerChip);
    if (!entry || entry->kind != 7 || main_.LoadIc(kPTimerChip, false) != 2) {
        if (!entry || entry->kind != 7) app_.ShowMessageById(129, "Error", true);
        downloadDisabled = true;
        return false;
    }
    downloadDisabled = false;
    return true;
}

bool CPTimerPanelDlg::NewPTimerFile() {
    const int mode = main_.block() ? main_.block()->runMode : 0;
    if (mode == 2 || mode == 3 || !SavePrompt()) return false;
    main_.ResetIcState();
    app_.currentFile = plat::JoinPath(app_.programFolder(), "Untitle.OPN");
    ChooseChip();
    main_.SetProcessState(0);
    autoAllowed = false;
    optionChanged = lastResult = false;
    NewOptionImage(0);
    RefreshTitle(true, true);
    return true;
}

bool CPTimerPanelDlg::WriterReady() {
    if (main_.writerReady() && main_.link().funOperate) return true;
    app_.ShowMessageById(106, "Error", true);
    return false;
}

bool CPTimerPanelDlg::OpenChipByName(const std::string& name) {
    if (main_.busy()) return false;
    const drvtable::ChipEntry* entry = app_.driverTable().FindEntry(name);
    if (!entry) {
        app_.ShowMessageById(117, "Error", true);
        return false;
    }
    if (entry->kind != 7) {
        if (!SavePrompt()) return false;
        CloseWithNextAction(kActionSelectIc, name);
        return true;
    }
    if (!SavePrompt() || !ChooseChip()) return false;
    NewOptionImage(0xFF);
    optionChanged = false;
    app_.currentFile = plat::JoinPath(app_.programFolder(), entry->name + DefaultSaveExtension(7, false));
    if (!WriterReady()) return false;
    if (!main_.PreparePTimerDownload()) {
        app_.ShowMessageById(106, "Error", true);
        return false;
    }
    const int r = Run(seq::Download(seq::Data::DriverAndFile));
    if (r == 0) main_.SetProcessState(2);
    RefreshTitle(true, true);
    UpdateButtons(false);
    return r == 0;
}

bool CPTimerPanelDlg::LoadOptionFile(const std::string& path) {
    if (!app_.CheckFileExists(path, true)) return false;
    const int mode = main_.block() ? main_.block()->runMode : 0;
    OpnContent read;
    // The chip's body gives the option size; the file is read against it.
    const bool chosen = ChooseChip();
    if (!chosen || LoadOpnFile(path, optionBytes(), mode == 2 || mode == 3, &read) != 0) {
        if (chosen) app_.ShowMessageById(18, "Error", true);
        // The panel goes back to its empty state.
        main_.ResetIcState();
        grid.ResetSelections();
        app_.currentFile.clear();
        optionChanged = false;
        ImageChanged();
        return false;
    }
    grid.ResetSelections();
    grid.ExchangeBits(false, read.data.data(), read.data.size());
    // The file's bytes become the image as they stand: bits no row shows are kept too.
    main_.image().SetArea(Area::Option, uint32_t(std::max(read.data.size(), optionBytes())), 0);
    std::copy(read.data.begin(), read.data.end(), main_.image().area(Area::Option));
    if (main_.block()) main_.image().ToStateBlock(*main_.block());
    ImageChanged();
    app_.currentFile = path;
    app_.AddRecentFile(path);
    optionChanged = lastResult = false;
    main_.SetProcessState(0);
    RefreshTitle(true, true);
    return true;
}

bool CPTimerPanelDlg::Open(const std::string& path, bool download) {
    if (!IsOpnFileName(path)) {
        if (!SavePrompt()) return false;
        CloseWithNextAction(download ? kActionOpenDownload : kActionOpen, path);
        return true;
    }
    if (!SavePrompt()) return false;
    return LoadOptionFile(path) && (!download || Download());
}

bool CPTimerPanelDlg::Save(const std::string& path) {
    const uint8_t* o = main_.image().area(Area::Option);
    std::vector<uint8_t> data(optionBytes(), 0);
    if (o) std::copy_n(o, std::min<size_t>(data.size(), main_.image().areaSize(Area::Option)), data.begin());
    if (!SaveOpnFile(path, app_.swName(), data)) {
        app_.ReportResult(0, path, 0, false);
        return false;
    }
    optionChanged = false;
    app_.currentFile = path;
    app_.AddRecentFile(path);
    app_.ReportResult(0, path, 0, true);
    RefreshTitle(false, true);
    return true;
}

bool CPTimerPanelDlg::SaveAs() {
    std::string path = askSavePath ? askSavePath() : std::string();
    if (path.empty()) return false;
    if (!IsOpnFileName(path)) path += ".opn";
    return Save(path);
}

bool CPTimerPanelDlg::Download() {
    if (downloadDisabled) return false;
    const drvtable::DriverBody* b = main_.body();
    if ((!b || b->kind != 7) && !ChooseChip()) return false;
    // A fresh option image from the grid, with the bits of an opened file that no row shows.
    std::vector<uint8_t> kept(main_.image().area(Area::Option),
                              main_.image().area(Area::Option) + main_.image().areaSize(Area::Option));
    GridToImage();
    if (kept.size() == main_.image().areaSize(Area::Option)) {
        std::vector<uint8_t> mask(kept.size(), 0xFF), rows(kept.size(), 0);
        for (const OptionRow& r : grid.rows())
            for (uint32_t m = r.mask, at = r.position; m && at < mask.size(); m >>= 8, --at) {
                mask[at] &= uint8_t(~m);
                if (at == 0) break;
            }
        uint8_t* o = main_.image().area(Area::Option);
        for (size_t i = 0; i < kept.size(); ++i) o[i] |= kept[i] & mask[i];
        if (main_.block()) main_.image().ToStateBlock(*main_.block());
        ImageChanged();
    }
    if (!main_.writerReady() || !main_.link().funOperate || !main_.PreparePTimerDownload()) {
        app_.ShowMessageById(106, "Error", true);
        return false;
    }
    const int r = Run(seq::Download(seq::Data::DriverAndFile));
    lastResult = r == 0;
    if (r == 0) {
        main_.SetProcessState(1);
        autoAllowed = true;
    }
    UpdateButtons(false);
    return r == 0;
}

bool CPTimerPanelDlg::Upload() {
    // The main window reads the writer; a P-Timer it finds comes back to a panel of its own.
    if (!SavePrompt()) return false;
    CloseWithNextAction(kActionUpload, {});
    return true;
}

bool CPTimerPanelDlg::UploadInto(const std::string& path) {
    if (!SavePrompt()) return false;
    // This panel takes what is read: the main window opens no other.
    const int r = main_.UploadInto(path);
    const drvtable::DriverBody* b = main_.body();
    if (r != 1 || !b || b->kind != 7) {
        // Another chip is the main window's, and so is a failed upload's reset.
        CloseWithNextAction(r == 1 ? kActionTakeOver : kActionReset, {});
        return r == 1;
    }
    TakeOverImage();
    optionChanged = false;
    RefreshTitle(true, true);
    UpdateButtons(false);
    // Saved: the current file is the option file; unsaved, its name is marked.
    return !app_.currentFile.empty() && app_.currentFile.back() != '*';
}

void CPTimerPanelDlg::TakeOverImage() {
    const uint8_t* o = main_.image().area(Area::Option);
    if (o) grid.ExchangeBits(false, const_cast<uint8_t*>(o), main_.image().areaSize(Area::Option));
    main_.SetProcessState(1);
}

int CPTimerPanelDlg::RunOperation(int control) {
    const seq::Op op = control == kCtlBlankCheck ? seq::Op::BlankCheck
                       : control == kCtlProgram  ? seq::Op::Program
                       : control == kCtlVerify   ? seq::Op::Verify
                       : control == kCtlLock     ? seq::Op::Lock
                                                 : seq::Op::Read;
    UpdateButtons(true);
    const int r = Run(op);
    UpdateButtons(false);
    lastResult = r == 0;
    return r;
}

int CPTimerPanelDlg::OnAuto() {
    UpdateButtons(true);
    const int r = Run(seq::Op::Auto);
    UpdateButtons(false);
    if (checked[kCtlProgramBox]) app_.UpdateCounters(1, r == 0);
    lastResult = r == 0;
    return r;
}

std::vector<uint8_t> CPTimerPanelDlg::SetWriterBlock(int* message) const {
    auto on = [this](int id) {
        auto it = checked.find(id);
        return it != checked.end() && it->second;
    };
    const bool process = on(kCtlBlankBox) || on(kCtlProgramBox) || on(kCtlVerifyBox);
    if (!process && !on(kCtlLockBox)) {
        *message = on(kCtlCalibration) ? 35 : 34;
        return {};
    }
    *message = 0;
    // The operation block of a smart-programming setting: operations at byte 2, options at 3, the
    // program group's areas, offset and record count at 8, 9 and 11, the lock map from byte 32.
    std::vector<uint8_t> block(96, 0);
    if (on(kCtlBlankBox)) block[2] |= 1 << 1;
    if (on(kCtlProgramBox)) block[2] |= 1 << 2;
    if (on(kCtlVerifyBox)) block[2] |= 1 << 3;
    if (on(kCtlCalibration)) block[3] |= 1 << 2;
    if (on(kCtlLockBox)) {
        block[2] |= 1 << 5;
        // The chip's code-lock bit in the map, as a smart-programming setting places it.
        if (const drvtable::DriverBody* b = main_.body()) {
            const uint16_t word = uint16_t(b->programProtectOffset), mask = uint16_t(b->programProtectMask);
            if (mask && 2u * word + 1 < 64) {
                block[32 + 2 * word] |= uint8_t(mask);
                block[33 + 2 * word] |= uint8_t(mask >> 8);
            }
        }
    }
    if (process) {
        block[8] = 32;
        block[9] = 96;
        block[11] = 1;
        std::array<uint8_t, 11> record{};
        auto make = reinterpret_cast<ddfmaker::exports::MakeROMRangedFormatFn>(
            main_.link().ddfEntries["MakeROMRangedFormat"]);
        // Without the builder's record the option data is the one range: from 0, its length.
        if (!make || make(2, 1, record.data(), uint16_t(record.size())) != int(record.size())) {
            record.fill(0);
            const size_t n = optionBytes();
            record[0] = 2;
            record[1] = uint8_t(n);
            record[2] = uint8_t(n >> 8);
            record[3] = uint8_t(n >> 16);
        }
        block.insert(block.end(), record.begin(), record.end());
    }
    const uint16_t total = uint16_t(block.size() + 2);
    block[0] = uint8_t(total);
    block[1] = uint8_t(total >> 8);
    uint16_t sum = 0;
    for (uint8_t v : block) sum = uint16_t(sum + v);
    sum = uint16_t(-sum);
    block.push_back(uint8_t(sum));
    block.push_back(uint8_t(sum >> 8));
    return block;
}

int CPTimerPanelDlg::OnSetWriter() {
    int message = 0;
    setWriterBlock_ = SetWriterBlock(&message);
    if (message) {
        app_.ShowMessageById(message, "Warning", true);
        return -1;
    }
    if (!main_.block()) return 0xFFFF;
    const programming::DataArea old = main_.block()->autoCommand;
    main_.block()->autoCommand = {setWriterBlock_.data(), int32_t(setWriterBlock_.size())};
    const int r = Run(seq::Download(seq::Data::CommandsAndUserData));
    main_.block()->autoCommand = old;
    if (r == 0) autoAllowed = true;
    UpdateButtons(false);
    return r;
}

bool CPTimerPanelDlg::OnReset() {
    if (HookedMessageBox(app_, app_.TranslateText(LoadString(41)), app_.TranslateText("Warning"), plat::MB_YESNO) !=
        plat::IDYES)
        return false;
    app_.UpdateCounters(2, false);
    return true;
}

void CPTimerPanelDlg::OnStatusMessage(uint32_t code, const std::string& text) {
    switch (code) {
    case kStatusPlain: status = app_.TranslateText(text); break;
    case kStatusTranslated: status = text; break;
    case kStatusWriter:
        // A writer that went away takes the last run's result with it; what the writer allows
        // follows what the poll found.
        if (text.size() >= 4 && plat::U32At(text, 0) == 0) lastResult = false;
        UpdateMenus();
        break;
    case kStatusOptionChanged:
        optionChanged = true;
        lastResult = false;
        break;
    default: break;
    }
}

uint32_t CPTimerPanelDlg::OnCopyData(uint32_t command, const std::string& text) {
    switch (command) {
    case 512: return LoadOptionFile(text) ? 1 : 0;
    case 513: return Download() ? 1 : 0;
    case 514:
        if (text.empty()) return 0;
        return UploadInto(text) ? 1 : 0;
    case 515: return Save(app_.currentFile) ? 1 : 0;
    case 516: return text.empty() ? 0 : Save(text) ? 1 : 0;
    case 517:
        CloseWithNextAction(0, {});
        exitProgrammer = true;
        return 1;
    case 519: return RunOperation(kCtlBlankCheck) == 0 ? 1 : 0;
    case 520: return RunOperation(kCtlProgram) == 0 ? 1 : 0;
    case 521: return RunOperation(kCtlVerify) == 0 ? 1 : 0;
    case 523: return RunOperation(kCtlLock) == 0 ? 1 : 0;
    case 524: return RunOperation(kCtlRead) == 0 ? 1 : 0;
    default: return 0;
    }
}

}  // namespace burnstation
