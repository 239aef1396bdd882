#include "burnstation/rfiddlg.h"

#include <algorithm>
#include <cctype>

#include "burnstation/app.h"
#include "burnstation/burndata.h"
#include "burnstation/writerlink.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "programming/stateblock.h"

namespace burnstation {

namespace seq = burnseq;

namespace {

uint64_t Mask(uint32_t width) { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

// The value as the grouped hex edit shows it: digit pairs separated by "-".
std::string GroupedHex(uint64_t value, uint32_t width) {
    size_t digits = (std::max<uint32_t>(width, 1) + 3) / 4;
    digits += digits & 1;
    std::string hex = plat::StrPrintf("%0*llX", int(digits), static_cast<unsigned long long>(value));
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) out += (i ? "-" : "") + hex.substr(i, 2);
    return out;
}

// The typed digits ("-" between pairs ignored); false for anything but hex digits or more than 64
// bits.
bool ParseGrouped(const std::string& text, uint64_t* value) {
    uint64_t v = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c == '-' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        if (digits == 0 && c == '0') continue;  // leading zeros count for nothing
        if (++digits > 16) return false;
        v = v << 4 | uint64_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *value = v;
    return true;
}

}  // namespace

CRfidDlg::CRfidDlg(CProgrammerApp& app, PanelHost& main) : app_(app), main_(main) {}

int CRfidDlg::Run(const seq::Call& c) {
    if (!main_.link().funOperate) return 0xFFFF;
    auto call = [&] { return seq::Run(main_.link().funOperate, c); };
    return runOnWriter ? runOnWriter(call) : call();
}

void CRfidDlg::HandOver(int mode, const std::string& text) {
    handMode = mode;
    handText = text;
    closing = true;
}

bool CRfidDlg::OnInitDialog(int mode, const std::string& text) {
    const std::optional<std::string> folder = plat::FindNoCase(app_.programFolder(), "RFID");
    const int r = LoadRfidFolder(folder ? *folder : plat::JoinPath(app_.programFolder(), "RFID"),
                                 [this](const std::string& name) { return app_.driverTable().FindEntry(name) != nullptr; },
                                 &chips);
    if (r) {
        app_.ShowMessageById(r, "Error", true);
        HandOver(kModeNothing, {});
        return false;
    }
    const plat::AppProfile& profile = app_.profile();
    blankCheck = profile.GetInt("RFID", "BlankCheck", 1) != 0;
    program = profile.GetInt("RFID", "Program", 1) != 0;
    verify = profile.GetInt("RFID", "Verify", 1) != 0;
    countMode = std::clamp(profile.GetInt("RFID", "CountMode", 0), 0, 2);
    bool ok = true;
    switch (mode) {
    case kModeOpen: ok = Load(text); break;
    case kModeOpenDownload: ok = Load(text) && Download(); break;
    case kModeSelectIc: ok = SelectIc(text); break;
    case kModeNew: ok = NewSetting(); break;
    case kModeUpload: ok = Upload(); break;
    default: break;
    }
    if (!ok) {
        HandOver(kModeNothing, {});
        return false;
    }
    if (closing) return false;
    if (current.empty() && !chips.empty()) current = chips.begin()->first;
    if (option < 0) ShowOption(0);
    UpdateTitle();
    return true;
}

std::vector<std::string> CRfidDlg::IcNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : chips) out.push_back(name);
    return out;
}

const RfidChipDef* CRfidDlg::chip() const {
    auto it = chips.find(current);
    return it == chips.end() ? nullptr : &it->second;
}

std::vector<std::string> CRfidDlg::EditableKeys() const {
    std::vector<std::string> keys;
    if (const RfidChipDef* c = chip())
        for (const char* key : kRfidKeys)
            if (const RfidOptionDef* o = c->Find(key); o && o->editable) keys.push_back(key);
    return keys;
}

std::string CRfidDlg::FixedText() const {
    std::string out;
    if (const RfidChipDef* c = chip())
        for (const char* key : kRfidKeys)
            if (const RfidOptionDef* o = c->Find(key); o && !o->editable)
                out += plat::StrPrintf("%s: %llXH\n", key, static_cast<unsigned long long>(o->value));
    return out;
}

const RfidOptionDef* CRfidDlg::ShownOption() const { return const_cast<CRfidDlg*>(this)->Shown(); }

RfidOptionDef* CRfidDlg::Shown() {
    const std::vector<std::string> keys = EditableKeys();
    auto it = chips.find(current);
    if (it == chips.end() || option < 0 || size_t(option) >= keys.size()) return nullptr;
    return &it->second.options[keys[size_t(option)]];
}

