#include "burnstation/connectmethod.h"

#include <algorithm>
#include <cstdlib>

#include "burnstation/app.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

constexpr const char* kSocketKind = "Sockra";
constexpr const char* kIcpKind = "ICP";

bool IsIcp(const std::string& name) { return name.rfind("ICP", 0) == 0; }

// The names that have a picture of their package or connector.
constexpr const char* kPictures[] = {
    "ICP(Pinmate12A)", "ICP(Pinmate12A) 3.3V", "ICP(Pinmate12A) 5.5V", "ICP(Pinmate12B)", "ICP(Pinmate12C)",
    "ICP(Pinmate12C) 3.3V", "ICP(Pinmate12C) 5.5V", "ICP(Pinmate12E)", "6DFN(2*2*0.35)-A", "6DFN(2*2*0.75)-A",
    "6SOT23-A", "8SOP-A", "8SOP-B", "8SOP-C", "14SOP-A", "16NSOP-A", "16NSOP-B", "16NSOP-C", "16WLCSP-A", "8DIP-A",
    "8DIP-B", "8DIP-C", "16DIP-A", "16DIP-B", "16DIP-C", "18DIP-A", "20DIP-A", "20DIP-B", "20DIP-C", "24SKDIP-A",
    "24SKDIP-B", "28SKDIP-A", "40DIP-A", "10MSOP-A", "10MSOP-B", "10SOP-A", "10DFN-A", "16QFN(3*3)-A",
    "16QFN(4*4)-A", "16SOP-A", "18SOP-A", "20SOP-A", "20SOP-B", "20SOP-C", "24SOP-A", "24SOP-B", "28SOP-A",
    "28SOP-B", "16TSSOP-A", "20TSSOP-A", "20SSOP(209MIL)-A", "20SSOP(209MIL)-B", "24SSOP(209MIL)-A",
    "24SSOP(209MIL)-B", "28SSOP(209MIL)-A", "20NSOP-A", "20QFN(4*4)-A", "20QFN(4*4)-B", "20QFN(5*5)-A",
    "16SSOP(150MIL)-A", "16SSOP(150MIL)-B", "16SSOP(150MIL)-C", "20SSOP(150MIL)-A", "20SSOP(150MIL)-B",
    "24SSOP(150MIL)-A", "24SSOP(150MIL)-B", "28SSOP(150MIL)-A", "28SSOP(150MIL)-B", "24QFN(3*3)-A", "24QFN(4*4)-A",
    "28QFN(4*4)-A", "28QFN(4*4)-B", "32QFN(4*4)-A", "32QFN(5*5)-A", "40QFN(6*6)-A", "44LQFP-A", "44LQFP-B",
    "44LQFP(FP2.0)-A", "44LQFP(FP2.0)-B", "44QFP-A", "44QFP-B", "44QFP-C", "46QFN-A", "46QFN-B", "48LQFP",
    "48LQFP-A", "48LQFP-B", "48LQFP-C", "48LQFP(1.5V)", "48SSOP-A", "56SSOP-A", "52LQFP-A", "52QFP-A", "52QFP-B",
    "52QFP-C", "64LQFP(7*7)-A", "64LQFP(7*7)-B", "64LQFP(7*7)-C", "80LQFP-A", "80LQFP-B", "100LQFP-A", "100QFP-A",
    "QX48RA0-6", "20SSOP",
};

}  // namespace

std::string VoltageCodeText(uint32_t code) {
    const int n = int(code & 0x0F) - 1;
    return plat::StrPrintf("%d.%dV", n / 10 + 3, n % 10);
}

std::string VoltageWordText(uint16_t word) { return plat::StrPrintf("%d.%dV", word >> 8, word & 0xFF); }

std::vector<std::string> TrimVoltageItems(const std::string& trimText, int trimMode) {
    std::vector<std::string> tokens;
    for (size_t at = 0; at <= trimText.size();) {
        const size_t comma = std::min(trimText.find(',', at), trimText.size());
        tokens.push_back(plat::Trim(trimText.substr(at, comma - at)));
        at = comma + 1;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < tokens.size();) {
        const long kind = std::strtol(tokens[i].c_str(), nullptr, 0);
        const size_t count = size_t(std::clamp(std::strtol(tokens[i + 1].c_str(), nullptr, 0), 0L, 64L));
        for (size_t k = 0; k < count && i + 2 + k < tokens.size(); ++k)
            if ((trimMode == 1 && kind == 1) || (trimMode != 1 && kind == 0)) out.push_back(tokens[i + 2 + k]);
        i += 2 + count;
    }
    return out;
}

std::string TrimSettingText(const std::string& voltage) {
    const size_t dot = voltage.find('.');
    const long a = std::strtol(voltage.substr(0, dot).c_str(), nullptr, 10);
    const long b = dot == std::string::npos ? 0 : std::strtol(voltage.substr(dot + 1).c_str(), nullptr, 10);
    return plat::StrPrintf("TrimRCVDD=%04d", int((a & 0xFF) * 256 + (b & 0xFF)));
}

bool HasPackagePicture(const std::string& name) {
    return std::any_of(std::begin(kPictures), std::end(kPictures), [&](const char* p) { return name == p; });
}

CConnectMethodDlg::CConnectMethodDlg(CProgrammerApp& app, ConnectChoice& remembered, int trimMode, bool voltageVariants)
    : app_(app), remembered_(remembered), trimMode_(trimMode), variants_(voltageVariants) {}

