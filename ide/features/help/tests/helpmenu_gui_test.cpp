// The Help menu on the real main window: the manuals and documents by their names per language,
// opened by the desktop's viewer (a stand-in here); the update check against a local HTTPS
// server, whose newer release is downloaded and only kept where the user says, never run; the
// settings of the check; the About box.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "help/helpcommands.h"
#include "help/helpfeature.h"
#include "help/updatecheck.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "shellapp/commands.h"
#include "shellapp/helpdocs.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"
#include "shellapp/program.h"
#include "shellapp/session.h"
#include "projectfeature/documentpane.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/httpsserver.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;

constexpr uint32_t kUsersGuide = 38085, kQuickStart = 38199, kCheckLiveUpdate = 38226, kLiveUpdateSettings = 38358;

class HelpMenuTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        previousOpener_ = DocumentOpener();
        DocumentOpener() = [this](const std::string& path) {
            opened_.push_back(path);
            return openResult_;
        };
        previousLanguage_ = Languages().m_nUiLanguage;
    }
    void TearDown() override {
        DocumentOpener() = previousOpener_;
        UpdateHooksOf() = {};
        Languages().m_nUiLanguage = previousLanguage_;
        frame_.reset();
    }
    // As from the menu: opened first, which shows the documents installed by now.
    bool Choose(uint32_t id) {
        emit frame_->Menu("&Help")->aboutToShow();
        frame_->UpdateCommandUi();
        QAction* a = frame_->Action(id);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    std::unique_ptr<shelltest::MainWindow> frame_;
    std::function<plat::OpenResult(const std::string&)> previousOpener_;
    std::vector<std::string> opened_;
    plat::OpenResult openResult_ = plat::OpenResult::Started;
    int previousLanguage_ = 0;
};

// The PDF manual of the UI language's code page first, the English one after it; a manual that
// is not there opens nothing; a viewer that does not start says so.
TEST_F(HelpMenuTest, ManualsByLanguageOpenInTheViewer) {
    const std::string docs = dir_ / "docs";
    // A list as the IDE sets it for its tools: folders each followed by ";".
    bltest::ScopedEnv qxdoc("QXDOC", (dir_ / "none;" + docs + ";").c_str());
    for (const char* name : {"BenchlineUsersGuide(1252).pdf", "BenchlineUsersGuide(950).pdf"}) dir_.Write(std::string("docs/") + name, "%PDF");
    struct Case {
        int language;
        std::string opened;
    } cases[] = {
        {1, docs + "/BenchlineUsersGuide(950).pdf"},
        {2, docs + "/BenchlineUsersGuide(1252).pdf"},
        {3, docs + "/BenchlineUsersGuide(1252).pdf"},  // no (936): the English one
    };
    for (const Case& c : cases) {
        Languages().m_nUiLanguage = c.language;
        opened_.clear();
        ASSERT_TRUE(Choose(kUsersGuide));
        EXPECT_EQ(opened_, std::vector<std::string>{c.opened}) << c.language;
    }
    // Not installed: under the suite's own brand still offered, and it opens nothing.
    opened_.clear();
    plat::MessageRecorder messages;
    EXPECT_TRUE(Choose(38404));
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(messages.count(), 0u);
    // The viewer does not start.
    openResult_ = plat::OpenResult::FailedToStart;
    Languages().m_nUiLanguage = 2;
    ASSERT_TRUE(Choose(kUsersGuide));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.texts()[0], "Unable to open '" + docs + "/BenchlineUsersGuide(1252).pdf'.\nPlease install Acrobat Reader.");
    // The C V1 guide's second command, which no menu shows, opens the same manual.
    openResult_ = plat::OpenResult::Started;
    dir_.Write("docs/Benchline Programmer Guide for C Language(1252).pdf", "%PDF");
    opened_.clear();
    frame_->OnCommand(38288);
    EXPECT_EQ(opened_, std::vector<std::string>{docs + "/Benchline Programmer Guide for C Language(1252).pdf"});
    // Every document of the table has its Help command, shown under the suite's own brand
    // whether or not it is installed.
    const std::vector<uint32_t> all{38085u, 38086u, 38276u, 38305u, 38348u, 38290u, 38199u, 38247u, 38284u, 38375u, 38404u};
    QMenu* help = frame_->Menu("&Help");
    emit help->aboutToShow();
    std::vector<uint32_t> shown;
    for (QAction* a : help->actions())
        if (a->isVisible() && IsHelpDocumentCommand(a->data().toUInt())) shown.push_back(a->data().toUInt());
    EXPECT_EQ(shown, all);
}

