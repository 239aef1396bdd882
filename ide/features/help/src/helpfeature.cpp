// Help and the program's place on the desktop: the manuals and documents of the Help menu, the
// update check and its settings, the About box, and the registration of the project file type.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "controls/httpsession.h"
#include "controls/listctrls.h"
#include "machine/iceport.h"
#include "machine/machine.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "help/helpcommands.h"
#include "help/helpfeature.h"
#include "help/updatecheck.h"
#include "shellapp/commands.h"
#include "shellapp/helpdocs.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/ideprofile.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {
// Takes the bytes as UTF-8, which is what QString::fromStdString expects.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The name a release is fetched and kept under: ".zip" becomes ".exe".
std::string ProgramName(const std::string& listed) {
    // The last four characters are compared without regard to case, so "tool.ZIP" gives
    // "tool.exe". A name that is nothing but ".zip" stays as it is, because its length of 4 is not
    // greater than 4.
    if (listed.size() > 4 && plat::IEquals(listed.substr(listed.size() - 4), ".zip"))
        return listed.substr(0, listed.size() - 4) + ".exe";
    return listed;
}

// Null when the services carry no window. Message boxes and dialogs then simply have no parent,
// but ShowTrayBalloon dereferences the result and needs a real window.
QWidget* WindowOf(const idecore::FrameServices& services) {
    return services.window ? services.window->Window() : nullptr;
}

// Without a window the command is dropped silently. The balloon and the About box go through here,
// so they start the same registered command as the menu does.
void Run(const idecore::FrameServices& services, uint32_t command) {
    if (services.window) services.window->RunCommand(command);
}

// Gives a copy, and a default-built state when there is no frame, so callers can read its fields
// without a null test.
idecore::FrameState StateOf(const idecore::FrameServices& services) {
    return services.frame ? services.frame->State() : idecore::FrameState{};
}

} // namespace

