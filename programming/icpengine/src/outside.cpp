#include "icpengine/outside.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "icptext/icptext.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace icpengine {

namespace {

plat::LoadOptions In(const std::string& folder) {
    plat::LoadOptions o;
    o.ownDir = folder;
    return o;
}

void Box(const char* text) { plat::MessageBox(icptext::IcpLocalizeText(text), "", plat::MB_OK); }

// The IC manager stays bound for the life of the engine module.
struct IcManager {
    plat::Module module;
    icmanager::InitialFn initial = nullptr;
    icmanager::NewFileFn newFile = nullptr;
    icmanager::UpdateCoverDataFn update = nullptr;
    icmanager::ReleaseDataFn release = nullptr;
};
IcManager& Manager() {
    static IcManager m;
    return m;
}

} // namespace

bool Outside::LoadBuilder(const std::string& chip) {
    builder_.Unload();
    initial_ = nullptr;
    if (!builder_.Load(builder::kModule, In(folder_))) {
        icptext::IcpReportError("LoadLibrary ddfmaker_tapbridge.dll failed");
        return false;
    }
    initial_ = builder_.Symbol<builder::InitialAreaInfoFn>("InitialAreaInfo");
    areaData_ = builder_.Symbol<builder::GetAreaDataFn>("GetAreaData");
    releaseArea_ = builder_.Symbol<builder::ReleaseAreaDataFn>("ReleaseAreaData");
    trimData_ = builder_.Symbol<builder::GetTrimDataFn>("GetTrimData");
    releaseTrim_ = builder_.Symbol<builder::ReleaseTrimDataFn>("ReleaseTrimData");
    eeAddClk_ = builder_.Symbol<builder::GetEEADDClkFn>("GetEEADDClk");
    if (!initial_ || !areaData_ || !releaseArea_ || !trimData_ || !releaseTrim_ || !eeAddClk_) {
        builder_.Unload();
        initial_ = nullptr;
        return false;
    }
    initial_(chip.c_str(), 0, 0, 0, "");
    return true;
}

bool Outside::AreaData(const std::vector<uint8_t>& option, std::vector<uint8_t>* a, std::vector<uint8_t>* b) {
    a->clear();
    b->clear();
    if (!initial_) return false;
    uint8_t *pa = nullptr, *pb = nullptr, *px = nullptr;
    int la = 0, lb = 0, lx = 0;
    const int ok = areaData_(&pa, &la, &pb, &lb, &px, &lx, 0, option.data(), int(option.size()));
    if (ok) {
        if (pa && la > 0) a->assign(pa, pa + la);
        if (pb && lb > 0) b->assign(pb, pb + lb);
    }
    releaseArea_(&pa, &pa, &pb, &px);
    return ok != 0;
}

bool Outside::TrimData(const std::vector<uint8_t>& option, std::vector<uint8_t>* data) {
    data->clear();
    if (!initial_) return false;
    uint8_t* p = nullptr;
    int size = 0;
    if (!trimData_(option.data(), int(option.size()), &p, &size)) return false;
    if (p && size > 0) data->assign(p, p + size);
    releaseTrim_(&p);
    return true;
}

uint8_t Outside::EeAddClk() {
    uint8_t clock = 0;
    if (eeAddClk_ && !eeAddClk_("EEADDClk", &clock, 1)) clock = 0;
    return clock;
}

