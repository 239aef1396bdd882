// fusecfg, the option editor library: every export builds one option model for one chip, works on
// one option file and deletes the model before it returns. The option dialog is not part of it
// yet, so MicFig is not exported.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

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

// The library-wide state, filled when the library loads.
struct LibraryState {
    std::string ownDir;
    optmodel::BrandSettings brand;
    bool internalSite = false;
    std::string appDataPath;
    int partialInfo = 0, partialSize = 0;
    optmodel::SiteList notOpen, open;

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
    if (!read && !(quietWithoutFile && m.lastError == optmodel::kErrOpenOpt)) {
        optmodel::ReportLibraryError(m.lastError, &m);
        if (!quietWithoutFile) return false;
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

} // namespace

// Reads the option file (or starts from the chip's defaults when there is none), brings it in
// line with the chip's configuration file and writes it back.
BL_EXPORT void SaveOption(const char* chip, const char* optionFile, int /*hostKind*/) {
    if (!Usable(chip, optionFile)) return;
    Model m;
    Prepare(m);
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
