/*
 * Holds the state and commands of the writer program's main window on top of CWriterSession: menu
 * tree, control texts, tips, enabled and shown flags, hex view and title are plain data here, and
 * Changed() follows an update. Commands alter session values such as processState or securityMode
 * and then refresh menu, buttons and checksums from them, while runner carries the longer work
 * with the writer. A separate thread polls the writer: TryStartPoll starts PollWriter, which
 * leaves a PollOutcome under pollMutex_, and ApplyPoll moves it into the window state on the
 * window's thread. Both sides share link and block, so an operation brackets its own traffic with
 * StopStatusTimer and StartStatusTimer.
 */
#include "burnstation/mainwnd.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <thread>
#include <utility>

#include "burnstation/about.h"
#include "burnstation/firmware.h"
#include "burnstation/uiservices.h"
#include "ddfmaker/exports.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// The File menu of the tree as the application object edits it (recent files, New).
class NodeEditor : public MenuEditor {
public:
    // The node is borrowed, not owned. A null node is tolerable only while no method is called,
    // and an editor is worthless once the menu tree it points into has been replaced, as
    // OnLanguage does.
    explicit NodeEditor(MenuNode* node) : node_(node) {}
    int ItemCount() const override { return int(node_->items.size()); }
    void InsertItem(int position, int id, const std::string& text) override {
        // The key starts out equal to the caption. SetText changes the text alone, so the key
        // keeps the first caption.
        MenuNode n;
        n.id = id;
        n.text = n.key = text;
        // An out-of-range position is pulled to the nearest end: with 3 items, 9 becomes 3 and
        // appends, -1 becomes 0 and inserts in front.
        position = std::clamp(position, 0, ItemCount());
        node_->items.insert(node_->items.begin() + position, std::move(n));
    }
    void RemoveAt(int position) override {
        // An invalid position is ignored here, not clamped as in InsertItem, so that no
        // neighbouring entry is removed by mistake.
        if (position >= 0 && position < ItemCount()) node_->items.erase(node_->items.begin() + position);
    }
    void RemoveById(int id) override {
        auto& items = node_->items;
        // All plain items with this id go, duplicates included. Popups stay even if their id
        // matches, because erasing one would drop its whole submenu.
        items.erase(std::remove_if(items.begin(), items.end(), [&](const MenuNode& n) { return !n.popup && n.id == id; }),
                    items.end());
    }
    void SetText(int id, const std::string& text) override {
        for (MenuNode& n : node_->items)
            if (!n.popup && n.id == id) n.text = text;
    }

private:
    MenuNode* node_;
};


// The template captions of dialog 1000, translated at start-up by their English text.
const std::pair<int, const char*> kCaptions[] = {
    {1054, "Process"}, {kCtlBlankCheck, "Blank Check"}, {kCtlProgram, "Program"}, {kCtlVerify, "Verify"},
    {kCtlLock, "Lock"}, {kCtlErase, "Erase"}, {kCtlRead, "Read"}, {kCtlAutoUpload, "Auto Upload After Read"},
    {kCtlAutoErase, "Auto Erase Before Program"}, {kCtlCheckId, "Check ID"}, {kCtlSmart, "Smart Programming Setting"},
    {kCtlScopeCode, "Code"}, {kCtlScopeCodeOption, "Code+Option"}, {kCtlScopeAll, "Code+Option+Data"},
    {1317, "PreV1.04 Algorithm(No Suggest)"}, {1210, "Counter"}, {1270, "Success"}, {1271, "Fail"},
    {1272, "Total"}, {kCtlReset, "Reset"}, {1200, "Checksum"}, {kCtlCheck, "Check"},
    {1219, "Operation Time:"}, {kCtlDriverGroup, "Driver"}, {1011, "IC"}, {kCtlLockLegend, "- : Lock Area"},
    {1441, "Checksum"}, {1442, "Verify Code"}, {kCtlSecurityMode, "Security Mode"}, {kCtlDriverVersion, "DRV: "},
    {kCtlBootloader, "Bootloader"},
};


}  // namespace

CWriterMainDlg::CWriterMainDlg(CProgrammerApp& application, programming::ProgrammerStateBlock* stateBlock)
    : CWriterSession(application, stateBlock) {
    // Registers this window as the one that UpdateOperationButtons and IsMainDialog test for; the
    // destructor takes the registration back.
    app.mainDialog = this;
    // English captions serve until OnInitDialog has started the session and can replace them with
    // translated ones.
    for (const auto& [id, text] : kCaptions) texts[id] = text;
    // These controls start hidden. OnInitDialog later shows the security mode mark if the session
    // has that mode on.
    shown[kCtlSecurityMode] = false;
    shown[1317] = false;
    shown[kCtlCheck] = false;
    shown[kCtlVerifyCodeHidden] = false;
}

CWriterMainDlg::~CWriterMainDlg() {
    // The poll's thread uses this object: it ends before the object goes (the sequencer's calls end
    // in their own time-outs).
    if (pollThread_.joinable()) pollThread_.join();
    // The runner's work may use this object as well, so it has to be over before any member goes.
    // pollDone is cleared only after the join above, since the poll's thread calls it near its
    // end.
    runner.WaitForWork();
    pollDone = nullptr;
    // The shared object of the console modes is the main window again once a modal one is gone.
    if (app.mainDialog == this) app.mainDialog = app.sharedDialog != this ? app.sharedDialog : nullptr;
}

// ---- start-up ----

void CWriterMainDlg::RegisterTips() {
    // Each tip is its string; a string the table does not hold falls back to the control's caption.
    static const struct {
        int control, string;
        const char* caption;
    } kTips[] = {{kCtlBlankCheck, 68, "Blank Check"}, {kCtlProgram, 70, "Program"}, {kCtlErase, 71, "Erase"},
                 {kCtlVerify, 72, "Verify"}, {kCtlLock, 73, "Lock"}, {kCtlRead, 74, "Read"},
                 {kCtlCheckId, 104, "Check ID"}, {kCtlSmart, 102, "Smart Programming Setting"},
                 {kCtlVerifyCodeHidden, 75, "Verify Code"}, {kCtlIcCombo, 103, "IC"}, {kCtlCheck, 127, "Check"}};
    // The table lookup and translation run afresh on each call, which is why OnLanguage can call
    // this again to renew all tips.
    for (const auto& t : kTips) {
        const char* text = LoadString(t.string);
        tips[t.control] = app.TranslateText(*text ? text : t.caption);
    }
}

