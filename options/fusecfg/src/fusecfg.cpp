// fusecfg, the option editor library: every export builds one option model for one chip, works on
// one option file and deletes the model before it returns. MicFig runs the option dialog over it.
#include <QApplication>
#include <QThread>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chipinfo/bodyinfo.h"
#include "fusecfg/configdialog.h"
#include "fusecfg/pagelogic.h"
#include "machine/iceport.h"
#include "machine/machine.h"
#include "optmodel/brand.h"
#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/userdir.h"

namespace {

using optmodel::Model;

// Qt's libraries cannot be unloaded cleanly (they leave allocations behind), and hosts load this
// library for one call at a time: once in, they stay.
const bool kQtKept = [] {
    void* core = ::dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (core) ::dlclose(core);
    return core != nullptr;
}();

// The library-wide state, filled when the library loads.
struct LibraryState {
    std::string ownDir;
    optmodel::BrandSettings brand;
    bool internalSite = false;
    std::string appDataPath;
    int partialInfo = 0, partialSize = 0;
    optmodel::SiteList notOpen, open;
    hw::CMachine* machine = nullptr;  // iceport's debug target

    LibraryState() {
        ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&plat::ModuleDirOf));
        // The site-verification library beside the host program widens what this site may see.
        plat::Module verify;
        plat::LoadOptions opt;
        opt.ownDir = plat::SelfExeDir();
        opt.plainNameOnly = true;
        if (verify.Load("QConfigVerify.dll", opt)) {
            using VerifyFn = int (*)(const char*, int);
            std::string path = plat::JoinPath(plat::SelfExeDir(), "QConfigVerify.dll");
            if (auto fn = verify.Symbol<VerifyFn>("VerifyQConfig")) internalSite = fn(path.c_str(), 0) != 0;
        }
        brand = optmodel::LoadBrandSettings(ownDir);
        appDataPath = plat::QxCommonAppDataDir();
    }
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

// A model set up with the library's settings. The site lists start empty for every export.
void Prepare(Model& m) {
    LibraryState& s = State();
    s.notOpen.Clear();
    s.open.Clear();
    m.internalSite = s.internalSite;
    m.partialInfo = s.partialInfo;
    m.partialSize = s.partialSize;
    m.notOpen = &s.notOpen;
    m.open = &s.open;
    m.cfgSuffix = s.brand.cfgSuffix;
    m.brandDefault = s.brand.isDefault != 0;
}

bool Usable(const char* chip, const char* path) { return chip && path && *chip && *path; }

// Option file and chip file read and the model made consistent; false after an error box.
bool LoadPrepared(Model& m, const char* chip, const char* path, bool quietWithoutFile) {
    bool read = m.ReadOptionFile(chip, path);
    // Without a file, quietWithoutFile starts from the defaults. A file that is there but cannot
    // be read (damaged, of another chip) is the user's: it is never replaced by the defaults, only
    // by the option dialog.
    if (!read && !(quietWithoutFile && m.lastError == optmodel::kErrOpenOpt)) {
        optmodel::ReportLibraryError(m.lastError, &m);
        return false;
    }
    if (!m.LoadChipConfig(chip, State().ownDir)) {
        optmodel::ReportLibraryError(m.lastError, &m);
        return false;
    }
    m.Settle(read);
    return true;
}

// The number at the start of a selection text: digits up to the first other character.
bool LeadingNumber(const std::string& text, unsigned* out) {
    size_t i = 0;
    uint64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= 0xFFFFFFFFu) v = v * 10 + (text[i++] - '0');
    *out = static_cast<unsigned>(v);
    return i > 0 && v <= 0xFFFFFFFFu;
}

int SetFrequency(const char* chip, const char* path, unsigned frequency, const char* optionName) {
    if (!Usable(chip, path)) return 0;
    Model m;
    Prepare(m);
    if (!LoadPrepared(m, chip, path, false)) return 0;
    m.SyncAllSelections();
    if (optmodel::Option* o = m.FindOption(optionName)) {
        for (size_t i = 0; i < o->selections.size(); ++i) {
            unsigned n = 0;
            if (!m.IsSelectable(*o, o->selections[i]) || !LeadingNumber(o->selections[i].description, &n) ||
                n != frequency)
                continue;
            m.SelectAndStore(*o, static_cast<int>(i));
            if (m.faults) break;
            if (!m.WriteOptionFile(path)) optmodel::ReportLibraryError(m.lastError, &m);
            break;
        }
    }
    return m.lastError == 0 ? 1 : 0;
}


