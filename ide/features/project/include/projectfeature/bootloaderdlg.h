// The ISP bootloader options of a project: whether the chip's bootloader is built in, how the chip
// starts, the bootloader's ID and an own bootloader file, and the bootloader's USB identities. The
// standard bootloader files lie in "Misc" beside the program, named "<prefix>_<version>.BCL".
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace controls {
class CHexIDEdit;
}

namespace shellapp {

struct BootloaderSettings {
    int32_t use = 0;
    int32_t mode = 0;  // 1 start in ISP mode, 2 in user mode, 0 not chosen
    uint8_t id = 0;
    std::string customFile;
    int32_t useStandardIds = 1;
    uint16_t vendorId = 0, productId = 0;
    int32_t customUsage = 0;
    uint16_t usagePage = 0xFF00, usage = 0x20;
};

// The newest "<prefix>_<n>.BCL" of a folder whose last underscore follows the prefix: 1 with its
// version and name when a version above 0 exists.
int FindNewestBootloaderFile(const std::string& folder, const std::string& prefix, int* version, std::string* name);
// The chip's prefix is the text after the last comma of its ISPData value in the body database.
int FindStandardBootloader(const std::string& chip, std::string* path, int* version);

// The first `size` program words of a bootloader file's data records (type 0x65), or the message
// that refuses it (checksum, or data that do not fill exactly the bootloader's words).
struct BootloaderImage {
    std::vector<uint16_t> words;
    std::string message;  // empty on success
};
BootloaderImage ParseBootloaderImage(std::string_view bytes, uint32_t limit, uint32_t size, const std::string& path);
BootloaderImage ReadBootloaderImage(uint32_t limit, uint32_t size, const std::string& path);

// "Bootloader VID/PID Option".
class CDlgBootloaderID : public QDialog {
public:
    CDlgBootloaderID(QWidget* parent, const BootloaderSettings& s, const std::string& chip, uint32_t bootloaderSize,
                     const std::string& standardFile);
    const BootloaderSettings& Settings() const { return s_; }
    uint16_t StandardVendorId() const { return standardVid_; }
    uint16_t StandardProductId() const { return standardPid_; }
    void accept() override;

private:
    void ShowIds();
    void ShowUsage();
    BootloaderSettings s_;
    uint16_t standardVid_ = 0, standardPid_ = 0;
    QRadioButton *standard_, *custom_;
    QLabel *vidLabel_, *pidLabel_;
    controls::CHexIDEdit *vid_, *pid_, *usagePage_, *usage_;
    QCheckBox* customUsage_;
};

// "Bootloader Option".
class CBTLInfoDlg : public QDialog {
public:
    CBTLInfoDlg(QWidget* parent, const BootloaderSettings& s, const std::string& chip, uint32_t bootloaderSize);
    const BootloaderSettings& Settings() const { return s_; }
    bool IdShown() const;
    void accept() override;
    // The file dialog of Browse; a test may answer it.
    std::function<std::string()> chooseFile;

private:
    void ShowCustom();
    void ShowIdButton();
    void OnUse();
    void OnCustom();
    BootloaderSettings s_;
    std::string chip_, standardFile_;
    uint32_t size_;
    bool idShown_ = false;
    QCheckBox *use_, *custom_;
    QComboBox *mode_, *id_;
    QLabel* idLabel_;
    QLineEdit* file_;
    QPushButton *browse_, *ids_;
};

} // namespace shellapp