bool CRfidDlg::CheckShownValue() {
    if (main_.busy()) return true;
    RfidOptionDef* o = Shown();
    if (!o) return true;
    uint64_t v = o->value;
    if (o->kind == 0) {
        if (chosen >= 0 && size_t(chosen) < o->choices.size()) v = o->choices[size_t(chosen)].first;
    } else if (!ParseGrouped(typed, &v) || (v & ~Mask(o->width))) {
        app_.ShowMessage(app_.TranslateText(LoadString(63)) +
                             plat::StrPrintf("%llXh", static_cast<unsigned long long>(Mask(o->width))),
                         app_.mainWindow, "Error", false);
        return false;
    }
    if (v != o->value) changed = true;
    o->value = v;
    if (o->kind == 1) typed = GroupedHex(v, o->width);
    return true;
}

bool CRfidDlg::AskToSave() {
    if (!changed || transferred) return true;
    const int answer = HookedMessageBox(app_, app_.TranslateText(LoadString(64)),
                                        app_.TranslateText("Save Prompt"), plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDYES && !SaveAs()) return false;
    changed = false;
    return true;
}

void CRfidDlg::ResetValues(RfidChipDef& c) {
    for (auto& [key, o] : c.options)
        if (o.editable) o.value = 0;
}

bool CRfidDlg::SwitchIc(const std::string& name) {
    if (plat::IEquals(name, current)) return true;
    if (!CheckShownValue() || !AskToSave()) return false;
    if (auto it = chips.find(current); it != chips.end()) ResetValues(it->second);
    for (const auto& [known, c] : chips)
        if (plat::IEquals(known, name)) current = known;
    MakeContextIc();
    option = -1;
    ShowOption(0);
    return true;
}

void CRfidDlg::ShowOption(int index) {
    if (option >= 0 && index != option && !CheckShownValue()) return;
    option = index;
    const RfidOptionDef* o = Shown();
    if (!o) {
        option = EditableKeys().empty() ? -1 : option;
        typed.clear();
        return;
    }
    status = app_.TranslateText(o->label);
    typed = o->kind == 1 ? GroupedHex(o->value, o->width) : std::string();
    chosen = 0;
    for (size_t i = 0; i < o->choices.size(); ++i)
        if (o->choices[i].first == o->value) {
            chosen = int(i);
            break;
        }
}

int CRfidDlg::RunOperation(int control) {
    const seq::Op op = control == kCtlBlankCheck ? seq::Op::BlankCheck
                       : control == kCtlProgram  ? seq::Op::Program
                       : control == kCtlVerify   ? seq::Op::Verify
                                                 : seq::Op::Read;
    main_.StopPolls();
    const int r = Run(op);
    main_.StartPolls();
    if (control == kCtlProgram && r == 0) {
        OnAuto();
        app_.UpdateCounters(1, true);
    }
    return r;
}

void CRfidDlg::OnAuto() {
    // The Process boxes and the count mode are kept for the next start.
    plat::AppProfile profile = app_.profile();
    profile.WriteInt("RFID", "BlankCheck", blankCheck ? 1 : 0);
    profile.WriteInt("RFID", "Program", program ? 1 : 0);
    profile.WriteInt("RFID", "Verify", verify ? 1 : 0);
    profile.WriteInt("RFID", "CountMode", countMode);
}

bool CRfidDlg::OnReset() {
    if (HookedMessageBox(app_, app_.TranslateText(LoadString(41)), app_.TranslateText("Warning"), plat::MB_YESNO) !=
        plat::IDYES)
        return false;
    app_.UpdateCounters(2, false);
    return true;
}

void CRfidDlg::MakeContextIc() {
    const programming::IcInfoRecord* ic = main_.context().icRecord;
    if ((!ic || !plat::IEquals(ic->name, current)) && app_.driverTable().FindEntry(current)) {
        main_.LoadIc(current, false);
        // Loading the chip freed the image the main window shows.
        ImageChanged();
    }
}

bool CRfidDlg::WriterReady() {
    if (main_.writerReady() && main_.link().funOperate) return true;
    app_.ShowMessageById(106, "Error", true);
    return false;
}

void CRfidDlg::UpdateTitle() {
    title = app_.swName() + " for RFID" + (app_.currentFile.empty() ? "" : "  -  " + plat::FileNameOf(app_.currentFile));
}

bool CRfidDlg::NewSetting() {
    if (!CheckShownValue() || !AskToSave()) return false;
    main_.image().Clear();
    ImageChanged();
    app_.currentFile = plat::JoinPath(app_.programFolder(), "Untitle.OPN");
    current = chips.empty() ? std::string() : chips.begin()->first;
    for (auto& [name, c] : chips) ResetValues(c);
    countMode = 0;
    changed = transferred = false;
    option = -1;
    ShowOption(0);
    UpdateTitle();
    return true;
}