// The entry points MicFig binds, and the libraries that hold them for the call.
struct Bindings {
    plat::Module flashfeed, iceport, probeflash;
    int (*quickLoad)(const char*) = nullptr;
    hw::CMachine* (*getMachine)() = nullptr;
    hw::CMachine* (*setExecMode)(const char*) = nullptr;
    int32_t (*readRealChipIdVer)(uint16_t*, uint8_t*) = nullptr;
    int32_t (*isconnect)() = nullptr;
    int32_t (*xconnect)(int32_t) = nullptr;
    int32_t (*getSystemStatus)(int32_t) = nullptr;
    void* fwInfo = nullptr;
    void* hwId = nullptr;
    void* productMatch = nullptr;

    void Bind() {
        if (flashfeed.Load("flashfeed.dll")) quickLoad = flashfeed.Symbol<int (*)(const char*)>("DLL_QLOAD");
        if (iceport.Load("iceport.dll")) {
            getMachine = iceport.Symbol<hw::CMachine* (*)()>("GetMachine");
            setExecMode = iceport.Symbol<hw::CMachine* (*)(const char*)>("SetExecMode");
            readRealChipIdVer = iceport.Symbol<int32_t (*)(uint16_t*, uint8_t*)>("UIF_ReadRealChipIdVer");
            isconnect = iceport.Symbol<int32_t (*)()>("isconnect");
            xconnect = iceport.Symbol<int32_t (*)(int32_t)>("xconnect");
            fwInfo = iceport.RawSymbol("OCDI_GetFWInfo");
            hwId = iceport.RawSymbol("OCDI_GetHWID");
            getSystemStatus = iceport.Symbol<int32_t (*)(int32_t)>("UIF_GetSystemStatus");
        }
        if (probeflash.Load("probeflash.dll")) {
            productMatch = probeflash.RawSymbol("ProductMatch");
            // The option step only asks which adapter answers: a missing adapter is an answer, not
            // a box of the manager's own, as in every program that binds it.
            if (auto showMsg = probeflash.Symbol<void (*)(int)>("ShowMsg")) showMsg(0);
        }
    }
    // The adapter answers through the probe library and the adapter's firmware entries.
    fusecfg::AdapterAnswers Adapter() const {
        fusecfg::AdapterAnswers a;
        if (productMatch)
            a.productMatch = [f = reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t*)>(productMatch)](
                                 int32_t v, int32_t p, int32_t* found) { return f(v, p, found); };
        if (fwInfo)
            a.firmwareVersion = [f = reinterpret_cast<int32_t (*)(uint16_t*, uint16_t*, uint16_t*, char*)>(fwInfo)](
                                    uint16_t* version) { return f(version, nullptr, nullptr, nullptr) != 0; };
        if (hwId)
            a.hardwareId = [f = reinterpret_cast<int32_t (*)(char*)>(hwId)](uint8_t* id) {
                char c = 0;
                if (!f(&c)) return false;
                *id = static_cast<uint8_t>(c);
                return true;
            };
        return a;
    }
    int CheckAdapterModel(int flags) const { return fusecfg::CheckAdapterModel(flags, Adapter(), hw::kMakerVendorId); }
    bool IsAdapterAttached() const { return fusecfg::IsAdapterAttached(Adapter()); }
    bool IsIceStatusBit5() const { return getSystemStatus && (getSystemStatus(0) & 0x20); }
    void ProbeIceConnection() const {
        if (!xconnect) return;
        for (int32_t kind : {2, 4, 5, 1, 0})
            if (xconnect(kind)) return;
    }
};

class MachineTarget : public fusecfg::IceTarget {
public:
    explicit MachineTarget(hw::CMachine* m) : m_(m) {}
    int ConnectionKind() override { return m_->GetConnectionKind(); }
    bool ReadIoBoardId(uint8_t* id) override {
        hw::IceIdVersion v {};
        if (!m_->ReadIdVersion(&v)) return false;
        *id = v.ioBoard[0].type;
        return true;
    }
    void PowerOnReset() override { m_->PowerOnReset(); }
    void StartEmulation() override { m_->StartEmulation(); }
    void DownloadCode(const std::vector<uint16_t>& words) override {
        std::string image;
        for (uint16_t w : words) {
            image.push_back(static_cast<char>(w & 0xFF));
            image.push_back(static_cast<char>(w >> 8));
        }
        m_->DownloadCode(static_cast<int32_t>(words.size()), image.data());
    }

private:
    hw::CMachine* m_;
};

fusecfg::TrimInfo TrimInfoOf(const chipinfo::TRIMRCTABLE& t) {
    fusecfg::TrimInfo info;
    info.selectorIndex = t.selectorWord;
    info.selectorMask = t.selectorMask;
    for (const chipinfo::TRIMRCENTRY& e : t.entries)
        info.entries.push_back({e.code, e.second, e.flatWord, e.flatMask, e.fineWord, e.fineMask});
    return info;
}

// The live-update profile of the host: its program name with ".ini", in the per-user folder.
std::string HostProfileFile() {
    std::string exe = plat::FileNameOf(plat::SelfExePath());
    size_t dot = exe.rfind('.');
    if (dot != std::string::npos && dot > 0) exe.resize(dot);
    return State().appDataPath + "/" + exe + ".ini";
}

