#include "bridgefw.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "files.h"
#include "machine/iceport.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace targetflash {

namespace {

QString T(const char* key) { return QString::fromStdString(Text(key)); }

void Box(const std::string& text) { plat::MessageBox(text, Text("IDS_IDENTIFY_APPNAME"), plat::MB_OK); }

void RemoveAll(std::string& s, const std::string& what) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

} // namespace

std::string FindNewestBridgeFirmware(const std::string& updateFolder) {
    namespace fs = std::filesystem;
    const std::string prefix = "QX_USB_Bridge_";
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(updateFolder) / "FW", ec))
        if (!e.is_directory(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());  // the order the folder lists them
    std::string chosen;
    unsigned long best = 0;
    for (const fs::path& f : files) {
        std::string name = f.filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".hex") continue;
        RemoveAll(name, prefix);
        RemoveAll(name, ".hex");
        if (name.empty() || name.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
        const unsigned long number = std::stoul(name.substr(0, 15), nullptr, 16);
        if (number >= best) {
            best = number;
            chosen = f.string();
        }
    }
    return chosen;
}

std::string FindBridgeInstallDir() {
    return plat::ini::GetString(SettingsFilePath(), "USBBridgeTool", "Dir", "", 260);
}

const char* BridgeStatusKey(uint32_t index) {
    static const char* const kKeys[] = {"IDS_FWMSG_NONE",        "IDS_FWMSG_ERR_OPENFILE", "IDS_FWMSG_ERR_CONNECT",
                                        "IDS_FWMSG_ERR_GETINFO", "IDS_FWMSG_ERR_ERASESIG", "IDS_FWMSG_ERASING",
                                        "IDS_FWMSG_ERR_ERASE",   "IDS_FWMSG_DOWNLOAD",     "IDS_FWMSG_ERR_DOWNLOAD",
                                        "IDS_FWMSG_ERR_UPLOAD",  "IDS_FWMSG_ERR_VERIFY",   "IDS_FWMSG_ERR_WRITESIG",
                                        "IDS_FWMSG_SUCCESS"};
    return index < std::size(kKeys) ? kKeys[index] : "Unknown";
}

UpdateFWDlg::UpdateFWDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("UpdateFWDlg");
    start = new QPushButton(T("IDS_BTN_UPDATEFWSTART"), this);
    start->setObjectName("Start");
    start->setDefault(true);
    progress = new QProgressBar(this);
    progress->setTextVisible(false);
    text = new QLabel(T("IDS_MSG_UPDATEFWSTART"), this);
    text->setObjectName("Text");
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(progress);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    setWindowTitle(T("IDS_DLG_UPDATEFW_TITLE"));
    resize(470, 180);
    connect(start, &QPushButton::clicked, this, [this] { Run(); });

    const std::string dir = FindBridgeInstallDir();
    if (dir.empty()) {
        Box(Text("IDS_ERR_INSTALL_BRIDGE"));
        return;
    }
    folder_ = plat::JoinPath(dir, "bin/UpdateFW");
    if (!probeflash_.Load(plat::JoinPath(folder_, "probeflash.so")) ||
        !(showMsg_ = probeflash_.Symbol<void (*)(int32_t)>("ShowMsg")) ||
        !(update2_ = probeflash_.Symbol<int32_t (*)(int32_t, int32_t, const char*, uint32_t)>("UpdateFW2")) ||
        !(match2_ = probeflash_.Symbol<int32_t (*)(uint16_t*, uint16_t*, const void*)>("ProductMatch2")) ||
        !(typeEx_ = probeflash_.Symbol<int32_t (*)(int32_t, int32_t)>("GetTapbridgeTypeEx"))) {
        Box(Text("IDS_ERR_LOADDLL_PROBEFLASH"));
        return;
    }
    ready_ = true;
}

void UpdateFWDlg::Run() {
    uint16_t vendor = 0, product = 0;
    const std::vector<uint16_t> none;
    if (!match2_(&vendor, &product, &none) || vendor != hw::kMakerVendorId) {
        Box(Text("IDS_MSG_Device_NO_Detected"));
        return;
    }
    const std::string path = FindNewestBridgeFirmware(folder_);
    showMsg_(0);
    // The manager tells this thread's window; its own channel serves it only while this thread
    // pumps, so the update runs beside it.
    plat::Hwnd window = plat::CreateChannelWindow("UpdateFWDlg", "", [this](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == 0x54C) {
            progress->setRange(0, int(m.lParam));
            progress->setValue(int(m.wParam));
        }
        uint32_t index = UINT32_MAX;
        if (m.message == 0x54D) index = m.lParam;
        if (m.message == plat::WM_COPYDATA && m.dwData() == 0x54D) index = m.wParam;
        if (index != UINT32_MAX) text->setText(T(BridgeStatusKey(index)));
        return 0u;
    });
    start->setEnabled(false);
    std::atomic<bool> done{false};
    std::thread run([&] {
        update2_(product, vendor, path.c_str(), window);
        done = true;
    });
    while (!done) {
        plat::PumpMessages(20);
        QCoreApplication::processEvents();
    }
    run.join();
    plat::PumpMessages(0);
    if (window) plat::DestroyChannelWindow(window);
    start->setEnabled(true);
}

} // namespace targetflash