void Outside::BindIcManager() {
    IcManager& m = Manager();
    if (m.initial) return;
    if (!m.module.Load(icmanager::kModule, In(folder_)) ||
        !(m.initial = m.module.Symbol<icmanager::InitialFn>("IMD_InitialIC_Manager")) ||
        !m.module.RawSymbol("IMD_GetMCU_Count") || !m.module.RawSymbol("IMD_GetMCU_Name") ||
        !m.module.RawSymbol("IMD_LoadFile") || !(m.newFile = m.module.Symbol<icmanager::NewFileFn>("IMD_NewFile")) ||
        !m.module.RawSymbol("IMD_SaveFile") || !m.module.RawSymbol("IMD_CovertData") ||
        !(m.update = m.module.Symbol<icmanager::UpdateCoverDataFn>("IMD_UpdateCoverData")) ||
        !(m.release = m.module.Symbol<icmanager::ReleaseDataFn>("IMD_ReleaseData"))) {
        m.initial = nullptr;
        m.newFile = nullptr;
        m.update = nullptr;
        m.release = nullptr;
        m.module.Unload();
        Box("LoadLibrary IC_Manager.dll failed");
        return;
    }
    // The text the manager is started with is a setting of the engine's, not a secret: the
    // engine checks nothing with it.
    const std::string access =
        plat::ini::GetString(icptext::MakeIcpIniPath(folder_), "ICManager", "AccessText", "", 260);
    if (m.initial(access.c_str(), 7, 0, folder_.c_str()) != 0) Box("failed to Initialize IC_Manager");
}

bool Outside::WriteChecksum(const icmanager::Body& body, int fileKind, std::vector<uint8_t>* option,
                            const std::vector<uint8_t>* program, const std::vector<uint8_t>* data,
                            const std::vector<uint8_t>* voice) {
    IcManager& m = Manager();
    if (!m.newFile || !m.update || !m.release || !option) return false;
    icmanager::Request request;
    request.option = option->data();
    request.optionLength = int32_t(option->size());
    request.fileKind = fileKind;
    intptr_t handle = -1;
    if (m.newFile(&handle, &body, &request) != 0) {
        m.release(fileKind, &request);
        return false;
    }
    bool ok = false;
    icmanager::Buffers* b = request.buffers;
    const size_t programLength = program ? program->size() : 0;
    if (b && size_t(b->optionLength) == option->size() && size_t(b->programLength) == programLength &&
        b->option && b->resultOption && (programLength == 0 || b->program)) {
        std::copy(option->begin(), option->end(), b->option);
        if (program) std::copy(program->begin(), program->end(), b->program);
        ok = true;
        if (voice && fileKind == 4) {
            ok = b->voice && size_t(b->voiceLength) == voice->size();
            if (ok) {
                b->voiceFlag = 2;
                std::copy(voice->begin(), voice->end(), b->voice);
            }
        }
        if (ok && data) {
            ok = b->data && size_t(b->dataLength) == data->size();
            if (ok) std::copy(data->begin(), data->end(), b->data);
        }
        if (ok && m.update(fileKind, &request) == 0)
            std::copy(b->resultOption, b->resultOption + option->size(), option->begin());
        else
            ok = false;
    }
    m.release(fileKind, &request);
    return ok;
}

int Outside::PowerOnForIcp(double volts) {
    if (!iceport_.loaded() && !iceport_.Load("iceport.dll", In(folder_))) return -1;
    auto power = iceport_.Symbol<int32_t (*)(double)>("PowerOnForICP");
    if (!power) return -2;
    return power(volts) ? 1 : 0;
}

std::function<bool(unsigned)> Outside::Io2Items(const std::string& chip) {
    auto fuseport = std::make_shared<plat::Module>();
    if (!fuseport->Load("fuseport.dll", In(folder_))) return {};
    auto check = fuseport->Symbol<int (*)(const char*, int)>("CheckIfIO2Item");
    if (!check) return {};
    return [fuseport, check, chip](unsigned item) { return check(chip.c_str(), int(item & 0xFFFF)) == 1; };
}

std::string Outside::DriverSuffix() const { return Brand(folder_).driverSuffix; }

std::string Outside::WithDriverSuffix(const std::string& text) const {
    const BrandNames& b = Brand(folder_);
    return b.loaded ? SubstituteDriverSuffix(text, b.driverSuffix) : text;
}

namespace {

constexpr int kBrandTextSize = 1024;

std::string Suffix(brand::SuffixFn fn) {
    const char* text = fn ? fn() : nullptr;
    return text ? std::string(text) : std::string();
}

void TextPair(brand::TextPairFn fn, std::string* first, std::string* second) {
    if (!fn) return;
    std::vector<char> a(kBrandTextSize, '\0'), b(kBrandTextSize, '\0');
    fn(a.data(), kBrandTextSize, b.data(), kBrandTextSize);
    a.back() = b.back() = '\0';
    *first = a.data();
    *second = b.data();
}

void OneText(brand::TextFn fn, std::string* text) {
    if (!fn) return;
    std::vector<char> a(kBrandTextSize, '\0');
    fn(a.data(), kBrandTextSize);
    a.back() = '\0';
    *text = a.data();
}

} // namespace