// The session has to start first, because the captions, tabs and menus below depend on its chip
// and settings. False comes back if Start fails or there is no language entry, and started is then
// not set here.
bool CWriterMainDlg::OnInitDialog() {
    if (!Start()) return false;
    // The loop writes the general wording for every caption. The two chip-dependent ones,
    // kCtlAutoErase and kCtlScopeAll, are overwritten right after it, so the order matters.
    for (const auto& [id, text] : kCaptions) texts[id] = app.TranslateText(text);
    const drvtable::DriverBody* b = body();
    texts[kCtlAutoErase] = app.TranslateText(b && b->kind == 1 && b->noDataArea ? "Erase Data Before Program"
                                                                                 : "Auto Erase Before Program");
    texts[kCtlScopeAll] = app.TranslateText(emulatedEeprom ? "Code+Option+Emulated EEPROM" : "Code+Option+Data");
    RebuildAreaTabs();
    // The Language menu: one item per language file, the current one checked.
    const std::vector<std::string> names = app.LanguageMenuTexts();
    if (names.empty()) return false;
    // Menu item i takes name i, and app.languages is read with the same index, so both lists have
    // to run in the same order. Surplus items are marked removed, as is an item with id 20: with 3
    // names and 5 items, items 3 and 4 disappear.
    if (MenuNode* lang = menu.FindPopup("&Language")) {
        for (size_t i = 0; i < lang->items.size(); ++i) {
            MenuNode& item = lang->items[i];
            if (i < names.size() && item.id != 20) {
                item.text = names[i];
                item.checked = plat::IEquals(app.languages[i], app.language);
            } else {
                item.removed = true;
            }
        }
    }
    MenuNode* file = menu.FindPopup("&File");
    NodeEditor fileEditor(file);
    // The popup is looked up on every call, because OnLanguage replaces the whole tree and a
    // remembered node pointer would dangle. The thread_local editor keeps the returned pointer
    // alive, but only until the next call on the same thread.
    app.fileMenu = [this]() -> MenuEditor* {
        static thread_local std::unique_ptr<NodeEditor> editor;
        MenuNode* f = menu.FindPopup("&File");
        if (!f) return nullptr;
        editor = std::make_unique<NodeEditor>(f);
        return editor.get();
    };
    RegisterTips();

    title.clear();
    RefreshPanel();
    // RefreshPanel sets this text too, but it returns early in run modes 2 and 3, so it is set
    // here for every mode.
    texts[kCtlVerifyCodeHidden] = "N/A";
    if (file) {
        MenuNode* newPopup = file->FindPopup("New");
        // Without a New popup the editor is built on the File node merely to have a node; the call
        // below then passes null instead of it.
        NodeEditor newEditor(newPopup ? newPopup : file);
        app.RemoveUnusedNewItems(&fileEditor, newPopup ? &newEditor : nullptr);
    }
    // The recent block's place counts the New popup only where it stays: the cleanup comes first,
    // or each later rebuild of the block would be one item off and number two entries alike.
    app.UpdateRecentFileMenu(file ? &fileEditor : nullptr);
    // Gives the application a way to write a control's text by id into this window's map.
    app.setControlText = [this](int id, const std::string& text) { texts[id] = text; };
    app.UpdateCounters(0, false);
    // The caption loop above has put the bare "DRV: " into this control, so the full version text
    // has to come after it.
    texts[kCtlDriverVersion] = DriverVersionText();
    Show(kCtlSecurityMode, securityMode);
    // Set last, when texts, menus and panel state have all been filled.
    started = true;
    Changed();
    return true;
}

bool CWriterMainDlg::OnExit() {
    // panelEnabled is cleared by UpdateOperationButtons(true), so the window refuses to close
    // while an operation runs and shows message 131 instead.
    if (!panelEnabled) {
        app.ShowMessageById(131, "Warning", true);
        return false;
    }
    // A changed image may be saved first; whatever the answer, the window closes. A read-back
    // holding the boot loader is not offered.
    if (!uploadedImage) ConfirmModifiedFile({});
    ExitRoutine();
    return true;
}

// ---- the chip ----

// ---- panel ----

void CWriterMainDlg::RebuildAreaTabs() {
    // Only areas with a size get a tab, so a tab index is a position in areaList and not an area
    // kind. An image with Program and Data but no Option area yields tab 0 for code and tab 1 for
    // data. Slots left at 0 lie behind the last tab.
    areaList.fill(0);
    size_t n = 0;
    if (image.areaSize(Area::Program)) areaList[n++] = kAreaCode;
    if (image.areaSize(Area::Option)) areaList[n++] = kAreaOption;
    if (image.areaSize(Area::Data)) areaList[n++] = kAreaData;
    if (image.areaSize(Area::Voice)) areaList[n++] = kAreaVoice;
    const drvtable::DriverBody* b = body();
    tabs.clear();
    for (int kind : areaList) {
        if (kind == kAreaEnd) break;
        // The wording follows the chip: the data area is named after emulated EEPROM where that
        // applies, and the voice area is called "Data" on a chip with noDataArea set.
        const char* name = kind == kAreaCode     ? "Code"
                           : kind == kAreaOption ? "Option"
                           : kind == kAreaData   ? (emulatedEeprom ? "Emulated EEPROM" : "Data")
                                                 : (b && b->noDataArea ? "Data" : "Voice");
        tabs.push_back(app.TranslateText(name));
    }
    Show(kCtlLockLegend, true);
    // Going back to the first tab also rebuilds the hex view from the current image. With no areas
    // at all this leaves an empty view.
    OnAreaTabChanged(0);
}

// Works out the locked parts of the program area from the option bytes. Each partialLock entry
// names an option word, a bit in it and a span of 256-address pages; the span counts as locked
// when the bit is 1. Without a chip or an option area the result is empty.
std::vector<std::pair<uint32_t, uint32_t>> CWriterMainDlg::GetLockRanges() const {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const drvtable::DriverBody* b = body();
    const uint8_t* option = image.area(Area::Option);
    const uint32_t optionSize = image.areaSize(Area::Option);
    if (!b || !option) return ranges;
    for (const drvtable::PartialLockRange& r : b->partialLock) {
        // The entry holds a word index, the area is bytes: word 5 sits at bytes 10 and 11.
        const uint32_t at = 2u * r.first;
        // Both bytes of the word must exist. With an option area of 11 bytes, word 5 is skipped,
        // because byte 11 would lie past the end.
        if (at + 1 >= optionSize) continue;
        // The low byte comes first: 0x34 followed by 0x12 reads as 0x1234.
        const uint16_t word = uint16_t(option[at] | option[at + 1] << 8);
        // The mask keeps the shift count below 32; bits 16 to 31 of the 16-bit word read as 0 and
        // so never mark a range. With bit 3, word 0x0008, start 2 and end 3, the range is 512 to
        // 1023, both ends included.
        if (word >> (r.second & 31) & 1) ranges.emplace_back(r.start * 256u, r.end * 256u + 255u);
    }
    return ranges;
}

// Builds the hex view for a tab from scratch. Data and length are taken from the image at this
// moment, so this has to run again whenever the image changes; RebuildAreaTabs does that through
// tab 0.
void CWriterMainDlg::OnAreaTabChanged(int index) {
    selectedTab = index;
    HexViewSetup v;
    const drvtable::DriverBody* b = body();
    v.readOnly = b && b->flagBit7;
    // An index outside the list, or a slot with no tab, becomes kAreaEnd and ends in the default
    // case: a view without data.
    const int kind = index >= 0 && index < int(areaList.size()) ? areaList[size_t(index)] : kAreaEnd;
    switch (kind) {
    case kAreaCode:
        v.wordView = true;
        v.unitSize = 2;
        v.unitsPerRow = 8;
        v.data = image.area(Area::Program);
        v.length = int(image.areaSize(Area::Program));
        // The lock bits live in the option area, so there is nothing to highlight without one.
        // Ranges beyond kMaxHighlightRanges are cut from the display only; GetLockRanges itself
        // returns them all.
        if (b && !b->partialLock.empty() && image.areaSize(Area::Option)) {
            v.highlights = GetLockRanges();
            if (v.highlights.size() > kMaxHighlightRanges) v.highlights.resize(kMaxHighlightRanges);
        }
        break;
    case kAreaOption: {
        const uint32_t size = image.areaSize(Area::Option);
        v.data = image.area(Area::Option);
        // Unless fullRangeOption asks for everything, a 128-byte area is shown whole and any other
        // is capped at 32 bytes: 64 shows 32, 20 shows 20.
        v.length = int(fullRangeOption ? size : size == 128 ? 128 : std::min<uint32_t>(size, 32));
        break;
    }
    case kAreaData:
        // Emulated EEPROM is shown in two-byte units with four address digits, real data memory
        // byte by byte with six.
        v.unitSize = emulatedEeprom ? 2 : 1;
        v.showChars = true;
        v.addressDigits = emulatedEeprom ? 4 : 6;
        v.unitsPerRow = 8;
        v.whiteOnBlack = true;
        v.data = image.area(Area::Data);
        v.length = int(image.areaSize(Area::Data));
        break;
    case kAreaVoice:
        v.showChars = true;
        v.addressDigits = 6;
        v.unitsPerRow = 8;
        v.whiteOnBlack = true;
        v.data = image.area(Area::Voice);
        v.length = int(image.areaSize(Area::Voice));
        break;
    default:
        break;
    }
    // The whole setup is replaced at once, so no flag or highlight of the previous tab survives.
    hex = std::move(v);
    Changed();
}

