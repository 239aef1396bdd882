/*
 * Copies the driver table's version and the writer's model, firmware and serial out of the main
 * dialog, then turns them into display text on request. Of fills the fields once and the text
 * methods work from those fields alone. Two free functions build the paths of the PDF manuals
 * under the program folder.
 */
#include "burnstation/about.h"

#include "burnstation/app.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace burnstation {

CAboutDlg CAboutDlg::Of(const CWriterMainDlg& main) {
    CAboutDlg d;
    const drvtable::CDriverTable& t = main.app.driverTable();
    d.driverMajor = int(t.major());
    d.driverMinor = int(t.minor());
    // Without a writer block the model and firmware fields keep their defaults. minimumVersion is
    // cut to its low byte, which FirmwareText prints as two hex digits.
    if (main.block) {
        d.writerModel = main.block->writerModel;
        d.firmwareVersion = main.block->firmwareVersion;
        d.firmwareSubVersion = uint8_t(main.block->minimumVersion);
    }
    d.label = main.WriterName(false);
    d.identity = main.writerSerial;
    return d;
}

std::string CAboutDlg::DriverText() const { return plat::StrPrintf("%08d-%04d", driverMajor, driverMinor); }

std::string CAboutDlg::FirmwareText() const {
    if (firmwareVersion == 0) return label + " N/A";
    // Version 0x10D with sub-version 2 ends in "010D_02"; a sub-version of 0 drops the suffix.
    if (firmwareSubVersion)
        return plat::StrPrintf("%s %04X_%02X", label.c_str(), unsigned(firmwareVersion), unsigned(firmwareSubVersion));
    return plat::StrPrintf("%s %04X", label.c_str(), unsigned(firmwareVersion));
}

std::string CAboutDlg::IdentityText() const {
    if (writerModel != 3 && writerModel != 5) return "N/A";
    std::string out;
    for (size_t i = 0; i < identity.size(); ++i) {
        // Groups hold four bytes, not four digits: the values are decimal without padding, so 1,
        // 20, 3, 4, 5 gives "12034-5".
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
    // Only the localized manual is looked for; the 1252 fallback is returned without a check that
    // it exists.
    return plat::FileExists(path) ? path : plat::JoinPath(manual, guide + "(1252).pdf");
}

std::string SupportedChipListPath(const CProgrammerApp& app) {
    return plat::JoinPath(plat::JoinPath(app.programFolder(), "Manual"), "SupportedMCUList.pdf");
}

}  // namespace burnstation