// The debug target's identity record and connection kind, for the [ICE_TYPE] table.
bool ReadIceIdentity(hw::CMachine* machine, uint8_t identity[12], int* kind) {
    if (!machine) return false;
    hw::IceIdVersion v {};
    if (!machine->ReadIdVersion(&v)) return false;
    std::memcpy(identity, &v, sizeof v);
    *kind = machine->GetConnectionKind();
    return true;
}

int RunMicFig(plat::Hwnd window, const char* chip, const char* optionFile, int hostKind) {
    LibraryState& s = State();
    Bindings b;
    b.Bind();
    // The target of an earlier call may be gone with the execution mode it belonged to.
    s.machine = b.getMachine ? b.getMachine() : nullptr;
    if (b.getMachine && (!s.machine || (s.machine->GetConnectionKind() != 0 && b.isconnect && !b.isconnect()))) {
        b.ProbeIceConnection();
        if (b.setExecMode) b.setExecMode("Emulation");
        s.machine = b.getMachine();
    }
    std::unique_ptr<MachineTarget> target;
    if (s.machine) target = std::make_unique<MachineTarget>(s.machine);

    Model m;
    Prepare(m);
    m.checkAdapterModel = [&b](int flags) { return b.CheckAdapterModel(flags); };
    m.readIceIdentity = [machine = s.machine](uint8_t identity[12], int* kind) { return ReadIceIdentity(machine, identity, kind); };
    bool read = m.ReadOptionFile(chip, optionFile);
    if (!read && m.lastError != optmodel::kErrOpenOpt) optmodel::ReportLibraryError(m.lastError, &m);

    fusecfg::DialogContext c;
    c.model = &m;
    c.optionFile = optionFile;
    c.hostKind = hostKind;
    c.internalSite = s.internalSite;
    c.partialInfo = s.partialInfo;
    c.notOpen = &s.notOpen;
    c.open = &s.open;
    c.machine = target.get();
    c.parent = window;
    // The trim page runs only on a USB ICE whose chip's body record describes the trim fields.
    if (target && target->ConnectionKind() == 4 && !b.IsIceStatusBit5()) {
        chipinfo::CBodyInfo bodies(s.ownDir, s.brand.drvSuffix);
        if (bodies.LoadAll())
            if (const chipinfo::BODYRECORD* body = bodies.FindBody(chip); body && body->trimRc) {
                c.trim = TrimInfoOf(*body->trimRc);
                const auto& e = c.trim.entries;
                bool differ = std::any_of(e.begin(), e.end(), [&](const auto& x) { return x.second != e[0].second; });
                c.iceTrim = !e.empty() && differ;
            }
    }
    if (c.iceTrim) {
        // The image is still empty here: the entry of code 0, else the first.
        c.trimSel = 0;
        for (size_t i = 0; i < c.trim.entries.size(); ++i)
            if (c.trim.entries[i].code == 0) {
                c.trimSel = static_cast<int>(i);
                break;
            }
    }
    if (!m.LoadChipConfig(chip, s.ownDir)) {
        optmodel::ReportLibraryError(m.lastError, &m);
        return m.lastError;
    }
    optmodel::LoadSiteLists(chip, s.notOpen, s.open);
    if (c.iceTrim && !m.hirc.empty() && target->ConnectionKind() == 4) {
        uint16_t id = 0;
        uint8_t version = 0;
        if (!b.readRealChipIdVer || !b.readRealChipIdVer(&id, &version)) c.iceTrim = false;
        for (const optmodel::Hirc& h : m.hirc)
            if (c.iceTrim && (h.word == id || h.word == 0)) {
                c.iceTrim = false;
                break;
            }
    }
    m.Settle(read);
    m.SyncAllSelections();

    c.caption = plat::StrPrintf("Configuration Options for %s -- %s", chip, optionFile);
    c.versionLine = fusecfg::VersionLine(m, s.brand.isDefault != 0, s.brand.cfgSuffix);
    if (c.iceTrim) {
        const fusecfg::TrimEntry& t = c.trim.entries[c.trimSel];
        m.SetOptionBits(t.flatIndex * 2, 0xFFFF, 0);
        m.SetOptionBits(t.fineIndex * 2, 0xFFFF, 0);
    }
    c.readRealChipId = [&b](uint16_t* id) {
        uint8_t version = 0;
        return b.readRealChipIdVer && b.readRealChipIdVer(id, &version) != 0;
    };
    c.isConnected = [&b] { return b.isconnect && b.isconnect() != 0; };
    c.checkAdapterModel = [&b](int flags) { return b.CheckAdapterModel(flags); };
    c.isAdapterAttached = [&b] { return b.IsAdapterAttached(); };
    if (b.quickLoad) c.quickLoad = [&b](const std::string& command) { return b.quickLoad(command.c_str()); };
    c.docDir = fusecfg::DocumentFolder();
    c.profileFile = HostProfileFile();

    // A host without an application object of its own gets one for the call.
    std::unique_ptr<QApplication> app;
    static int argc = 1;
    static char name[] = "fusecfg";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    fusecfg::CConfigDlg dialog(c, QApplication::activeWindow());
    return dialog.Run();
}

} // namespace