void CWriterMainDlg::SetTitleSuffix(const std::string& suffix) {
    title = suffix.empty() ? app.swName() : app.swName() + "  -  " + suffix;
}

std::string CWriterMainDlg::WriterName(bool trimLdo, int model) const {
    if (model < 0) model = block ? block->writerModel : 9;
    if (model == 0) return "Inkpress";
    if (model == 1) return "Inkpress plus";
    if (model == 3)
        return !block || block->writerPurpose != 256 ? "???"
               : block->writerType == 1              ? "InkpressProSC"
               : trimLdo                             ? "InkpressProTrimLDO"
                                                     : "InkpressPro";
    return model == 5 ? "Tethera" : "???";
}

std::string CWriterMainDlg::DriverVersionText() const {
    const drvtable::CDriverTable& t = app.driverTable();
    // Major is padded to eight digits and minor to four: 12 and 3 give "DRV: 00000012-0003 ". A
    // tag, if there is one, follows after an underscore.
    if (t.tag().empty()) return plat::StrPrintf("DRV: %08d-%04d ", int(t.major()), int(t.minor()));
    return plat::StrPrintf("DRV: %08d-%04d_%s ", int(t.major()), int(t.minor()), t.tag().c_str());
}

// Sets the scope with no busy test and no download; the click handler below adds both.
void CWriterMainDlg::OnChecksumScope(int scope) {
    choices.scope = scope;
    RefreshChecksums();
}

void CWriterMainDlg::OnChecksumScopeClicked(int scope) {
    if (busy) return;
    // connectionStatus 0 is what PollWriter reports after a successful connection. Without a ready
    // writer, or in security mode, the click changes only the checksums shown.
    OnChecksumScope(scope);
    // The last poll's answer stands for the writer's status: no second call meets the poll's.
    if (!securityMode && body() && writerInitialised && connectionStatus == 0) runner.StartDownload();
}

void CWriterMainDlg::OnBootloader(bool on) {
    // A running operation works with the current choices, so the click is dropped, not postponed.
    if (busy) return;
    choices.bootloader = on;
    RefreshChecksums();
}

// Brings the whole panel in line with the session after a file, chip or setting has changed. In
// run modes 2 and 3 only the checksums are recomputed and the menu and buttons are left as they
// are.
void CWriterMainDlg::RefreshPanel() {
    const int mode = block ? block->runMode : 0;
    if (mode == 2 || mode == 3) {
        RefreshChecksums();
        return;
    }
    UpdateMenuState();
    RebuildAreaTabs();
    UpdateCheckBoxes();
    icList.clear();
    icSelected = -1;
    if (const drvtable::DriverBody* b = body()) {
        // Entry 0 is the current chip, the ones after it are its alternatives from the table. The
        // voice chip is listed as "Voice Data", so the text of entry 0 need not equal the name
        // used for the table lookup.
        icList.push_back(plat::IEquals(b->name, "voice") ? "Voice Data" : b->name);
        icSelected = 0;
        if (const drvtable::ChipEntry* e = app.driverTable().FindEntry(b->name))
            for (const std::string& other : e->alternatives) icList.push_back(other);
    }
    texts[kCtlIcText] = "";
    texts[kCtlVerifyCodeHidden] = "N/A";
    UpdateChecksumScope();
    // SetTitleSuffix rebuilds the title from nothing, which drops an earlier star; the mark for a
    // modified file has to be added again afterwards.
    SetTitleSuffix(plat::FileNameOf(app.currentFile));
    if (modified && title.find('*') == std::string::npos) title += "*";
    // Has to come after UpdateMenuState. While an operation runs, this call grays the menu entries
    // that UpdateMenuState has just opened; the other way round, Download would be open during a
    // run.
    UpdateOperationButtons(busy != 0);
    Changed();
}

// Decides which buttons can be pressed from the chip, the process state, the security settings and
// whether work is running. Nothing happens in run modes 2 and 3, or when another object is the
// main dialog.
void CWriterMainDlg::UpdateOperationButtons(bool isBusy) {
    const int mode = block ? block->runMode : 0;
    if (mode == 2 || mode == 3 || app.mainDialog != this) return;
    // OnExit reads this flag to tell whether the window may close.
    panelEnabled = !isBusy;
    UpdateMenusWhileBusy(isBusy);
    const drvtable::DriverBody* b = body();
    // Security mode closes the five operations and Read unless engineeringMode is on. The check
    // boxes and the scope choice do not depend on it.
    const bool allowed = !securityMode || engineeringMode;
    const bool ic = b != nullptr;
    const uint32_t kind = b ? b->kind : 0;
    // Commands that alter a download setting put processState back to 0, so Program and Verify
    // stay closed until it is 1 again.
    const bool set = processState == 1;
    const bool voiceEntry = b && plat::IEquals(b->name, "Voice");
    const bool idle = !isBusy;
    Enable(kCtlBlankCheck, allowed && idle && ic && kind != 4 && kind != 5);
    Enable(kCtlProgram, allowed && idle && set);
    Enable(kCtlVerify, allowed && idle && set);
    Enable(kCtlLock, allowed && idle && ic && kind != 4 && kind != 5 && !voiceEntry && !uploadProtected);
    // Kind 4 can be erased here although blank check and lock are closed for it.
    Enable(kCtlErase, allowed && idle && ic && (kind == 2 || kind == 3 || kind == 4));
    Enable(kCtlRead, allowed && idle && !uploadProtected);
    Enable(kCtlSmart, idle && processDownloaded && processState != 2);
    Enable(kCtlAutoUpload, idle && !uploadProtected);
    // ic is tested before b is used, so the line also holds with no chip chosen. Keep that order,
    // here and in the conditions below.
    Enable(kCtlAutoErase, idle && set && ic && (kind == 2 || kind == 3 || b->noDataArea));
    Enable(kCtlCheckId, idle && !uploadProtected && ic && kind == 1 && !b->noDataArea);
    Enable(kCtlIcCombo, idle && processDownloaded);
    Enable(kCtlDriverGroup, idle);
    Enable(kCtlCheck, idle);
    Enable(kCtlReset, idle);
    const bool code = ic && b->romWords != 0;
    const bool option = ic && b->optionWords != 0;
    Enable(kCtlScopeCode, idle && processDownloaded && code);
    // This scope needs both program and option words. A chip with romWords set and optionWords 0
    // gets the plain code scope only.
    Enable(kCtlScopeCodeOption, idle && processDownloaded && code && option);
    // Either kind of extra memory is enough to open the full scope; code words are not asked for.
    Enable(kCtlScopeAll, idle && processDownloaded && ic && (b->eepromSize != 0 || b->extraSize != 0));
    Enable(kCtlBootloader, processDownloaded && idle && code);
}