bool CRfidDlg::SelectIc(const std::string& name) {
    const drvtable::ChipEntry* entry = app_.driverTable().FindEntry(name);
    std::string known;
    for (const auto& [n, c] : chips)
        if (plat::IEquals(n, name)) known = n;
    if (!entry || entry->kind != 6 || known.empty()) {
        HandOver(kModeSelectIc, name);
        return true;
    }
    if (!WriterReady()) return false;
    if (!CheckShownValue() || !AskToSave()) return false;
    main_.image().Clear();
    current = known;
    main_.LoadIc(known, false);
    // The context's IC gives the size of the data area the writer starts from.
    const programming::IcInfoRecord* ic = main_.context().icRecord;
    main_.ReplaceDataImage(std::vector<uint8_t>(ic ? ic->dataSize : 0, 0xFF));
    ImageChanged();
    app_.currentFile = plat::JoinPath(app_.programFolder(), known + (plat::IEquals(known, "QX81R36") ? ".V58" : DefaultSaveExtension(6, false)));
    option = -1;
    ShowOption(0);
    UpdateTitle();
    main_.StopPolls();
    Run(seq::Download(seq::Data::DriverAndFile));
    main_.StartPolls();
    return true;
}

bool CRfidDlg::Download() {
    if (!CheckShownValue()) return false;
    const RfidChipDef* c = chip();
    if (!c || !WriterReady()) return false;
    // The IC is the context's current one, and the packed fields its data image, which the
    // download image carries to the writer.
    MakeContextIc();
    main_.ReplaceDataImage(PackRfidImage(*c));
    if (main_.body()) main_.BuildDownloadImage();
    ImageChanged();
    main_.StopPolls();
    const int r = Run(seq::Download(seq::Data::DriverAndFile));
    main_.StartPolls();
    if (r == 0) transferred = true;
    return r == 0;
}

bool CRfidDlg::Upload() {
    // The context's IC, when it has one, must be an RFID chip; the data is the image it holds.
    const programming::ProgrammingContext& context = main_.context();
    auto it = chips.find(current);
    if ((context.icRecord && context.icRecord->kind != 6) || it == chips.end()) {
        HandOver(kModeUpload, {});
        return true;
    }
    const uint8_t* data = context.dataImage;
    const std::vector<uint8_t> image(data, data + (data ? std::max(context.dataImageSize, 0) : 0));
    if (!UnpackRfidImage(image, &it->second)) return false;
    changed = transferred = true;
    option = -1;
    ShowOption(0);
    return true;
}

bool CRfidDlg::Save(const std::string& path) {
    if (!CheckShownValue()) return false;
    const RfidChipDef* c = chip();
    if (!c) return false;
    const std::vector<uint8_t> bytes = BuildRopFile(app_.swName(), *c, uint8_t(countMode));
    if (!plat::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        app_.ShowMessageById(67, "Error", true);
        return false;
    }
    changed = false;
    app_.currentFile = path;
    UpdateTitle();
    return true;
}

bool CRfidDlg::SaveAs() {
    std::string path = askSavePath ? askSavePath() : std::string();
    if (path.empty()) return false;
    if (!plat::IEquals(plat::ExtensionOf(path), ".rop")) path += ".rop";
    return Save(path);
}

bool CRfidDlg::Load(const std::string& path) {
    if (!app_.CheckFileExists(path, true)) return false;
    main_.image().Clear();
    ImageChanged();
    const std::optional<std::string> bytes = plat::ReadFileBytes(path);
    // Read into copies: a file that sets nothing leaves the window as it was.
    std::map<std::string, RfidChipDef> read = chips;
    std::string ic = current;
    uint8_t mode = uint8_t(countMode);
    if (!bytes || !ReadRopFile(std::vector<uint8_t>(bytes->begin(), bytes->end()), &read, &ic, &mode)) {
        app_.ShowMessageById(18, "Error", true);
        return false;
    }
    chips = std::move(read);
    current = ic;
    countMode = mode <= 2 ? mode : 0;
    changed = transferred = false;
    app_.currentFile = path;
    option = -1;
    ShowOption(0);
    UpdateTitle();
    return true;
}

bool CRfidDlg::Open(const std::string& path, bool download) {
    if (!plat::IEquals(plat::ExtensionOf(path), ".rop")) {
        if (!CheckShownValue() || !AskToSave()) return false;
        HandOver(download ? kModeOpenDownload : kModeOpen, path);
        return true;
    }
    if (!CheckShownValue() || !AskToSave()) return false;
    return Load(path) && (!download || Download());
}

}  // namespace burnstation
