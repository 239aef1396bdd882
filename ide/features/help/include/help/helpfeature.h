// The Help menu's windows: the download of a newer release with its progress, the update check's
// settings and the About box; and what the tests put in place of the server and the dialogs.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controls/httpsession.h"
#include "controls/listctrls.h"
#include "core/commandregistry.h"
#include "core/services.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

namespace shellapp {

class IdeSession;

struct OemBrand;
// A Help or Tools menu text under another brand: the prefix in place of the own one (without the
// own company in front of it), else the brand's company; the ICE and the IDE by their kind.
std::string RebrandMenuText(std::string text, const OemBrand& brand);
// The documents that are not installed taken out of the Help menu, and under another brand the
// Help and Tools menus rebranded.
void ApplyHelpMenuBrand(const idecore::FrameServices& services, const idecore::CommandRegistry& registry);
// Only the installed documents in the Help menu.
void ShowInstalledHelpDocuments(const idecore::FrameServices& services);

// Downloads a release into a file, 100 ms after it is shown; closes with Accepted once saved,
// stays open with a message when the download fails.
class CUpdateDlg : public QDialog, public controls::WinHttpClientInterface {
public:
    CUpdateDlg(const std::string& baseUrl, const std::string& fileName, const std::string& destination,
               QWidget* parent);
    bool OnProgress(double percent, uint32_t total, uint32_t received) override;
    std::string caFile;
    controls::CHyperLink* Link() const { return link_; }
    QProgressBar* Progress() const { return progress_; }

private:
    void Download();
    std::string baseUrl_, fileName_, destination_;
    QProgressBar* progress_;
    QLabel* amount_;
    controls::CHyperLink* link_;
    bool cancelled_ = false;
};

class CAppUpdateSettingDlg : public QDialog {
public:
    CAppUpdateSettingDlg(int32_t checkIde, int32_t checkPackage, QWidget* parent);
    int32_t CheckIde() const;
    int32_t CheckPackage() const;
    QCheckBox* IdeBox() const { return ide_; }
    QCheckBox* PackageBox() const { return package_; }

private:
    QCheckBox *ide_, *package_;
};

// The About box: the IDE's version and date, the versions of the debug hardware that answers (the
// USB ICE's firmware with a link to the pin assignment of the device it holds, or the adapter's),
// the maker's contact block, and under another brand that brand's names, contact and icon.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(const idecore::FrameServices& services);
    QLabel* Version() const { return version_; }
    QLabel* Date() const { return date_; }
    QLabel* Hardware() const { return hardware_; }
    // The USB ICE's device record; a click opens its pin assignment.
    QLabel* DeviceLink() const { return deviceLink_; }
    QLabel* Icon() const { return icon_; }
    QLabel* Title() const { return title_; }
    QLabel* Legal() const { return legal_; }
    QLabel* WebCaption() const { return webCaption_; }
    QLabel* Web() const { return web_; }
    QLabel* AddressCaption() const { return addressCaption_; }
    QLabel* Address() const { return address_; }
    QPushButton* UpdateFirmware() const { return updateFirmware_; }

private:
    void ShowHardware(const idecore::FrameServices& services);
    void ApplyOemBranding();
    QLabel *icon_, *title_, *legal_, *version_, *date_, *hardware_, *deviceLink_;
    QLabel *webCaption_, *web_, *addressCaption_, *address_;
    QPushButton* updateFirmware_;
};

// The text of a control with every `from` (exact case) made `to`.
void ReplaceText(QLabel* label, const std::string& from, const std::string& to);
// The device record the USB ICE keeps in its 128-byte resource option area: the word at 64 and 65
// and the version at 66, when bytes 65 to 127 are not all equal to byte 64.
struct UsbIceDevice {
    uint16_t id = 0;
    uint8_t version = 0;
};
std::optional<UsbIceDevice> UsbIceDeviceRecord(const uint8_t (&area)[128]);
// The version line another brand's own About box is given: the USB ICE's or the adapter's
// versions under the brand's prefix; empty when no hardware answers.
std::string BuildOemAboutText(const idecore::FrameServices& services);

// The notification-area icon of the update check with its balloon; one icon however many balloons.
QSystemTrayIcon* ShowTrayBalloon(const idecore::FrameServices& services, const std::string& title, const std::string& text);

// The check once after start, on a thread of its own, when the settings name a server and a
// switch is on; its only sign is a balloon.
void StartBackgroundUpdateCheck(const idecore::FrameServices& services, IdeSession& session);

// Tests: the server (its base address and the certificate to trust), the dialogs answered.
struct UpdateHooks {
    std::string baseUrl, caFile;
    std::function<void(CUpdateDlg&)> onUpdateDialog;
    std::function<void(CAppUpdateSettingDlg&)> onSettingsDialog;
    std::function<void(CAboutDlg&)> onAboutDialog;
    std::function<std::string(const std::string& name)> chooseSavePath;
};
UpdateHooks& UpdateHooksOf();

// The Help menu's commands and Tools > Register Project File Type; services may be null (the
// rules alone). The session's settings file keeps the update check's switches.
void RegisterHelpFeature(idecore::CommandRegistry& registry, const idecore::FrameServices* services,
                         IdeSession& session);

} // namespace shellapp