// Sets the check boxes to what suits the chip. autoUpload and autoErase are worked out anew on
// each call, while checkId is renewed only on a change of chip or setting.
void CWriterMainDlg::UpdateCheckBoxes() {
    const drvtable::DriverBody* b = body();
    choices.autoUpload = b && !uploadProtected;
    const uint32_t kind = b ? b->kind : 0;
    const std::string chip = b ? b->name : std::string();
    // RefreshPanel runs after many commands, so a Check ID tick made by the user is kept as long
    // as the chip name and checkIdSetting are the same as last time. Otherwise the box starts
    // ticked if the setting is on and the chip qualifies: kind 1 without noDataArea, or kind 2 or
    // 3 with one of the two low bits of flagBits45 set.
    if (!b || !checkIdFor_ || chip != checkIdChip_ || checkIdSetting != checkIdSettingFor_)
        choices.checkId = b && checkIdSetting && !plat::IEquals(b->name, "VQ58") &&
                          ((kind == 1 && !b->noDataArea) || ((kind == 2 || kind == 3) && (b->flagBits45 & 3)));
    // Remembers what the choice was made for. With no chip this becomes false, so the next chip is
    // decided afresh even if it is the same one.
    checkIdFor_ = b != nullptr;
    checkIdChip_ = chip;
    checkIdSettingFor_ = checkIdSetting;
    // In process state 2 the application's eraseBeforeProgram decides; in the other states a chip
    // that can be erased gets the tick.
    choices.autoErase = b && (kind == 2 || kind == 3 || b->noDataArea) &&
                        (processState != 2 || app.eraseBeforeProgram);
    texts[kCtlAutoErase] = app.TranslateText(b && kind == 1 && b->noDataArea ? "Erase Data Before Program"
                                                                            : "Auto Erase Before Program");
    // The voice wording needs extra memory, no EEPROM and noDataArea unset. With noDataArea set
    // the same memory is called data, in step with the tab name.
    const bool voiceOnly = b && b->extraSize && !b->eepromSize && !b->noDataArea;
    texts[kCtlScopeAll] = app.TranslateText(voiceOnly        ? "Code+Option+Voice"
                                            : emulatedEeprom ? "Code+Option+Emulated EEPROM"
                                                             : "Code+Option+Data");
}

void CWriterMainDlg::UpdateChecksumScope() {
    const drvtable::DriverBody* b = body();
    choices.scope = 0;
    if (!b) {
        // Neither sum stays from an image no longer there.
        texts[kCtlChecksum] = texts[kCtlVerifyCode] = "";
        return;
    }
    // Picks the widest scope the chip has memory for: with no EEPROM, no extra memory and 4 option
    // words it is kScopeProgramOption.
    choices.scope = b->eepromSize || b->extraSize ? kScopeAll
                    : b->optionWords               ? kScopeProgramOption
                                                   : kScopeProgram;
}

// Derives the enabled and checked state of the menu from session values alone, so it can be called
// at any time. It knows nothing of a running operation; UpdateMenusWhileBusy handles that.
void CWriterMainDlg::UpdateMenuState() {
    const drvtable::DriverBody* b = body();
    // The flag is inverted: true grays the entry. Entries that the menu tree does not hold are
    // skipped.
    auto gray = [&](int id, bool on) {
        if (MenuNode* n = menu.Find(id)) n->enabled = !on;
    };
    auto grayPopup = [&](const char* caption, bool on) {
        if (MenuNode* n = menu.FindPopup(caption)) n->enabled = !on;
    };
    const bool file = !app.currentFile.empty();
    gray(kCmdSave, !file || !modified);
    gray(kCmdSaveAs, !file || !modified);
    gray(kCmdExportHex, !file);
    gray(kCmdFusesheet, !file);
    // The same flag makes the hex view read-only.
    gray(kCmdCodeEdit, b && b->flagBit7);
    gray(kCmdLockedChecksum, !file || (b && b->timeTableKey == 5));
    if (MenuNode* n = menu.Find(kCmdSupportedChips)) {
        n->enabled = plat::FileExists(SupportedChipListPath(app));
        n->tip = n->enabled ? std::string() : app.TranslateText("The supported MCU list is not installed in the Manual folder.");
    }
    // A writer that is still starting up counts as none, so its commands open only after ApplyPoll
    // has seen the start-up end.
    const bool noWriter = !writerInitialised || writerInitialising;
    const int model = block ? block->writerModel : 9;
    // The firmware a chip asks for depends on the chip: it is weighed again for the current one.
    if (writerInitialised) firmwareAccepted = FirmwareAccepted() ? 1 : 0;
    if (noWriter) {
        for (int id : {int(kCmdSelectIc), int(kCmdOpenAndDownload), int(kCmdDownload), int(kCmdUpload),
                       int(kCmdSelectPackage), int(kCmdIdCode), int(kCmdLockUpload), int(kCmdLockedChecksum)})
            gray(id, true);
        grayPopup("Download Setting", true);
        grayPopup("Buzzer", true);
        if (MenuNode* n = menu.Find(kCmdDownload)) n->tip.clear();  // no writer: nothing to say of its firmware
    } else {
        gray(kCmdSelectIc, securityMode);
        gray(kCmdOpenAndDownload, false);
        // Download needs firmware that fits the chip and, in security mode, engineeringMode as
        // well. DownloadSettingChange applies the same conditions.
        gray(kCmdDownload, (securityMode && !engineeringMode) || !firmwareAccepted);
        // Gray for the writer's firmware: the hover says so, and where the update is.
        if (MenuNode* n = menu.Find(kCmdDownload))
            n->tip = firmwareAccepted ? std::string()
                                      : app.TranslateText(securityMode ? "The current FW not apply for security mode, please turn "
                                                                         "off security mode or update the corresponding FW!"
                                                                       : LoadString(153));
        gray(kCmdUpload, !UploadAllowed());
        gray(kCmdSelectPackage, model == 5 || packageSelectionClosed);
        gray(kCmdConvertToDip, model == 5 || packageSelectionClosed);
        gray(kCmdIdCode, false);
        gray(kCmdLockUpload, false);
        grayPopup("Download Setting", false);
        // Model 5 keeps these two popups open in security mode; for the other models that mode
        // closes them.
        grayPopup("Buzzer", model != 5 && securityMode);
        grayPopup("VDD Detection", model != 5 && securityMode);
        grayPopup("Security Mode", model == 5);
        // A chip's security mode needs a writer firmware for its device code (On also a program
        // word wider than 13 bits).
        const bool securityChip = !b || std::find(securityDeviceCodes.begin(), securityDeviceCodes.end(),
                                                  b->deviceCode) != securityDeviceCodes.end();
        // A program word of 13 bits or fewer grays On but not Off, so the mode can still be left:
        // width 13 closes On, width 14 leaves it open. With no chip chosen both are open.
        gray(kCmdSecurityOn, !securityChip || (b && b->romWidth <= 13));
        gray(kCmdSecurityOff, !securityChip);
        grayPopup("LCM", model == 5 || !file || securityMode);
    }
    if (MenuNode* n = menu.Find(kCmdLockUpload)) n->checked = lockUpload != 0;
    // Level and menu position run in opposite directions: level 3 checks kCmdBuzzerGreat, level 2
    // the item after it. This is the inverse of the sum in OnBuzzer, so both have to change
    // together.
    for (int id = kCmdBuzzerGreat; id <= kCmdBuzzerMute; ++id)
        if (MenuNode* n = menu.Find(id)) n->checked = id - kCmdBuzzerGreat == 3 - buzzer;
    if (MenuNode* n = menu.Find(kCmdBuzzerAlert)) n->checked = buzzer == 0;
    if (MenuNode* n = menu.Find(kCmdVddOn)) n->checked = vddDetection != 0;
    if (MenuNode* n = menu.Find(kCmdVddOff)) n->checked = vddDetection == 0;
    if (MenuNode* n = menu.Find(kCmdSecurityOn)) n->checked = securityMode;
    if (MenuNode* n = menu.Find(kCmdSecurityOff)) n->checked = !securityMode;
    if (MenuNode* n = menu.Find(kCmdLcmDefault)) n->checked = (displayFlags & 1) != 0;
    if (MenuNode* n = menu.Find(kCmdLcmSimple)) n->checked = (displayFlags & 1) == 0;
    if (MenuNode* n = menu.Find(kCmdConvertToDip)) n->checked = convertToDip != 0;
    // The current speed is checked whichever it is, but only the first two entries can be chosen.
    for (int i = 0; i < 4; ++i)
        if (MenuNode* n = menu.Find(kCmdFirstSpeed + i)) {
            n->checked = i == speedIndex;
            n->enabled = i < 2;
        }
}

