#include "projectfeature/bootloaderdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "chipinfo/bodyinfo.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "progrecords/records.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

constexpr plat::StringRow kRows[] = {
    {169, "BootLoader file can not be empty"},
    {182, "%1!s! checksum error"},
    {183, "Bootloader size mismatch between cfg file and '%1!s!'"},
    {184, "Drv file is not include information of %1!s!,reinstall '%2!s!' patch can solve the problem"},
    {38040, "Unable to open '%1!s!'"},
};
constexpr plat::StringTable kStrings(kRows);

std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

uint16_t HexValue(const QString& text) { return static_cast<uint16_t>(text.toUInt(nullptr, 16)); }

} // namespace

// ---------------------------------------------------------------- the files

int FindNewestBootloaderFile(const std::string& folder, const std::string& prefix, int* version, std::string* name) {
    int best = 0;
    std::string bestName;
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (n.size() < prefix.size() + 4 || !plat::IEquals(n.substr(n.size() - 4), ".BCL") ||
            !plat::IEquals(n.substr(0, prefix.size()), prefix))
            continue;
        const std::string title = n.substr(0, n.size() - 4);
        const size_t underscore = title.rfind('_');
        if (underscore != prefix.size()) continue;
        const std::string digits = title.substr(underscore + 1);
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int v = std::stoi(digits);
        if (v > best) {
            best = v;
            bestName = n;
        }
    }
    if (best <= 0) return 0;
    *version = best;
    *name = bestName;
    return 1;
}

int FindStandardBootloader(const std::string& chip, std::string* path, int* version) {
    const std::string folder = plat::SelfExeDir() + "/Misc";
    if (!plat::DirectoryExists(folder)) return 0;
    const std::string value = chipinfo::TheBodyInfo().GetIniValue("ISPData", chip);
    const size_t comma = value.rfind(',');
    if (comma == std::string::npos) return 0;
    const std::string prefix(plat::TrimView(std::string_view(value).substr(comma + 1)));
    std::string name;
    if (!FindNewestBootloaderFile(folder, prefix, version, &name)) return 0;
    *path = folder + "/" + name;
    return 1;
}

BootloaderImage ParseBootloaderImage(std::string_view bytes, uint32_t limit, uint32_t size, const std::string& path) {
    BootloaderImage out;
    std::vector<uint8_t> area(size_t(size) * 2, 0);
    uint64_t copied = 0;
    bool mismatch = false;
    progrec::MemoryArchive ar(bytes);
    for (;;) {
        progrec::CMemRecord record;
        if (mismatch || !record.Serialize(ar)) break;
        if (record.GetType() != progrec::kTypeBin) continue;
        if (!record.TestChecksum()) {
            out.message = Text(182, {path});
            return out;
        }
        progrec::CBinRecord bin;
        bin.CopyFrom(record);
        const uint32_t address = bin.GetAddress();
        std::string_view data(reinterpret_cast<const char*>(bin.GetPayload()), bin.GetPayloadSize());
        if (address >= limit) continue;
        size_t inside = 0;
        if (address < size) {
            inside = std::min<size_t>(data.size(), (size_t(size) - address) * 2);
            std::copy_n(data.data(), inside, area.begin() + ptrdiff_t(address) * 2);
            copied += inside;
        }
        mismatch = std::any_of(data.begin() + ptrdiff_t(inside), data.end(), [](char c) { return c != 0; });
    }
    if (mismatch || copied < uint64_t(size) * 2) {
        out.message = Text(183, {path});
        return out;
    }
    out.words.resize(size);
    for (size_t i = 0; i < size; ++i) out.words[i] = static_cast<uint16_t>(area[2 * i] | area[2 * i + 1] << 8);
    return out;
}

BootloaderImage ReadBootloaderImage(uint32_t limit, uint32_t size, const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return {{}, Text(38040, {path})};
    return ParseBootloaderImage(*bytes, limit, size, path);
}

