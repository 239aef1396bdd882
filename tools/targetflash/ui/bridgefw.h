// The "Update Firmware" dialog of the adapter's USB bridge: finds the bridge tool's folder, loads
// the adapter manager that the tool installs there, picks the tool's newest bridge firmware image
// and writes it through the manager, with its progress and status.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "platform/module.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace targetflash {

// The newest "QX_USB_Bridge_<hex>.hex" of `folder`/FW: the rest of the name after the prefix and
// ".hex" are taken out must be a whole hexadecimal number, and of equal numbers the later listed
// wins. "" when there is none.
std::string FindNewestBridgeFirmware(const std::string& updateFolder);

// The bridge tool's folder: "Dir" of section [USBBridgeTool] in targetflash's settings file.
std::string FindBridgeInstallDir();

// The status key of an update's status index.
const char* BridgeStatusKey(uint32_t index);

class UpdateFWDlg : public QDialog {
public:
    explicit UpdateFWDlg(QWidget* parent = nullptr);
    // False when the tool or its manager could not be had (the message was shown).
    bool Ready() const { return ready_; }
    void Run();

    QPushButton* start;
    QProgressBar* progress;
    QLabel* text;

private:
    bool ready_ = false;
    std::string folder_;
    plat::Module probeflash_;
    void (*showMsg_)(int32_t) = nullptr;
    int32_t (*update2_)(int32_t, int32_t, const char*, uint32_t) = nullptr;
    int32_t (*match2_)(uint16_t*, uint16_t*, const void*) = nullptr;
    int32_t (*typeEx_)(int32_t, int32_t) = nullptr;
};

} // namespace targetflash