// Works on its own copy of the text and returns it. The result is not meant to be fed back in:
// ApplyHelpMenuBrand starts from the registered text each time.
std::string RebrandMenuText(std::string text, const OemBrand& brand) {
    auto replaceAll = [&text](std::string_view from, std::string_view to) {
        // The search goes on behind the inserted text. A replacement that contains the searched
        // word is therefore not found again, which would loop forever.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    // Both tests are made before anything is replaced, since the replacements below remove the
    // very words they look for.
    const bool company = text.find("Varnel") != std::string::npos;
    const bool prefix = text.find("QX") != std::string::npos;
    if (prefix) {
        // The OEM's prefix names its product; its company name is not put in front of it.
        if (company) replaceAll("Varnel ", "");
        // The longer form goes first. With the prefix "AB", "QX8 Manual" becomes "AB Manual"; were
        // "QX" replaced first, it would become "AB8 Manual".
        replaceAll("QX8", brand.m_strPrefix);
        replaceAll("QX", brand.m_strPrefix);
    } else if (company) {
        replaceAll("Varnel", brand.m_strCompany);
    }
    // These run for texts with or without the company name or prefix, after the brand's own words
    // are in place.
    replaceAll("Tracewell", "ICE");
    replaceAll("Benchline", "IDE");
    replaceAll("V3(QGCC)", "");
    return text;
}

void ShowInstalledHelpDocuments(const idecore::FrameServices& services) {
    // Under another brand a document that is not installed has no entry; the suite's own menu
    // keeps every document's command.
    const bool own = OwnBrand();
    if (QMenu* help = services.window ? services.window->Menu("&Help") : nullptr)
        for (QAction* a : help->actions()) {
            // The menu action carries its command id as data. An action without one gives 0, and
            // the command test then decides whether its visibility is touched.
            const uint32_t id = a->data().toUInt();
            std::string path;
            if (IsHelpDocumentCommand(id)) a->setVisible(own || ResolveHelpDocument(id, &path));
        }
}

// Runs once at setup and again when the menu texts change. The visibility of the documents is
// settled first, because that step applies to the own brand too, while the renaming below does
// not.
void ApplyHelpMenuBrand(const idecore::FrameServices& services, const idecore::CommandRegistry& registry) {
    ShowInstalledHelpDocuments(services);
    if (OwnBrand() || !services.window) return;
    // From the registered texts, so that a second pass does not brand a branded text again.
    for (const char* path : {"&Help", "&Tools"}) {
        // Actions are reached through the menu's path as registered, and a menu that does not
        // exist is passed over.
        QMenu* menu = services.window->Menu(path);
        if (!menu) continue;
        for (QAction* a : menu->actions()) {
            const uint32_t id = a->data().toUInt();
            // Separators and other entries without a command id keep their text, and so do entries
            // that open a submenu.
            if (!id || a->menu()) continue;
            const idecore::Command* c = registry.Find(id);
            // An id the registry does not know falls back to the text the action shows now. For
            // such an entry a second pass does work on a text that may already be branded.
            a->setText(Q(RebrandMenuText(c ? c->text : a->text().toStdString(), Brand())));
        }
    }
}

namespace {

// The command must be one from the help document table, because the result of FindHelpDocument is
// dereferenced without a test. RegisterHelpFeature calls this just for ids taken from that table.
void OpenHelpDocument(QWidget* window, uint32_t command) {
    std::string path;
    // The pin assignment workbook has its one place and is handed to the viewer in any case: when
    // it is not there, the viewer's failure says so.
    if (!ResolveHelpDocument(command, &path) && (FindHelpDocument(command)->kind != HelpDocKind::DocFolder || path.empty()))
        return;
    // The opener comes from a function call, so whatever opener is set at that moment is used. The
    // path may name a file that does not exist when the document is of the DocFolder kind.
    const plat::OpenResult r = DocumentOpener()(path);
    if (r == plat::OpenResult::Started) return;
    // A manual that fails to open gets a message naming its path; the other kinds get a text
    // chosen by the kind of failure.
    if (FindHelpDocument(command)->kind == HelpDocKind::Manual)
        IdeMessageBoxId(IDS_UNABLE_TO_OPEN_PDF, window, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
    else
        IdeMessageBox(window, OpenFailureText(r), plat::MB_OK | plat::MB_ICONINFORMATION);
}

} // namespace

// ---------------------------------------------------------------- update check

CUpdateDlg::CUpdateDlg(const std::string& baseUrl, const std::string& fileName, const std::string& destination,
                       QWidget* parent)
    : QDialog(parent), baseUrl_(baseUrl), fileName_(fileName), destination_(destination) {
    // The constructor only builds the window and schedules the download. Fields that the caller
    // sets afterwards, such as caFile, are read when Download runs, so they must be set before
    // exec().
    setObjectName("CUpdateDlg");
    setWindowTitle("Live Update");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Downloading,please wait?", this));
    progress_ = new QProgressBar(this);
    // The range is 0 to 100 because OnProgress passes a percentage.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);
    amount_ = new QLabel(this);
    layout->addWidget(amount_);
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(new QLabel("If manually downloading is required,click", this));
    link_ = new controls::CHyperLink(this);
    link_->setObjectName("1261");
    link_->SetUnderlineFont();
    link_->target = Q(baseUrl + fileName);
    link_->text = Q(IdeString(IDS_LINK_HERE));
    manualRow->addWidget(link_);
    manualRow->addStretch();
    layout->addLayout(manualRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        // The flag is set before the dialog is rejected. OnProgress reads it to stop the transfer,
        // and Download reads it to keep quiet about a failure the user caused.
        cancelled_ = true;
        reject();
    });
    layout->addWidget(buttons);
    // The download starts from the event loop, 100 ms later, so that exec() has begun and the
    // window can be drawn. Started here directly, it would block before the dialog appeared and
    // before caFile was set.
    QTimer::singleShot(100, this, [this] { Download(); });
}

// Runs on the window's own thread inside exec(). Success closes the dialog with accept(); after an
// error the dialog stays open, so the user can still follow the manual link before cancelling.
void CUpdateDlg::Download() {
    // The release is fetched as the same name with ".exe"; the link keeps the listed name.
    controls::HttpSession session(baseUrl_ + ProgramName(fileName_));
    session.caFile = caFile;
    // The dialog itself receives the progress calls, and through them the window stays alive
    // during the blocking Send.
    session.progress = this;
    if (!session.Send("GET")) {
        // A cancelled transfer also makes Send fail, but then the user already knows and no
        // connection error is shown.
        if (!cancelled_) IdeMessageBoxId(IDS_CONNECT_SERVER_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // A missing file still counts as a completed request, so Send succeeds and the status has to
    // be looked at separately. Without this test the server's error page would be saved as the
    // program.
    if (plat::IEquals(session.statusCode, "404")) {
        progress_->setValue(0);
        IdeMessageBoxId(IDS_DOWNLOAD_MISSING, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // The body is written to the temporary path given by OfferDownload, which removes it again on
    // each of its ways out after the dialog.
    if (!session.SaveBody(destination_)) {
        IdeMessageBoxId(IDS_SAVE_LOCAL_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    accept();
}

// Called by the session during the transfer; returning false asks it to stop.
bool CUpdateDlg::OnProgress(double percent, uint32_t total, uint32_t received) {
    progress_->setValue(int(percent));
    // 1048576 is the number of bytes in 1024 * 1024, so 5242880 received of 10485760 shows as
    // "5.00MB/10.00MB".
    amount_->setText(Q(plat::StrPrintf("%.2fMB/%.2fMB", received / 1048576.0, total / 1048576.0)));
    // Send does not return to the event loop, so pending events are handled here. A click on
    // Cancel is delivered in this call and is seen by the return value just below.
    QApplication::processEvents();
    return !cancelled_;
}

// One object for the whole process, created at the first call. It is returned by reference so that
// a caller can fill in hooks, which the dialogs, the update host and the download then read.
UpdateHooks& UpdateHooksOf() {
    static UpdateHooks hooks;
    return hooks;
}

namespace {

// Downloads to a temporary file, then asks where to keep it. The temporary file goes away at the
// end whether the user saved it, declined, or the saving failed.
void OfferDownload(QWidget* frame, const std::string& baseUrl, const std::string& fileName) {
    const std::string name = ProgramName(fileName);
    // The release's own name in a temporary folder of this user's alone: a name known in advance
    // in the shared folder could be put there first by someone else.
    const std::string destination = plat::PrivateTempPath(name);
    if (destination.empty()) {
        IdeMessageBoxId(IDS_SAVE_LOCAL_FAILED, frame, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    {
        // The inner block ends the dialog's life before the question about saving is asked, so the
        // progress window is not left behind it.
        CUpdateDlg dlg(baseUrl, fileName, destination, frame);
        dlg.caFile = UpdateHooksOf().caFile;
        // The hook gets the dialog after caFile is set and before it starts running its event
        // loop.
        if (UpdateHooksOf().onUpdateDialog) UpdateHooksOf().onUpdateDialog(dlg);
        if (dlg.exec() != QDialog::Accepted) {
            // A cancelled or failed download may have left part of a file, so it is removed here
            // too.
            std::remove(destination.c_str());
            return;
        }
    }
    // The installer is never started from here: the user keeps it where he wants and runs it.
    if (IdeMessageBoxId(IDS_SAVE_UPDATE_PACK, frame, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
        QString chosen = UpdateHooksOf().chooseSavePath
                             ? Q(UpdateHooksOf().chooseSavePath(name))
                             : QFileDialog::getSaveFileName(frame, QString(), Q(name), "*.exe");
        // An empty name means that the file dialog was cancelled. That is not an error, and the
        // downloaded file is then dropped without a message.
        if (!chosen.isEmpty()) {
            // The file is read whole into memory and written to the chosen place, and a failure of
            // either half gives the same message.
            auto bytes = plat::ReadFileBytes(destination);
            if (!bytes || !plat::WriteFileAtomic(chosen.toStdString(), *bytes))
                IdeMessageBoxId(IDS_SAVE_LOCAL_FAILED, frame, plat::MB_OK | plat::MB_ICONINFORMATION);
        }
    }
    std::remove(destination.c_str());
}

} // namespace

// Keeps one icon per frame, found again by its object name, so repeated balloons do not fill the
// tray. The services are held by address in the click handler and must outlive the icon.
QSystemTrayIcon* ShowTrayBalloon(const idecore::FrameServices& services, const std::string& title, const std::string& text) {
    QWidget* frame = WindowOf(services);
    auto* icon = frame->findChild<QSystemTrayIcon*>("UpdateTrayIcon");
    if (!icon) {
        // The frame is the parent, so the icon is destroyed with it if nobody clicks.
        icon = new QSystemTrayIcon(frame->windowIcon(), frame);
        icon->setObjectName("UpdateTrayIcon");
        // A click on the icon or its balloon removes it and runs the check that asks.
        auto clicked = [frame, icon, s = &services] {
            // The connections are cut first, because one click may arrive both as an activation
            // and as a balloon click, and the check should start once.
            QObject::disconnect(icon, nullptr, frame, nullptr);
            // Deletion comes later, so the icon is still a child of the frame for a while. Without
            // its name, findChild no longer finds it and the next balloon makes a new icon.
            icon->setObjectName({});
            icon->hide();
            // The icon is still sending the signal that led here, so it cannot be deleted on the
            // spot.
            icon->deleteLater();
            // The command runs from the event loop after this handler has returned, since it can
            // open message boxes that run loops of their own.
            QTimer::singleShot(0, frame, [s] { Run(*s, cmd::kCheckLiveUpdate); });
        };
        QObject::connect(icon, &QSystemTrayIcon::activated, frame, [clicked](QSystemTrayIcon::ActivationReason why) {
            // Other reasons, such as the context menu or a double click, do not start the check.
            if (why == QSystemTrayIcon::Trigger) clicked();
        });
        QObject::connect(icon, &QSystemTrayIcon::messageClicked, frame, clicked);
    }
    // Set for a new and for a reused icon alike, so the tip matches the latest balloon.
    icon->setToolTip(Q(text));
    // Without a system tray the icon is created and returned but not shown. The 3000 is a display
    // time in milliseconds, which the desktop may treat as a mere hint.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon->show();
        icon->showMessage(Q(title), Q(text), QSystemTrayIcon::Information, 3000);
    }
    return icon;
}

namespace {

// Must be called on the window's thread. The functions it builds hold the frame and the services
// by address, so they may not be used after either is gone; StartBackgroundUpdateCheck guards the
// one it keeps.
UpdateCheckHost MakeUpdateHost(const idecore::FrameServices& services, const std::string& settingsFile) {
    QWidget* frame = WindowOf(services);
    UpdateCheckHost host;
    // An address set in the hooks takes the place of the one from the settings file.
    host.baseUrl = UpdateHooksOf().baseUrl.empty() ? UpdateBaseUrl(settingsFile) : UpdateHooksOf().baseUrl;
    host.caFile = UpdateHooksOf().caFile;
    host.runningVersion = IdeString(IDS_IDE_VERSION);
    host.packageIni = ProgramDir() + "/MCUUpdate.ini";
    host.message = [frame](uint32_t id) { IdeMessageBoxId(id, frame, plat::MB_OK | plat::MB_ICONINFORMATION); };
    host.askYesNo = [frame](const std::string& text) {
        return IdeMessageBox(frame, text, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    };
    host.balloon = [s = &services](const std::string& title, const std::string& text) { ShowTrayBalloon(*s, title, text); };
    // The address is copied into the download function, so the release is fetched from the server
    // that listed it, even if the settings change meanwhile.
    const std::string base = host.baseUrl;
    host.download = [frame, base](const std::string& fileName) { OfferDownload(frame, base, fileName); };
    return host;
}

} // namespace

// Collects everything that needs the window or the hooks here, and leaves just the query and
// comparison to the thread. Nothing is shown if the check fails, because an automatic check has no
// messages.
void StartBackgroundUpdateCheck(const idecore::FrameServices& services, IdeSession& session) {
    UpdateCheckRequest request;
    ReadUpdateSettings(session.Stores().iniPath, request);
    // Set after the settings are read, which fill in the two switches alone. The value makes
    // CheckForUpdates report by balloon instead of by question.
    request.automatic = 1;
    UpdateCheckHost host = MakeUpdateHost(services, session.Stores().iniPath);
    // No thread is started when there is no server to ask or nothing to ask for.
    if (host.baseUrl.empty() || (!request.checkIde && !request.checkPackage)) return;
    // The thread touches no window: the balloon is shown by the frame's thread, if it still exists.
    QPointer<QWidget> owner(WindowOf(services));
    // The original function is kept, since the replacement below calls it once it is back on the
    // frame's thread.
    auto show = host.balloon;
    host.balloon = [owner, show](const std::string& title, const std::string& text) {
        if (owner)
            QMetaObject::invokeMethod(owner.data(), [owner, show, title, text] {
                if (owner) show(title, text);
            }, Qt::QueuedConnection);
    };
    // These three would open windows from the wrong thread. CheckForUpdates tests each function
    // before calling it, so an empty one is simply skipped.
    host.message = nullptr;
    host.askYesNo = nullptr;
    host.download = nullptr;
    // Request and host are captured by value, because the detached thread goes on after this
    // function has returned and its locals are gone.
    std::thread([request, host] { CheckForUpdates(request, host); }).detach();
}

// ---------------------------------------------------------------- settings and about

int32_t CAppUpdateSettingDlg::CheckIde() const { return ide_->isChecked() ? 1 : 0; }
// Gives 1 or 0, the form WriteUpdateSettings takes. It reads the live check box, so it is to be
// called while the dialog exists.
int32_t CAppUpdateSettingDlg::CheckPackage() const { return package_->isChecked() ? 1 : 0; }

// The dialog stores nothing itself. The menu handler writes the two switches after exec() reports
// acceptance, so Cancel leaves the settings file untouched.
CAppUpdateSettingDlg::CAppUpdateSettingDlg(int32_t checkIde, int32_t checkPackage, QWidget* parent) : QDialog(parent) {
    setObjectName("CAppUpdateSettingDlg");
    setWindowTitle("Live Update Settings");
    ide_ = new QCheckBox("Check new Benchline release", this);
    ide_->setChecked(checkIde);
    package_ = new QCheckBox("Check new MCUUpdate release", this);
    package_->setChecked(checkPackage);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ide_);
    layout->addWidget(package_);
    layout->addWidget(buttons);
}

namespace {

// The maker's contact block, as the own brand shows it.
constexpr const char* kMakerWebAddress = "https://www.varnel.example/";
constexpr const char* kMakerPostalAddress = "Varnel Ruzozuvizeviz Inc\n8 Benchline Road, Science Park";
// The command that the device link of the About box runs.
constexpr uint32_t kPinAssignmentShow = 38247;

// An entry point of iceport, which the IDE loaded at start.
template <class Fn>
Fn IceportEntry(plat::Module& iceport, const char* name) {
    // The library is loaded at the first request and reused through the same module object
    // afterwards. If it cannot be loaded the result is null, so callers must test it before the
    // call.
    return iceport.loaded() || iceport.Load("iceport.dll") ? iceport.Symbol<Fn>(name) : nullptr;
}

// An empty result stands for a missing entry or a failed call, which keeps it apart from a
// firmware number of 0.
std::optional<uint16_t> UsbIceFirmware(plat::Module& iceport) {
    auto get = IceportEntry<hw::GetUSBICEVersionFn>(iceport, "GetUSBICEVersion");
    uint16_t vendor = 0, product = 0, version = 0;
    if (!get || !get(&vendor, &product, &version)) return std::nullopt;
    return version;
}

std::optional<UsbIceDevice> ReadUsbIceDevice(hw::CMachine* target) {
    if (!target) return std::nullopt;
    // The buffer starts as zeros. If the read leaves it alone, its bytes are all equal and
    // UsbIceDeviceRecord reports no device instead of a random one.
    uint8_t area[128] = {};
    target->ReadResourceOption(sizeof area, reinterpret_cast<char*>(area));
    return UsbIceDeviceRecord(area);
}

// Gives 0 when the entry is missing; unlike the firmware functions it has no separate sign for
// failure.
uint16_t AdapterProductId(plat::Module& iceport) {
    uint16_t vendor = 0, product = 0;
    if (auto get = IceportEntry<void (*)(uint16_t*, uint16_t*)>(iceport, "GetTapbridgeVidPid")) get(&vendor, &product);
    return product;
}

std::optional<uint16_t> AdapterFirmware(plat::Module& iceport) {
    auto read = IceportEntry<int32_t (*)(uint16_t*)>(iceport, "OCDI_GetFWVer");
    uint16_t version = 0;
    // The call's zero return counts as failure, and the version is then not used.
    if (!read || !read(&version)) return std::nullopt;
    return version;
}

// The on-chip-debug target's identity after the adapter's name: firmware, chip id, version,
// identification code and the adapter's product id.
std::string OnChipDebugText(const std::string& adapter, hw::CMachine* target, uint16_t product) {
    hw::IceIdVersion id{};
    target->ReadIdVersion(&id);
    // The fields are picked out byte by byte, low byte first, so the odd offset 5 of the four-byte
    // code needs no aligned access. Bytes 34 12 at the start give "F/W:1234".
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&id);
    // Each byte is widened to 32 unsigned bits before the shift; a plain int could not hold a high
    // byte moved up by 24.
    const uint32_t code = uint32_t(b[5]) | uint32_t(b[6]) << 8 | uint32_t(b[7]) << 16 | uint32_t(b[8]) << 24;
    return plat::StrPrintf("%s F/W:%04X ID:%04X VER:%02X ID-CODE:%X PID:%X", adapter.c_str(), unsigned(b[1] << 8 | b[0]),
                           unsigned(b[3] << 8 | b[2]), unsigned(b[4]), unsigned(code), unsigned(product));
}

hw::CMachine* SessionTarget(const idecore::FrameServices& services) {
    return services.target ? services.target->Target() : nullptr;
}

} // namespace

// Replaces each occurrence and resumes behind the inserted text, so a new name that contains the
// old one does not loop. An empty search text changes nothing, as it would match everywhere.
void ReplaceText(QLabel* label, const std::string& from, const std::string& to) {
    std::string text = label->text().toStdString();
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    label->setText(Q(text));
}

std::optional<UsbIceDevice> UsbIceDeviceRecord(const uint8_t (&area)[128]) {
    // The second half of the area, bytes 64 to 127, holds the record. If they all equal the first
    // one, the area was never written and there is no device. Otherwise bytes 10 F8 03 at its
    // start give id F810 and version 3.
    for (size_t i = 65; i < sizeof area; ++i)
        if (area[i] != area[64]) return UsbIceDevice{static_cast<uint16_t>(area[64] | area[65] << 8), area[66]};
    return std::nullopt;
}

// Tries the sources in a fixed order and returns the first that answers: the USB emulator, the
// on-chip-debug target, then an adapter found by probing. The result is empty when none does.
std::string BuildOemAboutText(const idecore::FrameServices& services) {
    const std::string& prefix = Brand().m_strPrefix;
    // One module object serves the whole function, so the library is loaded at most once for its
    // several entries.
    plat::Module iceport;
    hw::CMachine* target = SessionTarget(services);
    const idecore::FrameState state = StateOf(services);
    if (state.m_nConnectKind == hw::kKindUsbIce && state.monitor.m_bConnected) {
        // When the firmware cannot be read, control falls through to the next source instead of
        // returning a half-filled line.
        if (std::optional<uint16_t> firmware = UsbIceFirmware(iceport)) {
            std::string line = plat::StrPrintf("%s-ICE F/W:%04X", prefix.c_str(), unsigned(*firmware));
            if (std::optional<UsbIceDevice> device = ReadUsbIceDevice(target))
                line += plat::StrPrintf("  DEV:%04X(Ver:%d)", unsigned(device->id), int(device->version));
            return line;
        }
    }
    if (target && target->GetConnectionKind() == hw::kKindOnChipDebug)
        return OnChipDebugText(prefix + "-Link", target, AdapterProductId(iceport));
    uint16_t vendor = 0, product = 0;
    // The numbers filled in by the probe are not shown; the line takes its product id from
    // iceport.
    if (services.target && services.target->ProbeAdapter(&vendor, &product))
        if (std::optional<uint16_t> firmware = AdapterFirmware(iceport))
            return plat::StrPrintf("%s-Link F/W:%04X PID:%X", prefix.c_str(), unsigned(*firmware),
                                   unsigned(AdapterProductId(iceport)));
    return {};
}

// Builds the box top to bottom with the own brand's texts, then lets ApplyOemBranding change them.
// The services are held by address in the link and button handlers, so they must outlive the
// dialog.
CAboutDlg::CAboutDlg(const idecore::FrameServices& services) : QDialog(WindowOf(services)) {
    setObjectName("CAboutDlg");
    setWindowTitle(Q("About " + ProfileName(Brand())));
    // Each label gets an object name, by which it can be found from outside the class.
    auto named = [this](const std::string& text, const char* id) {
        auto* label = new QLabel(Q(text), this);
        label->setObjectName(id);
        return label;
    };
    auto* grid = new QGridLayout(this);
    int row = 0;
    icon_ = named("", "1288");
    if (OwnBrand()) icon_->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // The icon spans the two rows of title and legal line, which is why the row number is not
    // advanced here.
    grid->addWidget(icon_, row, 0, 2, 1, Qt::AlignTop);
    title_ = named("Varnel " + IdeString(IDS_PRODUCT_NAME) + " - Integrated Development Environment", "1282");
    grid->addWidget(title_, row++, 1, 1, 2);
    legal_ = named("Copyright (C) Varnel Ruzozuvizeviz Inc. All rights reserved.", "1283");
    grid->addWidget(legal_, row++, 1, 1, 2);
    grid->addWidget(named("Version:", "Version"), row, 1);
    version_ = named(IdeString(IDS_IDE_VERSION), "1020");
    grid->addWidget(version_, row++, 2);
    grid->addWidget(named("Date:", "1332"), row, 1);
    date_ = named(IdeString(IDS_BUILD_DATE), "1023");
    grid->addWidget(date_, row++, 2);
    hardware_ = named("", "HardwareLine");
    deviceLink_ = named("", "1281");
    deviceLink_->setCursor(Qt::PointingHandCursor);
    // The label has no external links enabled, so a click arrives here as a signal and runs a
    // command instead of opening a browser.
    connect(deviceLink_, &QLabel::linkActivated, this, [s = &services] { Run(*s, kPinAssignmentShow); });
    auto* hardwareRow = new QHBoxLayout;
    hardwareRow->addWidget(hardware_);
    hardwareRow->addWidget(deviceLink_);
    hardwareRow->addStretch();
    grid->addLayout(hardwareRow, row++, 1, 1, 2);
    // Comes after both hardware labels exist, since it fills them in and hides the ones left
    // empty.
    ShowHardware(services);
    webCaption_ = named("Varnel on the web:", "1284");
    web_ = named(std::string("<a href=\"") + kMakerWebAddress + "\">" + kMakerWebAddress + "</a>", "1024");
    web_->setOpenExternalLinks(true);
    grid->addWidget(webCaption_, row, 1);
    grid->addWidget(web_, row++, 2);
    addressCaption_ = named("Address:", "1286");
    address_ = named(kMakerPostalAddress, "1285");
    grid->addWidget(addressCaption_, row, 1, Qt::AlignTop);
    grid->addWidget(address_, row++, 2);
    // Must stay below the creation of the title, legal, web and address labels, because it writes
    // to them.
    if (!OwnBrand()) ApplyOemBranding();
    auto* buttons = new QDialogButtonBox(this);
    updateFirmware_ = buttons->addButton("Update Firmware", QDialogButtonBox::ActionRole);
    updateFirmware_->setObjectName("1225");
    connect(updateFirmware_, &QPushButton::clicked, this, [s = &services] { Run(*s, cmd::kUpdateFirmware); });
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // After the last button: the box lays its buttons out (and shows them) as each comes.
    updateFirmware_->setVisible(StateOf(services).m_nConnectState != 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, row, 0, 1, 3);
}

// Works like BuildOemAboutText but for this box: each further source is asked only while the line
// is still empty. The state is read once, when the dialog is built.
void CAboutDlg::ShowHardware(const idecore::FrameServices& services) {
    const idecore::FrameState s = StateOf(services);
    plat::Module iceport;
    hw::CMachine* target = SessionTarget(services);
    std::string line, device;
    // The emulator's line is limited to the own brand. Other brands go straight to the two sources
    // below.
    if (s.m_nConnectKind == hw::kKindUsbIce && s.m_nExecMode == 1 && OwnBrand()) {
        if (std::optional<uint16_t> firmware = UsbIceFirmware(iceport)) {
            line = plat::StrPrintf("Tracewell F/W:%04X", unsigned(*firmware));
            // The device text is kept apart from the line because it becomes a link of its own,
            // and it exists only when the firmware was read as well.
            if (std::optional<UsbIceDevice> d = ReadUsbIceDevice(target))
                device = plat::StrPrintf("DEV:%04X(Ver:%d)", unsigned(d->id), int(d->version));
        }
    }
    if (line.empty() && target && target->GetConnectionKind() == hw::kKindOnChipDebug)
        line = OnChipDebugText("Keelprobe", target, AdapterProductId(iceport));
    if (line.empty()) {
        // Without a target, the library is first asked whether an adapter is present at all,
        // before its firmware is read.
        auto exist = IceportEntry<int32_t (*)()>(iceport, "OCDI_Exist");
        if (exist && exist())
            if (std::optional<uint16_t> firmware = AdapterFirmware(iceport))
                line = plat::StrPrintf("Keelprobe F/W:%04X PID:%X", unsigned(*firmware), unsigned(AdapterProductId(iceport)));
    }
    hardware_->setText(Q(line));
    // Hiding the empty label keeps it from taking up space beside the link.
    hardware_->setVisible(!line.empty());
    // The link's colour and underline, as the link font of the box draws it.
    deviceLink_->setText(device.empty() ? QString()
                                        : Q("<a href=\"pins\" style=\"color:#3366CC; text-decoration:underline\">" +
                                            device + "</a>"));
    deviceLink_->setVisible(!device.empty());
}

// Turns the finished own-brand box into the brand's. It relies on the texts set by the
// constructor, because ReplaceText looks for the maker's names in them.
void CAboutDlg::ApplyOemBranding() {
    const OemBrand& brand = Brand();
    ReplaceText(title_, "Varnel", brand.m_strCompany);
    ReplaceText(legal_, "Varnel Ruzozuvizeviz Inc", brand.m_strCompanyFullName);
    legal_->hide();
    ReplaceText(webCaption_, "Varnel", brand.m_strCompany);
    // A brand that gives no web address has caption and address hidden together, so no caption
    // stands alone. The postal address below follows the same rule.
    if (!brand.m_strWebAddress.empty()) {
        web_->setText(Q("<a href=\"" + brand.m_strWebAddress + "\">" + brand.m_strWebAddress + "</a>"));
    } else {
        webCaption_->hide();
        web_->hide();
    }
    if (!brand.m_strPostalAddress.empty()) {
        address_->setText(Q(brand.m_strPostalAddress));
    } else {
        addressCaption_->hide();
        address_->hide();
    }
    setWindowTitle(Q(plat::StrPrintf("About %s-IDE", brand.m_strPrefix.c_str())));
    // The brand's icon beside the program; none when the file is missing.
    const std::string icon = plat::SelfExeDir() + "/com.sec";
    // The constructor sets a pixmap for the own brand alone, so without this file the label stays
    // empty.
    if (plat::FileExists(icon)) icon_->setPixmap(QIcon(Q(icon)).pixmap(32, 32));
}

// Handlers keep the services pointer, the session and, for the two setup functions, the registry
// itself by reference. All of them must live as long as the commands can be run.
void RegisterHelpFeature(idecore::CommandRegistry& r, const idecore::FrameServices* services, IdeSession& session) {
    using namespace cmd;
    // Without services only the rules and the layout are of use: the handlers are never called.
    static const idecore::FrameServices kNone;
    const idecore::FrameServices* f = services ? services : &kNone;
    r.Add({.id = kRegisterFileType, .menu = "&Tools", .weight = 200, .text = "&Register Project File Type", .handler = [f] {
               // A brand without a project suffix of its own registers "pjtx".
               std::string ext = Brand().m_strPrjSuffix.empty() ? "pjtx" : Brand().m_strPrjSuffix;
               std::string failed;
               // On failure the function fills in what could not be created, and the message shows
               // that.
               if (RegisterProjectFileType(plat::SelfExePath(), ext, UserDataHome(), &failed))
                   IdeMessageBoxId(IDS_FILE_TYPE_REGISTERED, WindowOf(*f), plat::MB_OK | plat::MB_ICONINFORMATION,
                                   {ext, ProgramStem()});
               else
                   IdeMessageBoxId(IDS_UNABLE_TO_CREATE, WindowOf(*f), plat::MB_OK | plat::MB_ICONSTOP, {failed});
           }});
    r.AddSetup([f, &r] {
        // Branding waits for the setup step, since it needs the menus and their actions to exist.
        ApplyHelpMenuBrand(*f, r);
        // A manual installed or removed while the IDE runs shows when the menu opens next.
        if (QMenu* help = f->window ? f->window->Menu("&Help") : nullptr)
            QObject::connect(help, &QMenu::aboutToShow, WindowOf(*f), [f] { ShowInstalledHelpDocuments(*f); });
    });
    r.AddTextsChanged([f, &r] { ApplyHelpMenuBrand(*f, r); });
    int weight = 10;
    // Each document takes the next weight from 10 upwards, in table order. One with an empty text
    // is registered without a menu, so its command exists but has no entry.
    for (const HelpDocument& d : HelpDocuments())
        r.Add({.id = d.id, .menu = *d.text ? "&Help" : "", .weight = weight++, .text = d.text,
               .handler = [f, id = d.id] { OpenHelpDocument(WindowOf(*f), id); }});
    // Another brand gets no entry for the check, while the settings entry below is registered for
    // each brand.
    if (OwnBrand())
        r.Add({.id = kCheckLiveUpdate, .menu = "&Help", .weight = 80, .text = "Check &Live Update", .handler = [f, &session] {
                   UpdateCheckRequest request;
                   // The settings are read at each click, so a change made in the settings dialog
                   // counts at once.
                   ReadUpdateSettings(session.Stores().iniPath, request);
                   if (!request.checkIde && !request.checkPackage) {
                       IdeMessageBoxId(IDS_SET_UPDATE_SETTINGS, WindowOf(*f), plat::MB_OK | plat::MB_ICONINFORMATION);
                       return;
                   }
                   // The request keeps its automatic value of 0, so the result comes as messages
                   // and questions. The query runs right here on the window's thread.
                   CheckForUpdates(request, MakeUpdateHost(*f, session.Stores().iniPath));
               }});
    r.Add({.id = kLiveUpdateSettings, .menu = "&Help", .weight = 85, .text = "Live Update &Settings...", .handler = [f, &session] {
               UpdateCheckRequest request;
               ReadUpdateSettings(session.Stores().iniPath, request);
               CAppUpdateSettingDlg dlg(request.checkIde, request.checkPackage, WindowOf(*f));
               if (UpdateHooksOf().onSettingsDialog) UpdateHooksOf().onSettingsDialog(dlg);
               // The switches are written only after Ok, and read from the dialog while it still
               // exists.
               if (dlg.exec() == QDialog::Accepted) WriteUpdateSettings(session.Stores().iniPath, dlg.CheckIde(), dlg.CheckPackage());
           }});
    r.Add({.id = kAppAbout, .menu = "&Help", .weight = 100, .text = "&About " + ProfileName(Brand()) + "...", .handler = [f] {
               // Another brand may bring its own About box, given the hardware's version line.
               if (!OwnBrand() && Brand().m_bCustomAboutDlg) {
                   // The text is a temporary that lives until the call returns, so the brand's
                   // function must not keep the pointer. Without a function nothing is shown.
                   if (Brand().m_pfnShowAboutDlg) Brand().m_pfnShowAboutDlg(BuildOemAboutText(*f).c_str());
                   return;
               }
               CAboutDlg dlg(*f);
               if (UpdateHooksOf().onAboutDialog) UpdateHooksOf().onAboutDialog(dlg);
               dlg.exec();
           }});
}

} // namespace shellapp