// Closes the entries that would disturb a running operation, and opens them again when it is over.
void CWriterMainDlg::UpdateMenusWhileBusy(bool isBusy) {
    auto setAll = [&](bool on) {
        for (int id : {int(kCmdSelectIc), int(kCmdRfid), int(kCmdPTimer), int(kCmdOpen), int(kCmdOpenAndDownload),
                       int(kCmdDownload), int(kCmdUpload), int(kCmdSave), int(kCmdSaveAs), int(kCmdExportHex),
                       int(kCmdSelectPackage), int(kCmdConvertToDip), int(kCmdLockUpload), int(kCmdCodeEdit),
                       int(kCmdFusesheet), int(kCmdFwUpdate), int(kCmdLockedChecksum)})
            if (MenuNode* n = menu.Find(id)) n->enabled = on;
        for (int k = 0; k < int(kMaxRecentFiles); ++k)
            if (MenuNode* n = menu.Find(kFirstRecentCommand + k)) n->enabled = on;
        // Choosing a language replaces the whole menu tree, so these entries are closed during a
        // run too.
        for (int k = 0; k < kMaxLanguageCommands; ++k)
            if (MenuNode* n = menu.Find(kFirstLanguageCommand + k)) n->enabled = on;
        if (MenuNode* n = menu.FindPopup("Download Setting")) n->enabled = on;
    };
    if (isBusy) {
        setAll(false);
        return;
    }
    // Afterwards every entry is open again as far as the menu's own rules let it.
    setAll(true);
    // setAll has opened every entry in its lists, and this narrows them again. The order is
    // needed: UpdateMenuState does not touch some of them, such as the recent files, which would
    // otherwise stay gray.
    UpdateMenuState();
}

// ---- commands ----

void CWriterMainDlg::OnProgrammingSpeed(int command) {
    // Choosing the current speed again must not discard a process that is already in the writer.
    if (command - kCmdFirstSpeed == speedIndex) return;
    speedIndex = command - kCmdFirstSpeed;
    // The writer still holds the old speed. State 0 closes Program and Verify when the panel is
    // refreshed; no download starts by itself here, hence the message.
    processState = 0;
    RefreshPanel();
    plat::MessageBox("You need to execute 'Menu/File/Download' to download your setting to writer", "Warning",
                     plat::MB_OK);
}

void CWriterMainDlg::OnLanguage(int command) {
    // If the language was not changed, the texts and the menu tree stay as they are.
    if (!app.ChooseLanguageCommand(command)) return;
    for (const auto& [id, text] : kCaptions) texts[id] = app.TranslateText(text);
    RegisterTips();
    // Receives the settings found while the menu is built; they are dropped so that the session
    // keeps its current values.
    MenuSettings ignored;
    std::vector<std::string> speeds;
    for (const drvtable::ProgSpeedEntry& s : app.driverTable().speeds()) speeds.push_back(s.name);
    MenuNode rebuilt;
    if (BuildMainMenu(app.configPath(), [this](const std::string& t) { return app.TranslateText(t); }, speeds,
                      speedIndex, &rebuilt, &ignored, app.settingsPath())) {
        // The tree is built aside and taken over only on success. From here on, MenuNode pointers
        // and editors made from the old tree are invalid, so every popup is looked up again below.
        menu = std::move(rebuilt);
        const std::vector<std::string> names = app.LanguageMenuTexts();
        if (MenuNode* lang = menu.FindPopup("&Language"))
            for (size_t i = 0; i < lang->items.size(); ++i) {
                MenuNode& item = lang->items[i];
                if (i < names.size() && item.id != 20) {
                    item.text = names[i];
                    // The chosen command's id marks the current language here, whereas start-up
                    // compares language names.
                    item.checked = item.id == command;
                } else {
                    item.removed = true;
                }
            }
        if (MenuNode* file = menu.FindPopup("&File")) {
            NodeEditor editor(file);
            MenuNode* newPopup = file->FindPopup("New");
            NodeEditor newEditor(newPopup ? newPopup : file);
            // The New entries are cleaned up before the recent files are placed, as at start-up,
            // because their place depends on what is left above them.
            app.RemoveUnusedNewItems(&editor, newPopup ? &newEditor : nullptr);
            app.UpdateRecentFileMenu(&editor);
        }
    }
    // The new tree comes without the current enabled and checked states, and the caption loop has
    // reset the chip-dependent captions. RefreshPanel puts both right.
    RefreshPanel();
    // kCaptions holds only "DRV: " for this control, so the loop above has wiped the version and
    // it is written again.
    texts[kCtlDriverVersion] = DriverVersionText();
    Changed();
}

// Callers run UpdateMenuState first, since that weighs firmwareAccepted anew for the current chip
// and writer.
void CWriterMainDlg::DownloadSettingChange() {
    // As the Download command would, where the menu offers it and a chip is chosen to go with it.
    if (firmwareAccepted && (!securityMode || engineeringMode) && !busy && body()) runner.StartDownload();
}

void CWriterMainDlg::OnLockUpload() {
    // The setting toggles between 0 and 0xFF; any value other than 0 counts as on.
    lockUpload = lockUpload ? 0 : 0xFF;
    // Unlike the buzzer, voltage detection and display settings, this one marks the file as
    // modified.
    MarkModified();
    UpdateMenuState();
    DownloadSettingChange();
    Changed();
}

void CWriterMainDlg::OnBuzzer(int command) {
    // The Plus model (writer kind 1) has no buzzer.
    if (block && block->writerModel == 1) {
        plat::MessageBox(app.TranslateText("Buzzer functions are only for InkpressPro Firmware V010D or later version!"),
                         app.TranslateText("Error"), plat::MB_OK);
        return;
    }
    previousBuzzer = buzzer;
    // kCmdBuzzerGreat gives 3, the command after it 2 and the next 1; the alert command gives 0.
    buzzer = command == kCmdBuzzerAlert ? 0 : 3 - (command - kCmdBuzzerGreat);
    UpdateMenuState();
    DownloadSettingChange();
    Changed();
}

void CWriterMainDlg::OnVddDetection(int command) {
    previousVddDetection = vddDetection;
    vddDetection = command == kCmdVddOn ? 1 : 0;
    UpdateMenuState();
    DownloadSettingChange();
    Changed();
}

void CWriterMainDlg::OnLcm(uint8_t flags, const std::string& productName) {
    // Bit 0 selects which of the two LCM entries UpdateMenuState checks: set for the default one,
    // clear for the simple one.
    displayFlags = flags;
    displayProductName = productName;
    UpdateMenuState();
    DownloadSettingChange();
    Changed();
}