int CConnectMethodDlg::OnInitDialog() {
    if (writerType == 3 || writerType == 5) {
        if (packages.empty()) {
            notice = app_.TranslateText(LoadString(165));
            okEnabled = listEnabled = false;
            return 0;
        }
        kinds = {kSocketKind, kIcpKind};
        OnKindChange(remembered_.made ? std::clamp(remembered_.kind, 0, 1) : 0);
        // The newer writer takes the preselected entry as OK would, a refused one ends as Cancel.
        if (writerType == 5) return OnOk() ? 1 : -1;
        return 0;
    }
    notice = app_.TranslateText(LoadString(166));
    okEnabled = kindEnabled = false;
    return 0;
}

std::string CConnectMethodDlg::Package(const std::string& entryText) const {
    return IsIcp(entryText) ? entryText.substr(0, entryText.find(' ')) : entryText;
}

void CConnectMethodDlg::List(const std::string& name) {
    if (variants_ && IsIcp(name)) {
        entries.push_back(name + " " + v1);
        entries.push_back(name + " " + v2);
    } else {
        entries.push_back(name);
    }
}

void CConnectMethodDlg::OnKindChange(int k) {
    kind = k;
    entries.clear();
    positions_.clear();
    for (uint32_t i = 0; i < packages.size(); ++i) {
        const std::string& name = packages[i];
        positions_.emplace(name, i);
        if (kind == 1 ? IsIcp(name)
                      : name != "ICP(Pinmate12B)" && name != "ICP(Pinmate12C)" && name != "ICP(Pinmate12S)")
            List(name);
    }
    auto listed = [&](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return Package(e) == name; });
    };
    const uint32_t selected = selectedPosition ? *selectedPosition : 0;
    std::string want;
    if (kind == 1) {
        if (!chosenIcp_.empty()) want = chosenIcp_;
        else if (listed("ICP(Pinmate12C)") && (!remembered_.made || remembered_.kind == 0)) want = "ICP(Pinmate12C)";
        else if (selected < packages.size()) want = packages[selected];
    } else {
        if (!filePackage.empty())
            if (auto it = positions_.find(filePackage); it != positions_.end() && selectedPosition)
                *selectedPosition = it->second;
        const uint32_t at = selectedPosition && *selectedPosition < packages.size() ? *selectedPosition : 0;
        if (!remembered_.made || remembered_.kind == 1) want = listed("ICP(Pinmate12A)") ? "ICP(Pinmate12A)"
                                                              : entries.empty()            ? std::string()
                                                                                           : Package(entries.back());
        else if (!chosenSocket_.empty()) want = chosenSocket_;
        else if (!packages.empty()) want = packages[at];
    }
    // With voltage variants the one of the remembered voltage.
    if (variants_ && IsIcp(want) && want.find(' ') == std::string::npos)
        want += " " + (remembered_.voltage ? v1 : v2);
    int found = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == want) {
            found = int(i);
            break;
        }
    if (entries.empty()) {
        entry = -1;
        return;
    }
    OnPackageChange(found);
}

void CConnectMethodDlg::OnPackageChange(int e) {
    if (e < 0 || size_t(e) >= entries.size()) return;
    entry = e;
    (kind == 1 ? chosenIcp_ : chosenSocket_) = entries[size_t(e)];
    const std::string package = Package(entries[size_t(e)]);
    dipShown = convertibleToDip && positions_.count(package) && convertibleToDip(package);
    dipChecked = false;
    pictureShown = HasPackagePicture(entries[size_t(e)]);
    trimItems = TrimVoltageItems(trimText, trimMode_);
    trim = trimItems.empty() ? -1 : 0;
}

bool CConnectMethodDlg::PictureIsLink() const {
    if (entry < 0) return false;
    const std::string& e = entries[size_t(entry)];
    return e.find("ICP(Pinmate12B)") != std::string::npos || e.find("ICP(Pinmate12C)") != std::string::npos;
}

std::string CConnectMethodDlg::GuidePath() const {
    if (!PictureIsLink()) return {};
    return plat::JoinPath(plat::JoinPath(app_.programFolder(), "Manual"),
                          "Varnel_MCU_In-Circuit_Programming_Guidelines_5.pdf");
}

bool CConnectMethodDlg::OnOk() {
    if (entry < 0 || size_t(entry) >= entries.size()) return false;
    const std::string text = entries[size_t(entry)];
    const int voltage = variants_ && !v1.empty() && text.find(v1) != std::string::npos ? 1 : 0;
    const std::string package = Package(text);
    auto it = positions_.find(package);
    const uint32_t position = it == positions_.end() ? 0 : it->second;
    if (!filePackage.empty() && (position >= packages.size() || !plat::IEquals(packages[position], filePackage))) {
        app_.ShowMessage(app_.TranslateText("The specified IC package for this programming file is") + " " + filePackage,
                         app_.mainWindow, "Error", false);
        return false;
    }
    remembered_.entry = package;
    remembered_.kind = kind;
    remembered_.position = position;
    remembered_.voltage = voltage;
    remembered_.made = true;
    packageName = package;
    if (selectedPosition) *selectedPosition = position;
    if (copyPackageState) copyPackageState();
    if (trim >= 0 && size_t(trim) < trimItems.size() && modifyInfo) modifyInfo(TrimSettingText(trimItems[size_t(trim)]));
    return true;
}

}  // namespace burnstation