// ---------------------------------------------------------------- VID/PID

CDlgBootloaderID::CDlgBootloaderID(QWidget* parent, const BootloaderSettings& s, const std::string& chip,
                                   uint32_t bootloaderSize, const std::string& standardFile)
    : QDialog(parent), s_(s) {
    setObjectName("BootloaderIds");
    setWindowTitle("Bootloader VID/PID Option");
    standard_ = new QRadioButton("Use Varnel Bootloader", this);
    standard_->setObjectName("Standard");
    custom_ = new QRadioButton("Use the Custom Bootloader VID/PID", this);
    custom_->setObjectName("Custom");
    vidLabel_ = new QLabel(this);
    vidLabel_->setObjectName("StandardVid");
    pidLabel_ = new QLabel(this);
    pidLabel_->setObjectName("StandardPid");
    vid_ = new controls::CHexIDEdit(this, 4);
    vid_->setObjectName("Vid");
    pid_ = new controls::CHexIDEdit(this, 4);
    pid_->setObjectName("Pid");
    customUsage_ = new QCheckBox("Use the Custom USAGE_PAGE && USAGE", this);
    customUsage_->setObjectName("CustomUsage");
    usagePage_ = new controls::CHexIDEdit(this, 2);
    usagePage_->setObjectName("UsagePage");
    usage_ = new controls::CHexIDEdit(this, 2);
    usage_->setObjectName("Usage");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(standard_, 0, 0, 1, 2);
    grid->addWidget(vidLabel_, 1, 0);
    grid->addWidget(pidLabel_, 1, 1);
    grid->addWidget(custom_, 2, 0, 1, 2);
    grid->addWidget(new QLabel("VID:", this), 3, 0);
    grid->addWidget(vid_, 3, 1);
    grid->addWidget(new QLabel("PID:", this), 4, 0);
    grid->addWidget(pid_, 4, 1);
    grid->addWidget(customUsage_, 5, 0, 1, 2);
    auto row = [this](const char* label, const char* fixed, QWidget* edit) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(label, this));
        if (*fixed) h->addWidget(new QLabel(fixed, this));
        h->addWidget(edit);
        h->addWidget(new QLabel("H", this));
        return h;
    };
    grid->addLayout(row("USAGE_PAGE", ": FF", usagePage_), 6, 0, 1, 2);
    grid->addLayout(row("USAGE", ":", usage_), 7, 0, 1, 2);
    grid->addWidget(buttons, 8, 0, 1, 2);

    // The standard ids are words 137 and 138 of the standard bootloader's image.
    const chipinfo::BODYRECORD* body = chipinfo::TheBodyInfo().FindBody(chip);
    if (!body && chipinfo::TheBodyInfo().LoadAll()) body = chipinfo::TheBodyInfo().FindBody(chip);
    if (!body) {
        IdeMessageBox(this, Text(184, {chip, chip}), kInfo);
    } else if (!standardFile.empty()) {
        BootloaderImage image = ReadBootloaderImage(body->romSize, bootloaderSize, standardFile);
        if (!image.message.empty()) IdeMessageBox(this, image.message, kInfo);
        else if (image.words.size() > 138) {
            standardVid_ = image.words[137];
            standardPid_ = image.words[138];
        }
    }
    vidLabel_->setText(QString::fromStdString(plat::StrPrintf("VID:%04X", standardVid_)));
    pidLabel_->setText(QString::fromStdString(plat::StrPrintf("PID:%04X", standardPid_)));
    ShowIds();
    ShowUsage();
    connect(standard_, &QRadioButton::clicked, this, [this] {
        s_.useStandardIds = 1;
        ShowIds();
    });
    connect(custom_, &QRadioButton::clicked, this, [this] {
        s_.useStandardIds = 0;
        s_.vendorId = standardVid_;
        s_.productId = standardPid_;
        ShowIds();
    });
    connect(customUsage_, &QCheckBox::toggled, this, [this](bool on) {
        s_.customUsage = on;
        usagePage_->setEnabled(on);
        usage_->setEnabled(on);
        if (!on) {
            usagePage_->setText("00");
            usage_->setText("20");
        }
    });
}