// Brings the session in line after the image's bytes were edited by hand. It returns false with no
// chip, or when the chip cannot be selected again; in the second case message 129 is shown and the
// panel is not refreshed.
bool CWriterMainDlg::AfterCodeEdit() {
    const drvtable::DriverBody* b = body();
    if (!b) return false;
    // A chip with an RC-trim entry: its state is what the edited option word P now holds.
    const uint8_t* o = image.area(Area::Option);
    // trimP is a word index and trimQ a bit mask. Both bytes of the word have to lie inside the
    // area: trimP 8 means bytes 16 and 17, so at least 18 bytes are needed.
    if (b->trimQ && o && 2u * b->trimP + 1 < image.areaSize(Area::Option)) {
        const uint16_t word = uint16_t(o[2 * b->trimP] | o[2 * b->trimP + 1] << 8);
        // State 1 means that at least one masked bit is set, state 2 that none is: word 0x0400
        // with mask 0x0400 gives 1, word 0x0200 gives 2.
        rcTrimState = (word & b->trimQ) ? 1 : 2;
        if (!TrimItemsForOptionState(b->trimText, rcTrimState == 1).empty()) secondTrim = 0;
    }
    processState = 0;
    newIc = 1;
    sipFlag = IsSipChip(*b) ? 1 : 0;
    MarkModified();
    RefreshChecksums();
    // The same chip is selected once more by its name, after processState, newIc and sipFlag have
    // been set for it.
    if (!SelectIcProcess(b->name, 0, {})) {
        app.ShowMessageById(129, "Error", true);
        return false;
    }
    // The hook is optional and is called only if it has been set.
    if (auto modify = paramEntries().modifyInfo) modify("TrimRCVDD=0000", 0);
    RefreshPanel();
    plat::MessageBox(app.TranslateText("You need to execute 'Menu/File/Download' to download your setting to writer"),
                     app.TranslateText("Warning"), plat::MB_OK);
    return true;
}

std::vector<std::pair<std::string, bool>> CWriterMainDlg::ChipPackages() const {
    std::vector<std::pair<std::string, bool>> out;
    const drvtable::DriverBody* b = body();
    if (!b) return out;
    const drvtable::CDriverTable& table = app.driverTable();
    const bool ldo = b->ldoTrim != 0;
    // The order of the result is that of the chip's own list, so a position in it can be stored as
    // the selected package. A chip with ldoTrim set uses the separate LDO list.
    for (uint32_t index : ldo ? b->ldoPackages : b->packages)
        out.emplace_back(table.GetPinConfigName(index, ldo), table.GetPinConfigFlag(index, ldo));
    return out;
}

std::string CWriterMainDlg::CurrentPackage() const {
    const drvtable::DriverBody* b = body();
    if (!b) return {};
    const std::vector<std::pair<std::string, bool>> list = ChipPackages();
    // A package chosen by name wins if the chip has it; case is ignored and the table's spelling
    // is returned. Otherwise the stored position decides, and one past the end gives an empty
    // name: position 3 in a list of 3.
    for (const auto& [name, convertible] : list)
        if (!packageName.empty() && plat::IEquals(name, packageName)) return name;
    const uint32_t position = b->ldoTrim ? b->selectedLdoPackage : b->selectedPackage;
    return position < list.size() ? list[position].first : std::string();
}

bool CWriterMainDlg::ConvertToDipAllowed() const {
    const drvtable::DriverBody* b = body();
    // One of the four low bits of powerFlags is required for every kind. After that kind 5 always
    // passes, and the others need a selected package whose table index is above 270, so 271 passes
    // and 270 does not.
    if (!b || !(b->powerFlags & 0x0F)) return false;
    if (b->kind == 5) return true;
    const std::vector<uint32_t>& list = b->ldoTrim ? b->ldoPackages : b->packages;
    const uint32_t position = b->ldoTrim ? b->selectedLdoPackage : b->selectedPackage;
    return position < list.size() && list[position] > 270;
}

void CWriterMainDlg::OnConvertToDip(const std::string& package, bool convert) {
    drvtable::DriverBody* b = const_cast<drvtable::DriverBody*>(body());
    if (!b) return;
    const std::vector<std::pair<std::string, bool>> list = ChipPackages();
    // The position is stored in the chip's own entry, where CurrentPackage and ConvertToDipAllowed
    // read it. The comparison is exact; an unknown name leaves the old position, and
    // CurrentPackage then falls back to that.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].first == package) (b->ldoTrim ? b->selectedLdoPackage : b->selectedPackage) = uint32_t(i);
    packageName = package;
    convertToDip = convert ? 1 : 0;
    // The writer holds what it was sent: the process goes again.
    processState = 0;
    MarkModified();
    UpdateMenuState();
    DownloadSettingChange();
    Changed();
}

// Switches the mode in the window first, whether or not a writer is there. True means that the
// writer's firmware does not fit the new mode and the warning was shown; false covers both a
// fitting firmware and a writer that could not be asked.
bool CWriterMainDlg::OnSecurityMode(bool on) {
    securityMode = on;
    Show(kCtlSecurityMode, on);
    UpdateMenuState();
    Changed();
    // block->writerType is read only after VersionEx has succeeded.
    if (!block || !link.funOperate || link.Run(seq::Op::VersionEx) != 0) return false;
    // The SC firmware is the security mode's.
    const bool securityFirmware = block->writerType == 1;
    if (securityFirmware == on) return false;
    plat::MessageBox(app.TranslateText(on ? "The current FW not apply for security mode, please turn off security mode or "
                                            "update the corresponding FW!"
                                          : "The current FW not apply for non-security mode, please turn on security mode "
                                            "or update the corresponding FW!"),
                     app.TranslateText("Warning"), plat::MB_OK | plat::MB_ICONWARNING);
    return true;
}

void CWriterMainDlg::OnMovedFunctionKey() {
    messages.push_back("This function has been moved to the background, please use \"Shift + Ctrl + Alt + T\"!");
    Changed();
}

// The key works only with autoConnect off, the opposite of StatusTimerWanted, so a poll comes
// either from the timer or from the key. False also means that a poll is still running or that
// polls are stopped.
bool CWriterMainDlg::OnPollKey() { return !autoConnect && link.funOperate && TryStartPoll(); }

// ---- the status timer ----

