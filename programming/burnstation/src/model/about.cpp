#include "burnstation/about.h"

#include "burnstation/app.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace burnstation {

CAboutDlg CAboutDlg::Of(const drvtable::CDriverTable& table, const programming::ProgrammerStateBlock* block,
                        std::string label, const std::array<uint8_t, 20>& identity) {
    CAboutDlg d;
    d.driverMajor = int(table.major());
    d.driverMinor = int(table.minor());
    if (block) {
        d.writerModel = block->writerModel;
        d.firmwareVersion = block->firmwareVersion;
        d.firmwareSubVersion = uint8_t(block->minimumVersion);
    }
    d.label = std::move(label);
    d.identity = identity;
    return d;
}

std::string CAboutDlg::DriverText() const { return plat::StrPrintf("%08d-%04d", driverMajor, driverMinor); }

std::string CAboutDlg::FirmwareText() const {
    if (firmwareVersion == 0) return label + " N/A";
    if (firmwareSubVersion)
        return plat::StrPrintf("%s %04X_%02X", label.c_str(), unsigned(firmwareVersion), unsigned(firmwareSubVersion));
    return plat::StrPrintf("%s %04X", label.c_str(), unsigned(firmwareVersion));
}

std::string CAboutDlg::IdentityText() const {
    if (writerModel != 3 && writerModel != 5) return "N/A";
    std::string out;
    for (size_t i = 0; i < identity.size(); ++i) {
        if (i && i % 4 == 0) out += '-';
        out += std::to_string(unsigned(identity[i]));
    }
    return out;
}

std::string GuidePath(const CProgrammerApp& app, const std::string& guide) {
    const std::string acp = app.language.empty()
                                ? std::string("English")
                                : plat::ini::GetString(plat::JoinPath(app.languagesFolder(), app.language), "descriptor",
                                                       "ACP", "English");
    const std::string manual = plat::JoinPath(app.programFolder(), "Manual");
    const std::string path = plat::JoinPath(manual, guide + "(" + acp + ").pdf");
    return plat::FileExists(path) ? path : plat::JoinPath(manual, guide + "(1252).pdf");
}

std::string SupportedChipListPath(const CProgrammerApp& app) {
    return plat::JoinPath(plat::JoinPath(app.programFolder(), "Manual"), "SupportedMCUList.pdf");
}

}  // namespace burnstation