void CDlgBootloaderID::ShowIds() {
    const bool standard = s_.useStandardIds != 0;
    standard_->setChecked(standard);
    custom_->setChecked(!standard);
    vid_->setEnabled(!standard);
    pid_->setEnabled(!standard);
    if (standard) s_.vendorId = s_.productId = 0;
    vid_->setText(standard ? QString() : QString::fromStdString(plat::StrPrintf("%04X", s_.vendorId)));
    pid_->setText(standard ? QString() : QString::fromStdString(plat::StrPrintf("%04X", s_.productId)));
}

void CDlgBootloaderID::ShowUsage() {
    customUsage_->setChecked(s_.customUsage != 0);
    usagePage_->setText(QString::fromStdString(plat::StrPrintf("%02X", s_.usagePage & 0xFF)));
    usage_->setText(QString::fromStdString(plat::StrPrintf("%02X", s_.usage)));
    usagePage_->setEnabled(s_.customUsage != 0);
    usage_->setEnabled(s_.customUsage != 0);
}

void CDlgBootloaderID::accept() {
    s_.useStandardIds = standard_->isChecked();
    s_.vendorId = HexValue(vid_->text());
    s_.productId = HexValue(pid_->text());
    s_.customUsage = customUsage_->isChecked();
    s_.usagePage = static_cast<uint16_t>(HexValue(usagePage_->text()) | 0xFF00);
    s_.usage = HexValue(usage_->text());
    QDialog::accept();
}

// ---------------------------------------------------------------- the options

