#include "burnstation/smallcommands.h"

#include <algorithm>
#include <array>
#include <thread>

#include "burnstation/app.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace burnstation {

namespace {

// Chips whose programming needs the user's attention first: the two of the first warning and the
// nineteen of the second.
constexpr std::array<const char*, 2> kWarning0 = {"QX66P20", "QX66P21"};
constexpr std::array<const char*, 19> kWarning1 = {
    "QX48V10", "QX48V11", "QX48V12", "QX48V20", "QX48V21", "QX48V22", "QX48V30", "QX48V31", "QX48V32", "QX48V40",
    "QX48V41", "QX48V42", "QX66V10", "QX66V11", "QX66V20", "QX66V21", "QX66V30", "QX66V31", "QX66V40"};

template <size_t N>
bool Listed(const std::array<const char*, N>& table, const std::string& name) {
    return std::any_of(table.begin(), table.end(), [&](const char* n) { return name == n; });
}

void SetTimeTable(CWriterMainDlg& main, uint32_t value) {
    if (drvtable::DriverBody* b = main.app.driverTable().currentBody()) {
        if (b->timeTableBit0 == value) return;
        b->timeTableBit0 = value;
    }
    // The writer has the chip with the other timing: the process goes again.
    main.processState = 0;
    main.RefreshPanel();
}

}  // namespace

std::vector<std::string> SpecialChipWarningKeys(const std::string& chipName) {
    std::vector<std::string> keys;
    if (Listed(kWarning0, chipName)) keys.emplace_back("STR_SPEICAL_IC_WARNING0");
    if (Listed(kWarning1, chipName)) keys.emplace_back("STR_SPEICAL_IC_WARNING1");
    return keys;
}

void ShowSpecialChipWarning(CProgrammerApp& app, const std::string& chipName) {
    for (const std::string& key : SpecialChipWarningKeys(chipName))
        plat::MessageBox(app.TranslateText(key), "Warning!!!", plat::MB_OK | plat::MB_ICONWARNING);
}

bool OnAutoEraseClicked(CWriterMainDlg& main, bool checked) {
    main.app.eraseBeforeProgram = checked ? 1 : 0;
    main.choices.autoErase = checked;
    return checked;
}

void ClearTimeTableFlag(CWriterMainDlg& main) { SetTimeTable(main, 0); }
void SetTimeTableFlag(CWriterMainDlg& main) { SetTimeTable(main, 1); }

std::vector<std::string> FirmwareUpdaterCommand(CWriterMainDlg& main) {
    const std::string root = main.app.programFolder();
    auto newest = [&](const char* prefix) {
        const auto it = main.firmwareFiles.find(prefix);
        return it == main.firmwareFiles.end() || it->second.name.empty()
                   ? std::string()
                   : plat::JoinPath(plat::JoinPath(root, "FW"), it->second.name);
    };
    return {plat::JoinPath(root, plat::HostFileName("fwrefresh.exe")), "MFW=" + newest("Tethera_Master_FW_"),
            "SFW=" + newest("Tethera_Slave_FW_"), "LANG=" + main.app.language};
}

bool StartFirmwareUpdater(CWriterMainDlg& main, const std::function<void()>& started,
                          const std::function<void()>& ended) {
    const std::vector<std::string> argv = FirmwareUpdaterCommand(main);
    auto process = std::make_shared<plat::Process>();
    if (!plat::FileExists(argv[0]) || !process->Start(argv)) {
        plat::MessageBox(main.app.TranslateText("The update program does not exist!!!"), main.app.swName(),
                         plat::MB_OK);
        return false;
    }
    if (started) started();
    // The watcher only waits; the window shows itself again when the updater has ended.
    std::thread([process, ended] {
        process->Wait(-1);
        if (ended) ended();
    }).detach();
    return true;
}

}  // namespace burnstation