void CWriterMainDlg::StopStatusTimer() {
    // Set before the wait, so that TryStartPoll turns down new requests while the running poll
    // comes to its end.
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

// Only lifts the ban; the next poll comes when TryStartPoll is called again.
void CWriterMainDlg::StartStatusTimer() { pollsStopped_ = false; }

bool CWriterMainDlg::OnResetCounters() {
    if (plat::MessageBox(app.TranslateText(LoadString(41)), app.TranslateText("Warning"),
                         plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
        return false;
    app.UpdateCounters(2, false);
    return true;
}

bool CWriterMainDlg::IsMainDialog() const { return app.mainDialog == this; }

// Hands the work to the runner, as the three methods below do. CheckFileChanged reads a result of
// 0 as work that did not start.
int CWriterMainDlg::StartWork(std::function<int()> worker) { return runner.StartWork(std::move(worker)); }

int CWriterMainDlg::SendWriterLcdData(int mode, int value) { return runner.SendWriterLcdData(mode, value); }

int CWriterMainDlg::DownloadProcessSettings() { return runner.DownloadProcessSettings(); }
int CWriterMainDlg::SetUpLoadedIc(bool cont) { return runner.SetUpLoadedIc(cont); }

void CWriterMainDlg::CheckFileChanged() {
    // The message box below can lead to a further activation of the window, and the flag keeps
    // that from asking twice. Every way out of this method has to clear it, or no later change
    // would be noticed.
    if (reloadCheck_.exchange(true)) return;
    const std::string path = app.currentFile;
    std::error_code ec;
    // With the error code a missing or unreadable file does not throw; the check simply ends
    // below. A watched file with no stored time counts as changed.
    const auto time = std::filesystem::last_write_time(path, ec);
    // A writer run uses the image: the question waits for an activation after it.
    if (busy || ec || path.empty() || path != watchedPath_ || (watchedTime_ && *watchedTime_ == time)) {
        reloadCheck_ = false;
        return;
    }
    // Stored before the question, so that after a No the same change is not asked about again.
    watchedTime_ = time;
    // File times run on a clock of their own, so the value is converted to the system clock before
    // it can become calendar time. The result serves the debug output only.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time)));
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[80] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S %W-%A", &local);
    plat::DebugOutput(stamp);
    const int answer = plat::MessageBox(path + "\r\n\r\n" + app.TranslateText(LoadString(204)), app.TranslateText("Reload"),
                                        plat::MB_YESNO | plat::MB_ICONINFORMATION);
    if (answer != plat::IDYES) {
        reloadCheck_ = false;
        return;
    }
    // Loading may change lowVoltage, so the value in force is put back afterwards, whether or not
    // the load succeeded.
    const int32_t keptLowVoltage = lowVoltage;
    const bool loaded = LoadProgrammingFile(path);
    lowVoltage = keptLowVoltage;
    // The reload stands even if no writer is ready or its firmware is refused; only the download
    // that would follow is left out.
    if (!loaded || !block || block->writerState != 0 || !EnsureWriterFirmware(false)) {
        reloadCheck_ = false;
        return;
    }
    // The download ends the check; a run that did not start ends it here.
    if (!StartWork([this] {
            const int r = runner.DownloadWorker();
            reloadCheck_ = false;
            return r;
        }))
        reloadCheck_ = false;
}

bool CWriterMainDlg::StatusTimerWanted() const {
    // Without a block the mode counts as 0, but link.funOperate still has to be there.
    const int mode = block ? block->runMode : 0;
    return (mode == 0 || mode == 1) && autoConnect && link.funOperate;
}

bool CWriterMainDlg::TryStartPoll() {
    // No poll while an operation talks to the writer.
    if (pollsStopped_) return false;
    bool expected = false;
    // The change from false to true succeeds for one caller only. The flag is up before the thread
    // exists, so StopStatusTimer cannot miss a poll that is just starting.
    if (!pollRunning_.compare_exchange_strong(expected, true)) return false;
    // The last poll's thread has ended its work; it is joined before the next one starts.
    if (pollThread_.joinable()) pollThread_.join();
    // Assigning to a std::thread that is still joinable would terminate the program, so the join
    // above has to come first.
    pollThread_ = std::thread([this] { PollWriter(); });
    return true;
}

void CWriterMainDlg::PollWriter() {
    // Runs on the poll's own thread: it talks to the writer and notes what the window shows, which
    // ApplyPoll takes over on the window's thread.
    PollOutcome out;
    if (block && link.funOperate) {
        const int answer = link.Run(seq::Op::WriterStatus);
        // The answer is passed on only for a connected writer; ApplyPoll looks in it for 253.
        if (block->writerState == 0) out.answered = answer;
        if (block->writerState == 1) {
            out.reset = true;
            // The known identity is discarded before reconnecting, because another writer may be
            // attached now. 9 is the model used wherever none is known.
            block->firmwareVersion = 0;
            block->writerModel = 9;
            link.Run(seq::Op::Disconnect);
            const int status = connectionStatus;
            // Connect may show its status only if the last poll was connected (status 0), so a
            // writer that stays away is not reported on each poll. The flag is back at 1 right
            // after the call.
            block->showStatus = status == 0 ? 1 : 0;
            const int model = link.Run(seq::Op::Connect);
            block->showStatus = 1;
            // Only models 1, 3 and 5 are checked; any other answer from Connect passes as 0 and is
            // judged by the writer's state below.
            const int check = model == 1 || model == 3 || model == 5 ? CheckWriterFirmware(model) : 0;
            if (check == 2 || check == 3) {
                // Result 2 of the check becomes status 3 and result 3 becomes status 5. A message
                // goes out only if that differs from the last status.
                out.status = check == 2 ? 3 : 5;
                if (out.status != status) {
                    if (check == 2) app.SendStatusById(1, " (SID-02)", true, app.mainWindow);
                    else app.SendStatusById(153, "", true, app.mainWindow);
                }
                out.changed = out.status != status;
                link.Run(seq::Op::Disconnect);
            } else if (link.Run(seq::Op::WriterStatus), block->writerState == 0) {
                // The condition runs WriterStatus before it reads writerState, so the state tested
                // belongs to the new connection.
                app.SendStatusById(31, "", true, app.mainWindow);
                out.status = 0;
                link.Run(seq::Op::VersionEx);
                // The writer information: its firmware word and whether it is the trim-LDO variant.
                uint8_t info[8] = {};
                const programming::DataArea kept = block->generalBuffer;
                // The command fills whatever generalBuffer points to. Here that is a local array,
                // so the old buffer is put back even if the call fails, before the array goes out
                // of scope.
                block->generalBuffer = {info, 8};
                const bool infoRead = link.Run(seq::Op::DeviceInfo) == 0;
                block->generalBuffer = kept;
                // The firmware word is in bytes 2 and 3, low byte first: 0x12 and 0x03 give
                // 0x0312, and the 3 in the upper byte also marks the trim-LDO variant. If the read
                // fails, the version held in block is used.
                const int32_t w = infoRead ? (info[2] | info[3] << 8) : block->firmwareVersion;
                const bool trimLdo = infoRead && info[3] == 3;
                out.writerCode = uint32_t(w);
                out.scWriter = block->writerType == 1;
                const std::string writerName = WriterName(trimLdo, model);
                const char* name = writerName.c_str();
                // With word 0x0312 and minimumVersion 5 the label ends in "0312_05"; with
                // minimumVersion 0 the last part is left out.
                out.label = block->minimumVersion
                                ? plat::StrPrintf("F/W: %s %04X_%02X", name, unsigned(w), block->minimumVersion)
                                : plat::StrPrintf("F/W: %s %04X", name, unsigned(w));
                const int corrected = ClassifyWriter(model, block->firmwareVersion);
                block->writerModel = corrected;
                // Decides whether this writer can be used: model 3 needs writerPurpose 256 as
                // well. Any other model leaves a text in unsupported for the window to show.
                out.initialised = corrected == 0 || corrected == 1 || corrected == 5 ||
                                  (corrected == 3 && block->writerPurpose == 256);
                if (out.initialised && (corrected == 3 || corrected == 5)) {
                    // The writer's identification bytes: the last 20 of its information block.
                    std::vector<uint8_t> block15(312, 0);
                    const programming::DataArea kept15 = block->writerInformation;
                    block->writerInformation = {block15.data(), 312};
                    // Bytes 292 to 311 are copied, so out.serial must have room for 20. If the
                    // read fails it keeps its default, and the writer still counts as initialised.
                    if (link.Run(seq::Upload(seq::Data::WriterInformation)) == 0)
                        std::copy(block15.begin() + 292, block15.end(), out.serial.begin());
                    block->writerInformation = kept15;
                }
                if (!out.initialised)
                    out.unsupported = app.TranslateText(model == 6 ? LoadString(32874) : LoadString(141));
                out.changed = true;
            } else {
                // Model 0 gives status 2, models 1, 3 and 5 give 4, anything else 1. ApplyPoll
                // withdraws firmwareAccepted for status 1 only.
                out.status = model == 0 ? 2 : model == 1 || model == 3 || model == 5 ? 4 : 1;
                const char* suffix = out.status == 2 ? " (SID-01)" : out.status == 4 ? " (SID-02)" : "";
                // A repeated failure stays silent.
                if (out.status != status) app.SendStatusById(1, suffix, true, app.mainWindow);
                out.changed = out.status != status;
                link.Run(seq::Op::Disconnect);
            }
        } else if (block->writerState == 3) {
            // A writer in fault is identified afresh, as one that stopped answering.
            block->firmwareVersion = 0;
            block->writerModel = 9;
            out.reset = true;
            out.changed = true;
        }
    }
    {
        // The lock covers only the hand-over, so the window never waits for the writer's slow
        // answers. An outcome that was not yet taken is replaced.
        std::lock_guard lock(pollMutex_);
        pending_ = out;
        pollPending_ = true;
    }
    // Told while still marked running, so that nobody destroys this object or the window meanwhile.
    if (pollDone) pollDone();
    // This has to stay the last step: once the flag is down, StopStatusTimer returns and another
    // poll may start.
    pollRunning_ = false;
}

// Takes over the last poll's outcome; without a pending one it returns at once. The outcome is
// copied under the lock and used after it, so the messages and menu work below do not hold up the
// poll's thread.
void CWriterMainDlg::ApplyPoll() {
    PollOutcome out;
    {
        std::lock_guard lock(pollMutex_);
        if (!pollPending_) return;
        out = pending_;
        pollPending_ = false;
    }
    // Applied first, because one outcome can carry both a reset and a new writer: the old state is
    // cleared here and writerInitialised is set again further down.
    if (out.reset) {
        processState = 0;
        texts[kCtlFirmwareLabel] = "";
        writerInitialised = writerInitialising = 0;
    }
    // A negative status means that the poll learnt nothing new about the connection, so the old
    // one stands.
    if (out.status >= 0) {
        if (out.status == 1) firmwareAccepted = 0;
        connectionStatus = out.status;
    }
    if (!out.label.empty()) texts[kCtlFirmwareLabel] = out.label;
    // A code of 0 means that no firmware word was read; the previous code and scWriter then stay
    // together.
    if (out.writerCode) {
        writerCode = out.writerCode;
        scWriter = out.scWriter;
    }
    if (out.initialised) {
        writerInitialised = 1;
        // FirmwareAccepted compares writerCode and may use scWriter, so it has to follow their
        // update above.
        firmwareAccepted = FirmwareAccepted() ? 1 : 0;
        writerSerial = out.serial;
        OnStatusMessage(256, "Initial Writer OK !");
    }
    if (!out.unsupported.empty()) OnStatusMessage(257, out.unsupported);
    // A connected writer that is still starting up answers 253: said once, and once it is over.
    if (out.answered == 253 && !writerInitialising) {
        OnStatusMessage(256, "Initial Writer ......");
        writerInitialising = 1;
        out.changed = true;
    } else if (out.answered >= 0 && out.answered != 253 && writerInitialising) {
        OnStatusMessage(256, "Initial Writer OK !");
        writerInitialising = 0;
        out.changed = true;
    }
    // The window that stands in for this one (a panel) hears of the writer too; in Security Mode
    // nobody does.
    if (!securityMode) {
        // The receiver gets the number as the four raw bytes of a uint32_t packed in a string. The
        // length is given explicitly because those bytes contain zeros, which would end a C string
        // early.
        const uint32_t value = out.changed || firmwareAccepted ? 1 : 0;
        app.SendText(app.mainWindow, kStatusWriter, std::string(reinterpret_cast<const char*>(&value), 4));
    }
    // Done after all fields are in place, as the menu is derived from them.
    if (out.changed) UpdateMenuState();
    Changed();
}

int CWriterMainDlg::CheckWriterFirmware(int model) {
    // The writer's information block tells whether its firmware is one the programmer can talk
    // to: a writer that gives none is not reached (2), one without the mark of a valid block, or a
    // module writer with another firmware, runs firmware that is not valid here (3).
    uint8_t info[8] = {};
    const programming::DataArea kept = block->generalBuffer;
    // The reply goes into a local array for this one call, and the former buffer is restored
    // before the result is judged.
    block->generalBuffer = {info, 8};
    const int r = link.Run(seq::Op::DeviceInfo);
    block->generalBuffer = kept;
    if (r) return 2;
    if (info[4] != '=' || info[5] != 0xC2) return 3;
    // The word is read low byte first, as in PollWriter. Only the module writer is held to one
    // particular firmware here; for the others FirmwareAccepted weighs it against the chip.
    if (model == 5 && uint32_t(info[2] | info[3] << 8) != FirmwareCodeByPrefix("Gangpress8-8_")) return 3;
    return 0;
}

uint32_t CWriterMainDlg::ExpectedFirmware() const {
    const drvtable::DriverBody* b = body();
    // With no chip the device code is 0 and the second argument says so, so that 0 is not taken
    // for a real code.
    return ExpectedFirmwareCode(b ? b->deviceCode : 0, b != nullptr, scWriter, writerCode);
}

bool CWriterMainDlg::FirmwareAccepted() const {
    // The table tells the firmware a chip asks for (a module writer has its own). Security Mode
    // runs a firmware of its own: there the chip's usual firmware is the wrong one.
    const int model = block ? block->writerModel : 9;
    // The comparison with securityMode works as an exclusive or: a matching code is accepted with
    // the mode off and refused with it on, and a different code the other way round.
    if (model == 5) return (writerCode == FirmwareCodeByPrefix("Gangpress8-8_")) != securityMode;
    return (writerCode == ExpectedFirmware()) != securityMode;
}

// Sees to it that the writer can take a download for this chip, offering an update if not. True
// means that the firmware fits or that the update dialog succeeded; each failure has already shown
// its own message. skipCompare goes straight to the update.
bool CWriterMainDlg::EnsureWriterFirmware(bool skipCompare) {
    const int model = block ? block->writerModel : 9;
    // The module writer runs a firmware of its own; every other writer the one the table names
    // for the chip, as the firmware taken by the poll is weighed.
    if (model == 5) {
        // There is no update path for the module writer here: a different code ends with message
        // 153.
        if (writerCode != FirmwareCodeByPrefix("Gangpress8-8_")) {
            app.ShowMessageById(153, "Error", true);
            return false;
        }
        return true;
    }
    const uint32_t expected = ExpectedFirmware();
    const std::string folder = plat::JoinPath(app.programFolder(), "WriterFW");
    if (!skipCompare) {
        if (!FirmwareUpdateNeeded(folder, writerCode, writerVersion, expected, false)) return true;
        plat::MessageBox(app.TranslateText("Update Firmware to proceed"), app.TranslateText("Warning!!!"),
                         plat::MB_OK | plat::MB_ICONWARNING);
    }
    // Result 0 means that the chip is not supported and 2 that the file is missing from the
    // folder. With any other result the update dialog is tried, if one has been set.
    const FirmwareFileFound f = FindFirmwareFile(folder, expected, false);
    if (f.result == 0)
        plat::MessageBox(app.TranslateText("This IC is not supported now by the current software version!"),
                         app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (f.result == 2)
        plat::MessageBox(app.TranslateText("ERR_0040: No F/W File found in directory \"WriterFW\""),
                         app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (!firmwareUpdateDialog)
        plat::MessageBox(app.TranslateText(LoadString(153)), app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (firmwareUpdateDialog()) {
        // Called on the window's thread, before the download's worker starts. The writer runs
        // the chip's usual firmware now, which is not the security mode's.
        if (securityMode) {
            securityMode = false;
            Show(kCtlSecurityMode, false);
            UpdateMenuState();
            Changed();
        }
        return true;
    }
    return false;
}

bool CWriterMainDlg::OnCountdownTick() {
    // Each tick above zero counts down and returns true; the tick that finds zero ends the
    // countdown. Starting from 2 the results are true, true, false.
    if (countdown > 0) {
        --countdown;
        return true;
    }
    countdownRunning = false;
    return false;
}

}  // namespace burnstation