// The versioned documents of the doc folder: the language's letter before English, the
// document's own extension before PDF, the highest version.
TEST_F(HelpMenuTest, LocalizedDocumentNames) {
    struct Case {
        const char* what;
        int language;
        std::vector<const char*> files;
        std::string found;
    } cases[] = {
        {"the highest version", 2, {"QS30700E_V2.doc", "QS30700E_V10.doc"}, "QS30700E_V10.doc"},
        {"the language's letter wins over the version", 3, {"QS30700S_V3.doc", "QS30700E_V9.doc"}, "QS30700S_V3.doc"},
        {"English when the language has none", 1, {"QS30700E_V1.doc"}, "QS30700E_V1.doc"},
        {"the PDF when no .doc is there", 1, {"QS30700T_V1.pdf"}, "QS30700T_V1.pdf"},
        {"unversioned: the first found", 2, {"QS30700E old.doc", "QS30700E_X.doc"}, "QS30700E old.doc"},
    };
    for (const Case& c : cases) {
        bltest::TempDir folder;
        for (const char* f : c.files) folder.Write(f, "x");
        Languages().m_nUiLanguage = c.language;
        EXPECT_EQ(FindLocalizedDocument("QS30700.doc", folder.path()), folder.path() + "/" + c.found) << c.what;
    }
    bltest::TempDir empty;
    EXPECT_EQ(FindLocalizedDocument("QS30700.doc", empty.path()), "QS30700E.doc");
    // The Quick Start command looks in the installation's doc folder, which has none here: it
    // opens nothing.
    EXPECT_TRUE(Choose(kQuickStart));
    EXPECT_TRUE(opened_.empty());
    // The pin assignment workbook is opened at its place all the same; the viewer's failure is
    // told in the system's words.
    openResult_ = plat::OpenResult::NotFound;
    plat::MessageRecorder messages;
    EXPECT_TRUE(Choose(38247));
    EXPECT_EQ(opened_, std::vector<std::string>{InstallDocFolder() + "/DEV Pin Assignment Total List.xls"});
    EXPECT_EQ(messages.texts(), std::vector<std::string>{std::strerror(ENOENT)});
}

class UpdateCheckTest : public HelpMenuTest {
protected:
    void SetUp() override {
        HelpMenuTest::SetUp();
        std::string why;
        if (!server_.Start(&why)) {
            if (why.rfind("needs", 0) == 0) GTEST_SKIP() << why;
            FAIL() << why;
        }
        UpdateHooksOf().baseUrl = server_.Url("/writerreg/toolsdownload/");
        UpdateHooksOf().caFile = server_.CaFile();
    }
    void ServePage(const std::string& ide, const std::string& package) {
        server_.Serve("/writerreg/toolsdownload/", "<html><body><h1>Tools</h1>\n<p data-tool=\"QX-Benchline\">" + ide +
                                                       "</p>\n<p data-tool=\"QX-MCUUpdate\">" + package + "</p></body></html>");
    }
    bltest::LocalHttpsServer server_;
};