CBTLInfoDlg::CBTLInfoDlg(QWidget* parent, const BootloaderSettings& s, const std::string& chip, uint32_t bootloaderSize)
    : QDialog(parent), s_(s), chip_(chip), size_(bootloaderSize) {
    setObjectName("BootloaderOption");
    setWindowTitle("Bootloader Option");
    use_ = new QCheckBox("Use ISP Bootloader", this);
    use_->setObjectName("Use");
    use_->setEnabled(false);
    mode_ = new QComboBox(this);
    mode_->setObjectName("Mode");
    idLabel_ = new QLabel("ID:", this);
    id_ = new QComboBox(this);
    id_->setObjectName("Id");
    for (const char* t : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"}) id_->addItem(t);
    custom_ = new QCheckBox("Use the Custom Bootloader", this);
    custom_->setObjectName("Custom");
    file_ = new QLineEdit(this);
    file_->setObjectName("File");
    file_->setReadOnly(true);
    browse_ = new QPushButton("Browse", this);
    browse_->setObjectName("Browse");
    ids_ = new QPushButton("VID/PID/ USAGE_PAGE/USAGE Option", this);
    ids_->setObjectName("Ids");
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(use_, 0, 0, 1, 3);
    grid->addWidget(mode_, 1, 0);
    grid->addWidget(idLabel_, 1, 1);
    grid->addWidget(id_, 1, 2);
    grid->addWidget(custom_, 2, 0, 1, 3);
    grid->addWidget(file_, 3, 0, 1, 2);
    grid->addWidget(browse_, 3, 2);
    grid->addWidget(ids_, 4, 0, 1, 3);
    grid->addWidget(buttons, 5, 0, 1, 3);

    int version = 0;
    idShown_ = size_ > 0 && FindStandardBootloader(chip_, &standardFile_, &version) && version >= 200;
    idLabel_->setVisible(idShown_);
    id_->setVisible(idShown_);
    auto fillModes = [this] {
        mode_->clear();
        mode_->addItems({"Start at ISP mode", "Start at User mode"});
    };
    if (s_.use) {
        use_->setChecked(true);
        use_->setEnabled(true);
        mode_->setEnabled(true);
        fillModes();
        mode_->setCurrentIndex(s_.mode <= 0 ? 0 : std::min(s_.mode - 1, 1));
        const bool own = !s_.customFile.empty();
        id_->setEnabled(!own);
        id_->setCurrentIndex(own ? -1 : std::min<int>(s_.id, 15));
    } else if (size_ > 0) {
        use_->setChecked(false);
        use_->setEnabled(true);
        mode_->setEnabled(false);
        mode_->clear();
        id_->setEnabled(false);
        id_->setCurrentIndex(-1);
    } else {
        mode_->setEnabled(false);
        id_->setEnabled(false);
        id_->setCurrentIndex(-1);
    }
    ShowCustom();
    ShowIdButton();
    connect(use_, &QCheckBox::clicked, this, [this, fillModes] {
        s_.use = !s_.use;
        mode_->setEnabled(s_.use);
        if (s_.use) {
            fillModes();
            id_->setEnabled(true);
            id_->setCurrentIndex(0);
        } else {
            mode_->clear();
            id_->setEnabled(false);
            id_->setCurrentIndex(-1);
        }
        ShowCustom();
        ShowIdButton();
    });
    connect(custom_, &QCheckBox::clicked, this, [this] { OnCustom(); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        std::string path = chooseFile ? chooseFile()
                                      : QFileDialog::getOpenFileName(this, {}, {}, "BootLoader file (*.MTP)").toStdString();
        if (path.empty()) return;
        s_.customFile = path;
        file_->setText(QString::fromStdString(path));
    });
    connect(ids_, &QPushButton::clicked, this, [this] {
        CDlgBootloaderID dlg(this, s_, chip_, size_, standardFile_);
        if (dlg.exec() != QDialog::Accepted) return;
        const BootloaderSettings& r = dlg.Settings();
        s_.useStandardIds = r.useStandardIds;
        s_.vendorId = r.vendorId;
        s_.productId = r.productId;
        s_.customUsage = r.customUsage;
        s_.usagePage = r.usagePage;
        s_.usage = r.usage;
    });
}

bool CBTLInfoDlg::IdShown() const { return idShown_; }

void CBTLInfoDlg::ShowCustom() {
    if (s_.use) {
        custom_->setEnabled(true);
        custom_->setChecked(!s_.customFile.empty());
        browse_->setEnabled(custom_->isChecked());
    } else {
        custom_->setEnabled(false);
        custom_->setChecked(false);
        browse_->setEnabled(false);
        s_.customFile.clear();
    }
    file_->setText(QString::fromStdString(s_.customFile));
}

void CBTLInfoDlg::ShowIdButton() {
    const bool on = s_.use && !custom_->isChecked();
    ids_->setEnabled(on);
    if (!on) {
        s_.useStandardIds = 1;
        s_.vendorId = s_.productId = 0;
        s_.customUsage = 0;
        s_.usagePage = 0xFF00;
        s_.usage = 0x20;
    }
}

void CBTLInfoDlg::OnCustom() {
    s_.customFile.clear();
    s_.id = 0;
    if (custom_->isChecked()) {
        browse_->setEnabled(true);
        id_->setEnabled(false);
        id_->setCurrentIndex(-1);
    } else {
        browse_->setEnabled(false);
        file_->clear();
        id_->setEnabled(true);
        id_->setCurrentIndex(0);
    }
    ShowIdButton();
}

void CBTLInfoDlg::accept() {
    if (custom_->isChecked() && s_.customFile.empty()) {
        IdeMessageBox(this, Text(169), kInfo);
        return;
    }
    s_.mode = mode_->currentIndex() + 1;
    s_.id = idShown_ && id_->currentIndex() >= 0 ? static_cast<uint8_t>(id_->currentIndex()) : 0;
    QDialog::accept();
}

} // namespace shellapp