// Reads the option file (or starts from the chip's defaults when there is none), brings it in
// line with the chip's configuration file and writes it back.
BL_EXPORT void SaveOption(const char* chip, const char* optionFile, int /*hostKind*/) {
    if (!Usable(chip, optionFile)) return;
    // The adapter libraries stay loaded after the call.
    static Bindings b;
    if (!b.iceport.loaded()) b.Bind();
    // The debug target as it is now: an earlier one may be gone with its execution mode.
    hw::CMachine* machine = b.getMachine ? b.getMachine() : nullptr;
    Model m;
    Prepare(m);
    m.checkAdapterModel = [](int flags) { return b.CheckAdapterModel(flags); };
    m.readIceIdentity = [machine](uint8_t identity[12], int* kind) { return ReadIceIdentity(machine, identity, kind); };
    // A chip file that cannot be read, or whose reading or upkeep reported faults, leaves the
    // option file as it is: the boxes said what is wrong, and a build goes on with the file it has.
    if (!LoadPrepared(m, chip, optionFile, true) || m.faults) return;
    if (!m.WriteOptionFile(optionFile)) optmodel::ReportLibraryError(m.lastError, &m);
}

BL_EXPORT int SetPartialInfo(int flag, int size) {
    State().partialInfo = flag;
    State().partialSize = size;
    return flag;
}

BL_EXPORT int GetSysVolt(const char* chip, const char* optionFile, double* volt) {
    if (!Usable(chip, optionFile)) return 0;
    Model m;
    Prepare(m);
    if (!m.ReadOptionFile(chip, optionFile)) {
        optmodel::ReportLibraryError(m.lastError, &m);
        return 0;
    }
    const std::string& t = m.miscText;
    for (size_t at = 0; at < t.size();) {
        size_t n = static_cast<uint8_t>(t[at]);
        if (n == 0) break;
        std::string entry = t.substr(at + 1, n);
        at += 1 + n;
        if (entry.size() < 7 || !plat::IEquals(entry.substr(0, 7), "sysvolt")) continue;
        size_t eq = entry.rfind('=');
        if (eq == std::string::npos) {
            m.lastError = optmodel::kErrOutOfMemory;
        } else if (volt) {
            *volt = static_cast<float>(std::strtod(entry.c_str() + eq + 1, nullptr));
        }
        break;
    }
    return m.lastError == 0 ? 1 : 0;
}

BL_EXPORT int GetOptItemAddr(const char* chip, const char* name, uint16_t* offset, uint16_t* mask) {
    if (!chip || !*chip || !name) return 0;
    Model m;
    Prepare(m);
    if (!m.LoadChipConfig(chip, State().ownDir)) return 0;
    const optmodel::Option* o = m.FindOption(name);
    if (!o) return 0;
    if (offset) *offset = static_cast<uint16_t>(o->offset);
    if (mask) *mask = o->mask;
    return 1;
}

BL_EXPORT int GetVddSelection(const char* chip, const char* optionFile, double* vdd) {
    if (!Usable(chip, optionFile)) return 0;
    Model m;
    Prepare(m);
    if (!LoadPrepared(m, chip, optionFile, false)) return 0;
    if (optmodel::Option* o = m.FindOption("Vdd (for selections of Internal RC)"))
        if (optmodel::OptSel* s = m.GetSelection(*o, -1, false); s && vdd)
            *vdd = std::strtod(s->description.c_str(), nullptr);
    return m.lastError == 0 ? 1 : 0;
}

BL_EXPORT int SetHIRC(const char* chip, const char* optionFile, unsigned frequency) {
    return SetFrequency(chip, optionFile, frequency, "HIRC frequency selection");
}

BL_EXPORT int SetMIRC(const char* chip, const char* optionFile, unsigned frequency) {
    return SetFrequency(chip, optionFile, frequency, "MIRC frequency selection");
}

// Opens the option dialog on the chip's options and the option file: 1 when OK wrote the file, 2
// on Cancel, or the library error code when the chip's configuration file cannot be loaded.
BL_EXPORT int MicFig(plat::Hwnd window, const char* chip, const char* optionFile, int hostKind) {
    if (!Usable(chip, optionFile)) return optmodel::kErrOpenCfg;
    return RunMicFig(window, chip, optionFile, hostKind);
}