TEST_F(UpdateCheckTest, NewerReleaseIsDownloadedAndKeptButNeverRun) {
    ServePage("Benchline730_V730_1.zip", "QX-MCUi250409.zip");
    // The "installer" would leave a mark if anything ran it.
    const std::string mark = dir_ / "ran";
    const std::string installer = "#!/bin/sh\ntouch " + mark + "\n";
    server_.Serve("/writerreg/toolsdownload/Benchline730_V730_1.exe", installer);
    const std::string kept = dir_ / "kept.exe";
    UpdateHooksOf().chooseSavePath = [&](const std::string& name) {
        EXPECT_EQ(name, "Benchline730_V730_1.exe");
        return kept;
    };
    std::string link;
    bool linkShown = false;
    UpdateHooksOf().onUpdateDialog = [&](CUpdateDlg& dlg) {
        link = dlg.Link()->target.toStdString();
        linkShown = dlg.Link()->text == "here" && !dlg.Link()->isHidden() && dlg.Link()->sizeHint().width() > 0 &&
                    dlg.Link()->font().underline();
    };
    // A link put first under the release's name in the shared temporary folder is not written
    // through.
    const std::string shared = std::filesystem::temp_directory_path().string() + "/Benchline730_V730_1.exe";
    const std::string victim = dir_ / "victim";
    dir_.Write("victim", "mine");
    std::filesystem::remove(shared);
    std::filesystem::create_symlink(victim, shared);
    plat::MessageRecorder messages({plat::IDYES, plat::IDYES});
    ASSERT_TRUE(Choose(kCheckLiveUpdate));
    EXPECT_EQ(plat::ReadFileBytes(victim).value_or(""), "mine");
    EXPECT_TRUE(std::filesystem::is_symlink(shared));
    std::filesystem::remove(shared);
    ASSERT_EQ(messages.texts(),
              (std::vector<std::string>{"New version(V7.3.0)has been found, do you want to download? It will exit Benchline "
                                        "after download is complete.",
                                        "Do you want to save the Update Pack?"}));
    EXPECT_NE(link.find(server_.Url("/writerreg/toolsdownload/Benchline730_V730_1.zip")), std::string::npos) << link;
    EXPECT_TRUE(linkShown);
    EXPECT_EQ(plat::ReadFileBytes(kept).value_or(""), installer);
    struct stat st{};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    QTest::qWait(200);
    EXPECT_FALSE(plat::FileExists(mark));
    // The downloaded copy in the temporary folder is gone.
    EXPECT_FALSE(plat::FileExists(std::filesystem::temp_directory_path().string() + "/Benchline730_V730_1.exe"));
    // The IDE keeps running: nothing asked it to close.
    EXPECT_TRUE(frame_->Window().isVisible());
}

TEST_F(UpdateCheckTest, AnswersOfTheCheck) {
    struct Case {
        const char* what;
        const char* page;
        bool trusted;
        std::vector<std::string> messages;
    } cases[] = {
        {"the IDE is not newer, the package is: asked, No", "Benchline001_V001_1.zip|QX-MCUi250409.zip", true,
         {"New version(2025/04/09)has been found, do you want to download? It will exit Benchline after download is complete."}},
        {"an entry missing", "Benchline730_V730_1.zip|", true, {"Failed to get version from server (missing index.html)"}},
        {"a name that is not a plain file name", "../Benchline730_V730_1.zip|QX-MCUi250409.zip", true,
         {"Failed to get version from server (missing index.html)"}},
        {"a server certificate that does not validate", "Benchline730_V730_1.zip|QX-MCUi250409.zip", false,
         {"Failed to get version from server (missing index.html)"}},
    };
    for (const Case& c : cases) {
        const std::string page = c.page;
        const size_t bar = page.find('|');
        ServePage(page.substr(0, bar), page.substr(bar + 1));
        UpdateHooksOf().caFile = c.trusted ? server_.CaFile() : std::string();
        plat::MessageRecorder messages({plat::IDNO});
        ASSERT_TRUE(Choose(kCheckLiveUpdate));
        EXPECT_EQ(messages.texts(), c.messages) << c.what;
    }
    // The background check shows a balloon and no message.
    UpdateHooksOf().caFile = server_.CaFile();
    ServePage("Benchline730_V730_1.zip", "QX-MCUi250409.zip");
    UpdateCheckHost host;
    host.baseUrl = UpdateHooksOf().baseUrl;
    host.caFile = server_.CaFile();
    host.runningVersion = "7.2.5";
    std::vector<std::string> balloons, shown;
    host.balloon = [&](const std::string& title, const std::string& text) { balloons.push_back(title + ": " + text); };
    host.message = [&](uint32_t id) { shown.push_back(std::to_string(id)); };
    host.askYesNo = [&](const std::string& text) {
        shown.push_back(text);
        return false;
    };
    UpdateCheckRequest request;
    request.automatic = 1;
    CheckForUpdates(request, host);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].substr(0, 25), "Benchline: New version(V7");
    EXPECT_TRUE(shown.empty());
    // The running version equal to the server's: the package is looked at next.
    host.runningVersion = "7.3";
    balloons.clear();
    CheckForUpdates(request, host);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].substr(0, 34), "MCU Update: New version(2025/04/09");
}

