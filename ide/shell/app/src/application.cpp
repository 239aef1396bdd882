#include "shellapp/application.h"
#include "help/helpfeature.h"

#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QElapsedTimer>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "builddriver/vendor.h"
#include "editor/colors.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "msgbox_qt.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project/workspace.h"
#include "shelllib/mcushowlist.h"
#include "shellapp/cmdline.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/session.h"
#include "shellapp/commands.h"
#include "shellapp/crashreport.h"
#include "shellapp/environment.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "editorfeature/idle.h"
#include "shellapp/language.h"
#include "shellapp/framechannel.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/framemenus.h"
#include "shellapp/framepanes.h"
#include "shellapp/framescreen.h"
#include "projectfeature/codeconfig.h"
#include "shellapp/oem.h"
#include "editorfeature/sourceintelligence.h"
#include "shellapp/splash.h"
#include "shellapp/visualmanager.h"
#include "hardware/voicetools.h"
#include "editorfeature/sourcewindows.h"
#include "store/tooltexts.h"

namespace shellapp {

CmcubenchApp::CmcubenchApp(IdeSession& session) : session_(session) {}
CmcubenchApp::~CmcubenchApp() {
    idle_.reset();
    StopSourceIntelligence();
    frame_.reset();
}

std::string IdeDesktop(const std::string& settingsFolder) {
    // ":1" and ":1.0" are one display.
    auto display = [](const char* name) {
        std::string d = name ? name : "";
        const size_t colon = d.rfind(':'), dot = d.rfind('.');
        if (colon != std::string::npos && dot != std::string::npos && dot > colon) d.erase(dot);
        return d;
    };
    std::error_code ec;
    std::filesystem::path settings = std::filesystem::weakly_canonical(settingsFolder, ec);
    if (ec) settings = settingsFolder;
    return "display=" + display(std::getenv("DISPLAY")) + " wayland=" + display(std::getenv("WAYLAND_DISPLAY")) +
           " settings=" + settings.string();
}

void HandOverToRunningInstance(const std::string& className, const std::string& desktop, bool parsedOk,
                               IdeCommandLine& request) {
    plat::Hwnd hwnd = plat::FindChannelWindow(className, "", desktop);
    if (!hwnd) return;
    if (!parsedOk) {
        request.SetExitCode(kExitBadCommandLine);
        return;
    }
    if (request.m_bSilent) return;
    const std::string& path = request.m_strProjectPath;
    if (path.empty()) return;
    std::string bytes = path;
    bytes += '\0';  // the terminating zero travels too
    plat::SendCopyData(hwnd, 0, msg::kHandOver, bytes);
}

namespace {

// The message routine of the GUI: a dialog of the caption and buttons asked for. With
// QXMSGBOX=show its text also goes to standard error, for a program that drives this one.
int ShowDialog(const plat::MessageRequest& r) {
    if (const char* mode = std::getenv("QXMSGBOX"); mode && plat::IEquals(mode, "show")) {
        std::fprintf(stderr, "%s\n", plat::MessageLogLine(r.text).c_str());
        std::fflush(stderr);
    }
    QMessageBox box;
    // Over a window that stays on top (the RAM monitor) a box would open hidden behind it, and
    // being modal, leave the user nothing to click.
    if (QWidget* active = QApplication::activeWindow(); active && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A box without a title of its own is the product's, never the program's file name.
    box.setWindowTitle(QString::fromStdString(r.caption.empty() ? MessageCaption() : std::string(r.caption)));
    box.setText(QString::fromStdString(std::string(r.text)));
    switch (r.flags & plat::MB_ICONMASK) {
    case plat::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case plat::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case plat::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case plat::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        int answer;
        QMessageBox::StandardButton button;
    };
    static const Button kButtons[] = {
        {plat::IDOK, QMessageBox::Ok},         {plat::IDCANCEL, QMessageBox::Cancel}, {plat::IDABORT, QMessageBox::Abort},
        {plat::IDRETRY, QMessageBox::Retry},   {plat::IDIGNORE, QMessageBox::Ignore}, {plat::IDYES, QMessageBox::Yes},
        {plat::IDNO, QMessageBox::No},         {plat::IDTRYAGAIN, QMessageBox::Retry}, {plat::IDCONTINUE, QMessageBox::Ignore},
    };
    auto toButton = [](int answer) {
        for (const Button& b : kButtons)
            if (b.answer == answer) return b.button;
        return QMessageBox::Ok;
    };
    QMessageBox::StandardButtons buttons;
    for (int a : plat::ButtonsOf(r.flags)) buttons |= toButton(a);
    box.setStandardButtons(buttons);
    // The texts of the language asked for, by the answer each button gives; a library's message
    // that names none speaks the IDE's.
    const uint16_t language = r.languageId ? r.languageId : MessageButtonLanguage();
    for (int a : plat::ButtonsOf(r.flags))
        if (QAbstractButton* b = box.button(toButton(a))) b->setText(QString::fromStdString(plat::AnswerButtonText(a, language)));
    box.setDefaultButton(toButton(plat::DefaultAnswer(r.flags)));
    int pressed = box.exec();
    for (const Button& b : kButtons)
        if (b.button == pressed) return b.answer;
    return plat::IDCANCEL;
}

// The computer-name check of an OEM brand: the recorded name differs from this computer's.
bool ComputerNameChanged(const std::string& iniPath) {
    std::string host = GetLocalHostName();
    std::string recorded = plat::ini::GetString(iniPath, "PCName", "Name", "");
    plat::ini::WriteString(iniPath, "PCName", "Name", host.c_str(), plat::IniEncoding::Utf16Le);
    return !recorded.empty() && recorded != host;
}

// Feeds the idle schedule: input and paint restart its waits, timers do not; a pass runs every
// 50 ms while the loop has nothing else to do.
class IdleDriver : public QObject {
public:
    IdleDriver(IntelliClient client, const EditorSettings& editor) : schedule(std::move(client)) {
        clock_.start();
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this, &editor] { schedule.OnIdle(Now(), editor); });
        timer_.start();
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Paint:
            schedule.OnMessage(false, Now());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
    uint32_t Now() const { return static_cast<uint32_t>(clock_.elapsed()); }
    IdleSchedule schedule;

private:
    QElapsedTimer clock_;
    QTimer timer_;
};

bool StartFailed(IdeCommandLine& request) {
    if (request.m_nExitCode == 0) request.SetExitCode(kExitBadCommandLine);
    return false;
}

} // namespace

bool CmcubenchApp::SingleInstanceHandOver() {
    const std::string cls = MainWindowClassName(Brand());
    const std::string desktop = IdeDesktop(session_.Stores().appDataFolder);
    for (int look = 0; look < 3; ++look) {
        if (!plat::FindChannelWindow(cls, "", desktop)) return false;
        if (look < 2) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    plat::Hwnd hwnd = plat::FindChannelWindow(cls, "", desktop);
    if (!hwnd) return false;
    plat::SendChannelMessage(hwnd, BringToFrontMessage(), 0, 0, nullptr, 5000);
    return true;
}

bool CmcubenchApp::InitInstance(bool parsedOk) {
    IdeCommandLine& line = session_.CommandLine();
    // Messages are boxes from the first one on: a start that fails for want of QXCommon says so
    // on the desktop, not only on standard error.
    if (!line.IsCommandLineMode() || !line.m_bSilent) plat::SetGuiSink(plat::OnGuiThread(ShowDialog));
    // 1. The per-user folder.
    std::string programDir = ProgramDir();
    {
        plat::Module common;
        plat::LoadOptions own;
        own.ownDir = programDir;
        if (!common.Load("QXCommon.dll", own)) {
            plat::MessageBox("Failed to load QXCommon.dll", ProgramStem(), plat::MB_OK);
            return StartFailed(line);
        }
        auto get = common.Symbol<int (*)(char*, int)>("GetAppDataPath_IDE");
        if (!get) {
            plat::MessageBox("Failed to get function 'GetAppDataPath_IDE' form QXCommon.dll", ProgramStem(), plat::MB_OK);
            return StartFailed(line);
        }
        char buf[260] = {};
        get(buf, 1);
        buf[sizeof buf - 1] = '\0';
        session_.Stores().appDataFolder = buf;
    }
    // 3, 4, 5: crash reports, the brand, the settings file.
    InstallCrashReports(session_.Stores().appDataFolder, ProgramStem());
    LoadOemModule(Brand(), programDir);
    UpdateCrashReportNotice();
    session_.Stores().iniPath = IdeIniPath(session_.Stores().appDataFolder);
    if (!UnifyIdeSettingsFile(session_.Stores().iniPath))
        std::fprintf(stderr, "%s: the settings in %s could not be brought into one UTF-8 file\n", ProgramStem().c_str(),
                     session_.Stores().iniPath.c_str());
    InstallCommandLineMessageLog(&line);

    // 7. One IDE per desktop. A command-line build is not handed over (the running IDE would only
    // open the project): it builds here, and another start never hands over to it.
    if (!line.IsCommandLineMode() && SingleInstanceHandOver()) {
        HandOverToRunningInstance(MainWindowClassName(Brand()), IdeDesktop(session_.Stores().appDataFolder), parsedOk,
                                  line);
        return false;
    }
    // 9, 10, 11: the profile and the command line.
    session_.Stores().profile = plat::AppProfile(RegistryCompany(Brand()), ProfileName(Brand()));
    if (!parsedOk) {
        line.SetExitCode(kExitBadCommandLine);
        return false;
    }
    session_.Stores().settingIniPath = session_.Stores().appDataFolder + "/setting.ini";
    // 12: project files open with this program; a registration that cannot be made is skipped.
    if (!line.IsCommandLineMode())
        RegisterProjectFileType(plat::SelfExePath(), Brand().m_strPrjSuffix.empty() ? "pjtx" : Brand().m_strPrjSuffix,
                                UserDataHome(), nullptr, true);

    // 14, 15, 16: recent lists and editor settings.
    if (!OwnBrand()) Brand().m_bPcNameChanged = ComputerNameChanged(session_.Stores().iniPath) ? 1 : 0;
    if (OwnBrand() || !Brand().m_bPcNameChanged) {
        session_.Recent().files.ReadList(session_.Stores().iniPath);
        session_.Recent().projects.ReadList(session_.Stores().iniPath);
        session_.Recent().backups.ReadList(session_.Stores().iniPath);
    }
    listsRead_ = true;
    // 13: the build option pages name their options through the tool texts of the program folder.
    store::SetToolTextFile(programDir + "/" + store::kToolTextsFile);
    // The screen's fixed-pitch fonts, collected once by the editor's rule; a configured face
    // that is not among them becomes "Fixedsys".
    std::vector<editor::FontFace> faces;
    for (const QString& f : QFontDatabase::families())
        faces.push_back({f.toStdString(), QFontDatabase::isFixedPitch(f), true});
    editor::CollectFonts(faces);
    std::vector<std::string> fixed = editor::CollectedFonts();
    fixed.push_back("Fixedsys");
    session_.Editor() = LoadEditorSettings(session_.Stores().settingIniPath, session_.Stores().profile, fixed);

    // 20, 21: the tools' environment, the support libraries, the UI language.
    if (!SetChildEnvironment(Folders(), programDir, session_.Stores().iniPath)) {
        IdeMessageBox(nullptr, "Internal error: Unable to initialize process!", plat::MB_OK | plat::MB_ICONERROR);
        return StartFailed(line);
    }
    session_.chipDatabase = &Libraries().chipdb;
    m_bLanguageApplied = LoadUiLanguageModules(Languages(), programDir, session_.Stores().profile,
                                               OwnBrand() ? std::string() : Brand().m_strSupportLanguage);
    store::SetToolTextSection(Languages().languageCode);
    // The tool chains (compiler and linker programs per chain) from the tool-chain settings file.
    build::SetCompanyPrefix(OwnBrand() ? "QX" : Brand().m_strPrefix);
    build::LoadLanguageTools(project::DefaultHost().ToolsFolder());
    VoiceTemplates().LoadVoiceTemplateChips();
    if (OwnBrand()) WriteAreaCodeDefaults(session_.Stores().iniPath);
    m_nMonitorSwitch = ReadMonitorSwitch(session_.Stores().profile);

    // 25, 26: the splash and the main frame.
    const bool silent = line.m_bSilent != 0;
    CSplashWnd::SetEnabled(!silent);
    static SplashEventFilter splashFilter;
    qApp->installEventFilter(&splashFilter);
    frame_ = std::make_unique<CMainFrame>(session_);
    // The session ends with its main window, whatever other window of its own may still be open.
    // The lists are kept already now: a close while a tool runs ends the process at once.
    frame_->onClosed = [this] {
        WriteRecentLists();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    // The panes hidden at first are made once the window is up, unless no window comes or the
    // build starts before the event loop.
    const bool deferPanes = !line.IsCommandLineMode();
    if (!frame_->Create(deferPanes)) return StartFailed(line);
    // The chip display list: the cache of the chip folder, rebuilt when the folder changed.
    {
        shell::CMCUShowList& chips = shell::McuShowList();
        chips.m_strSuffix = chipinfo::ChipFileExtension().empty() ? "CFG" : chipinfo::ChipFileExtension();
        shell::McuListHost host{[](const std::string& text) { CSplashWnd::ShowText(QString::fromStdString(text)); },
                                [this](const std::string& text) {
                                    IdeMessageBox(frame_.get(), text, plat::MB_OK | plat::MB_ICONINFORMATION);
                                }};
        std::string listFile = session_.Stores().appDataFolder + "/MCUSL7.LT";
        shell::RefreshMcuShowList(chips, Folders().m_szChipFolder, listFile, host);
        chips.Save(listFile);
    }
    frame_->Features().Sources().SetLineNumbersShown(session_.Editor().showLineNumbers != 0);
    frame_->Menus().languageChosen = [this](int index) {
        if (SetUiLanguage(Languages(), index, session_.Stores().profile)) {
            store::SetToolTextSection(Languages().languageCode);
            frame_->ReloadUiTexts();
            // The engine's messages follow the language.
            SourceIntelligenceProjectActivated(&frame_->Features().Sources());
        }
    };
    frame_->setAcceptDrops(true);

    // 30: the main window.
    if (!silent) {
        if (!m_bLanguageApplied && SetUiLanguage(Languages(), 0, session_.Stores().profile))
            store::SetToolTextSection(Languages().languageCode);
        frame_->Layout().RestoreStored();
        frame_->showMaximized();
        frame_->Layout().ShowFloatingPanes();
        CSplashWnd::HideSplashScreen();
        if (deferPanes) frame_->Panes().MakeWaitingLater();
    }
    if (!frame_->RegisterChannel(MainWindowClassName(Brand()) + (line.IsCommandLineMode() ? " build" : ""),
                                 IdeDesktop(session_.Stores().appDataFolder)))
        std::fprintf(stderr, "%s: the main window could not be registered; other programs cannot reach it\n",
                     ProgramStem().c_str());

    // 32: the command-line project.
    if (!line.m_strProjectPath.empty()) {
        if (frame_->Features().Projects().OpenProject(line.m_strProjectPath)) {
            project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
            std::string outDir = p ? p->m_sOutputDir : std::string();
            if (p && !IsAbsolutePath(outDir)) outDir = p->m_sProjectDirectory + (outDir.empty() ? "" : "/" + outDir);
            if (!line.OpenConsoleLog(outDir)) line.SetExitCode(kExitLogNotOpened);
        }
    }
    // The project of the session before, with its documents; under another brand not on a
    // computer other than the one that recorded it.
    if (line.m_strProjectPath.empty() && !line.IsCommandLineMode() && (OwnBrand() || !Brand().m_bPcNameChanged)) {
        std::string last = plat::ini::GetString(session_.Stores().iniPath, "project", "path", "");
        if (!last.empty() && plat::FileExists(last)) frame_->Features().Projects().OpenProject(last);
    }
    // The stored execution mode bound and the target connected, for the chip of the project now
    // open: before it, an emulator or adapter cannot tell the chip's board and would be refused.
    if (DebugSession* d = DebugSession::Of(frame_.get())) {
        d->Monitor().monitorSwitch = m_nMonitorSwitch != 0;
        // A build at a shell has nobody to tell of the connection or to ask for a retry.
        d->Connection().StartupConnect(!line.IsCommandLineMode());
    }
    // 33: the start project of the workspace.
    if (!frame_->Features().Projects().ApplyStartProject()) return false;
    if (!line.m_strPinforgeArg.empty()) frame_->Features().CodeConfig().OnPinforgeNotify(line.m_strPinforgeArg);
    if (!line.IsCommandLineMode()) {
        if (OwnBrand()) StartBackgroundUpdateCheck(frame_->Services(), session_);
        // The source intelligence engine, once the frame can show what it finds.
        StartSourceIntelligence(&frame_->Features().Sources());
        SourceIntelligenceProjectActivated(&frame_->Features().Sources());
        auto idle = std::make_unique<IdleDriver>(SourceIntelligenceIdle(&frame_->Features().Sources()), session_.Editor());
        frame_->onActivated = [schedule = &idle->schedule] { schedule->m_bRecheckDocuments = true; };
        idle_ = std::move(idle);
        return true;
    }
    return RunCommandLine();
}

bool CmcubenchApp::RunCommandLine() {
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    if (!p || p->m_bDefault) {
        IdeMessageBoxId(IDS_UNABLE_TO_OPEN, frame_.get(), plat::MB_OK | plat::MB_ICONINFORMATION,
                        {session_.CommandLine().m_strProjectPath});
        session_.CommandLine().SetExitCode(kExitProjectNotOpened);
        return false;
    }
    frame_->OnCommand(session_.CommandLine().m_buildKind == BuildKind::kRebuildAll ? cmd::kRebuildAll : cmd::kBuild);
    return false;
}

void CmcubenchApp::WriteRecentLists() {
    if (!listsRead_) return;
    session_.Recent().projects.WriteList(session_.Stores().iniPath);
    session_.Recent().backups.WriteList(session_.Stores().iniPath);
    session_.Recent().files.WriteList(session_.Stores().iniPath);
}

int CmcubenchApp::ExitInstance() {
    WriteRecentLists();
    if (Libraries().CloseIOI) Libraries().CloseIOI();
    idle_.reset();
    StopSourceIntelligence();
    frame_.reset();
    plat::SetGuiSink({});
    InstallCommandLineMessageLog(nullptr);
    session_.CommandLine().CloseLog();
    return session_.CommandLine().FinalExitCode();
}

} // namespace shellapp