BrandNames ReadBrand(const std::string& folder) {
    BrandNames names;
    // Only the module beside the engine is its brand, never one found elsewhere on the path.
    auto module = std::make_shared<plat::Module>();
    if (folder.empty() || !module->Load(plat::JoinPath(folder, brand::kModule))) return names;
    plat::Module& m = *module;
    names.loaded = true;
    names.module = module;
    names.company.clear();
    names.prefix.clear();
    TextPair(m.Symbol<brand::TextPairFn>("GetCompanyName"), &names.company, &names.prefix);
    if (auto fn = m.Symbol<brand::NumberFn>("GetAvailableDevice")) names.availableDevice = fn();
    TextPair(m.Symbol<brand::TextPairFn>("GetCompanyURLAndAddr"), &names.webAddress, &names.postalAddress);
    OneText(m.Symbol<brand::TextFn>("GetSupportLanguage"), &names.supportLanguage);
    if (auto fn = m.Symbol<brand::NumberFn>("NeedPinforge")) names.needPinforge = fn();
    if (auto fn = m.Symbol<brand::NumberFn>("IsCustomerAboutDlg")) names.customAboutDlg = fn();
    TextPair(m.Symbol<brand::TextPairFn>("GetPrjSuffix"), &names.projectSuffix, &names.projectSuffix2);
    if (auto fn = m.Symbol<brand::NumberFn>("NeedICPButton")) names.needIcpButton = fn();
    if (auto fn = m.Symbol<brand::NumberFn>("ApplicationLook")) names.applicationLook = fn();
    if (auto fn = m.Symbol<brand::SuffixFn>("APPWndClassName")) {
        names.windowClassName = Suffix(fn);
        names.hasWindowClassName = true;
    }
    names.xtpSuffix = Suffix(m.Symbol<brand::SuffixFn>("GetXTPFileSuffix"));
    names.dataSuffix = Suffix(m.Symbol<brand::SuffixFn>("GetDataFileSuffix"));
    if (std::string cfg = Suffix(m.Symbol<brand::SuffixFn>("GetCFGFileSuffix")); !cfg.empty()) names.cfgSuffix = cfg;
    // The driver suffix becomes part of the file names the engine looks for: only a plain name
    // will do, anything else leaves "DRV".
    if (std::string drv = Suffix(m.Symbol<brand::SuffixFn>("GetDRVFileSuffix"));
        !drv.empty() && plat::IsPlainModuleName(drv))
        names.driverSuffix = drv;
    if (std::string enc = Suffix(m.Symbol<brand::SuffixFn>("GetMCUInfoFileSuffix")); !enc.empty())
        names.mcuInfoSuffix = enc;
    names.removeMenuCustomer = m.Symbol<brand::RemoveMenuCustomerFn>("RemoveMenuCustomer");
    names.showAboutDlg = m.Symbol<brand::ShowAboutDlgFn>("ShowAboutDlg");
    return names;
}

const BrandNames& Brand(const std::string& folder) {
    // Bound once per folder and never unloaded; the engine has the one folder it lives in.
    static std::mutex lock;
    static std::map<std::string, BrandNames> read;
    std::lock_guard<std::mutex> guard(lock);
    auto it = read.find(folder);
    if (it == read.end()) it = read.emplace(folder, ReadBrand(folder)).first;
    return it->second;
}

std::string SubstituteDriverSuffix(std::string text, const std::string& suffix) {
    for (const char* word : {"DRV", "Drv", "drv"}) {
        if (text.find(word) == std::string::npos) continue;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + suffix.size()))
            text.replace(at, 3, suffix);
        break;
    }
    return text;
}

} // namespace icpengine