// The balloon of the background check: one icon however many balloons; a click on the balloon
// (or a left click on the icon) removes it and runs the check that asks; another click does not.
TEST_F(UpdateCheckTest, ABalloonClickRunsTheCheckThatAsks) {
    ServePage("Benchline730_V730_1.zip", "QX-MCUi250409.zip");
    QSystemTrayIcon* icon = ShowTrayBalloon(frame_->Services(), "Benchline", "New version");
    EXPECT_EQ(ShowTrayBalloon(frame_->Services(), "Benchline", "New version again"), icon);
    EXPECT_EQ(icon->toolTip().toStdString(), "New version again");
    plat::MessageRecorder messages({plat::IDNO});
    emit icon->activated(QSystemTrayIcon::Context);
    QTest::qWait(20);
    EXPECT_EQ(messages.count(), 0u) << "the context click does nothing";
    QPointer<QSystemTrayIcon> watched(icon);
    emit icon->messageClicked();
    emit icon->activated(QSystemTrayIcon::Trigger);
    BL_ASSERT_WAIT_EQ(messages.count(), 1u, 5000);
    EXPECT_EQ(messages.texts()[0].substr(0, 22), "New version(V7.3.0)has");
    BL_ASSERT_WAIT(watched.isNull(), 5000) << "the icon is removed";
    EXPECT_NE(ShowTrayBalloon(frame_->Services(), "Benchline", "New version"), nullptr) << "a later balloon has its icon again";
}

TEST_F(UpdateCheckTest, SettingsSwitchTheChecksOff) {
    UpdateHooksOf().onSettingsDialog = [](CAppUpdateSettingDlg& dlg) {
        EXPECT_TRUE(dlg.IdeBox()->isChecked());
        dlg.IdeBox()->setChecked(false);
        dlg.PackageBox()->setChecked(false);
        QTimer::singleShot(0, &dlg, &QDialog::accept);
    };
    ASSERT_TRUE(Choose(kLiveUpdateSettings));
    UpdateCheckRequest request;
    ReadUpdateSettings(ide_.Stores().iniPath, request);
    EXPECT_EQ(request.checkIde, 0);
    EXPECT_EQ(request.checkPackage, 0);
    plat::MessageRecorder messages;
    ASSERT_TRUE(Choose(kCheckLiveUpdate));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Set one of  \"Live Update Settings\" before execute \"Check Live Update\""});
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HelpMenuTest, AboutBoxShowsTheVersions) {
    bool shown = false;
    UpdateHooksOf().onAboutDialog = [&](CAboutDlg& dlg) {
        shown = true;
        EXPECT_EQ(dlg.Version()->text().toStdString(), IdeString(IDS_IDE_VERSION));
        EXPECT_EQ(dlg.Date()->text().toStdString(), IdeString(IDS_BUILD_DATE));
        // No adapter connected: no hardware line and no firmware update.
        EXPECT_TRUE(dlg.Hardware()->isHidden());
        EXPECT_TRUE(dlg.UpdateFirmware()->isHidden());
        QTimer::singleShot(0, &dlg, &QDialog::accept);
    };
    ASSERT_TRUE(Choose(cmd::kAppAbout));
    EXPECT_TRUE(shown);
}

// Another brand: the Help and Tools texts rebranded, the documents that are not installed and the
// update check gone from the Help menu, the Documents pane under the same texts.
class OemHelpMenuTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        saved_ = Brand();
        Brand().m_bOwnBrand = 0;
        Brand().m_strPrefix = "NW";
        Brand().m_strCompany = "Northwind";
        previousLanguage_ = Languages().m_nUiLanguage;
        Languages().m_nUiLanguage = 2;
    }
    void TearDown() override {
        frame_.reset();
        Brand() = saved_;
        Languages().m_nUiLanguage = previousLanguage_;
    }
    std::vector<std::string> ShownHelp() const {
        std::vector<std::string> out;
        for (QAction* a : frame_->Menu("&Help")->actions())
            if (a->isVisible()) out.push_back(a->isSeparator() ? "----" : a->text().toStdString());
        return out;
    }
    OemBrand saved_;
    int previousLanguage_ = 0;
    std::unique_ptr<shelltest::MainWindow> frame_;
};

TEST_F(OemHelpMenuTest, OnlyInstalledDocumentsUnderTheBrandsNames) {
    const std::string docs = dir_ / "docs";
    bltest::ScopedEnv qxdoc("QXDOC", docs.c_str());
    // The brand's documents carry its names (the program's in place of the suite's, its company
    // for the maker); a document under the suite's own name is not the brand's. Under another
    // brand the English manual does not stand in for the language's.
    const std::string stem = ProgramStem();
    dir_.Write("docs/" + stem + "UsersGuide(1252).pdf", "%PDF");
    dir_.Write("docs/Northwind C Compiler V3 Users Guide(1252).pdf", "%PDF");
    dir_.Write("docs/Varnel C standard library user's guide(1252).pdf", "%PDF");
    dir_.Write("docs/" + stem + " Command Line User Guide(950).pdf", "%PDF");
    frame_ = shelltest::ShownWindow(ide_);
    ASSERT_NE(frame_, nullptr);
    EXPECT_EQ(ShownHelp(), (std::vector<std::string>{"Northwind IDE &User's Guide", "Northwind C Compiler V3 User's Guide",
                                                     "Update &Firmware...", "Live Update &Settings...", "----",
                                                     "&About NW-IDE..."}));
    std::vector<std::string> opened;
    const auto previousOpener = DocumentOpener();
    DocumentOpener() = [&opened](const std::string& path) {
        opened.push_back(path);
        return plat::OpenResult::Started;
    };
    frame_->OnCommand(38305);
    EXPECT_EQ(opened, std::vector<std::string>{docs + "/Northwind C Compiler V3 Users Guide(1252).pdf"});
    DocumentOpener() = previousOpener;
    std::filesystem::remove(docs + "/Northwind C Compiler V3 Users Guide(1252).pdf");
    frame_->ReloadUiTexts();
    EXPECT_EQ(frame_->Action(kCheckLiveUpdate), nullptr);
    frame_->RefreshProjectTree();
    auto* tree = frame_->DocumentPane()->Tree();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "Northwind IDE &User's Guide");

    // The language changed: Traditional Chinese finds the command-line guide, not the user's guide.
    Languages().m_nUiLanguage = 1;
    frame_->ReloadUiTexts();
    EXPECT_EQ(ShownHelp(), (std::vector<std::string>{"IDE Command Line User Guide", "Update &Firmware...",
                                                     "Live Update &Settings...", "----", "&About NW-IDE..."}))
        << "branded once, from the registered texts";
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "IDE Command Line User Guide");

    // Nothing installed: no document at all.
    std::filesystem::remove_all(docs);
    frame_->ReloadUiTexts();
    EXPECT_EQ(ShownHelp(),
              (std::vector<std::string>{"Update &Firmware...", "Live Update &Settings...", "----", "&About NW-IDE..."}));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

TEST(RebrandMenuText, TheOwnNamesBecomeTheBrands) {
    OemBrand brand;
    brand.m_bOwnBrand = 0;
    brand.m_strPrefix = "NW";
    brand.m_strCompany = "Northwind";
    struct Case {
        const char* own;
        const char* branded;
    } cases[] = {
        {"Varnel QX8 C Compiler Guide", "NW C Compiler Guide"},  // the company word goes with its blank
        {"QX-Link Writer", "NW-Link Writer"},
        {"Varnel Tracewell Quick Start", "Northwind ICE Quick Start"},
        {"Varnel Benchline &User's Guide", "Northwind IDE &User's Guide"},
        {"C Compiler V3(QGCC) FAQ", "C Compiler  FAQ"},
        {"&Update Firmware...", "&Update Firmware..."},
        {"Varnel and Varnel", "Northwind and Northwind"},
    };
    for (const Case& c : cases) EXPECT_EQ(RebrandMenuText(c.own, brand), c.branded) << c.own;
}

} // namespace
