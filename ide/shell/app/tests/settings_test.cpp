// Settings, recent lists, the tools' environment, the brand module, the language modules and the
// crash report names.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "shellapp/crashreport.h"
#include "shellapp/environment.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/logfont.h"
#include "shellapp/oem.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "text/textcodec.h"

namespace {

using namespace shellapp;

const std::string kModules = std::string(BL_TEST_DIR) + "/shellmodules";

// The list holds three names here, so the fourth Add drops the oldest, /a.pjtx. Adding a name
// already present moves it instead of storing it twice: d, c, b becomes b, d, c.
TEST(RecentLists, AddMovesAnEntryToTheTop) {
    CQRecentFileList list("Recent Project List", "Project%d", 3, 100, "Recent Project");
    for (const char* p : {"/a.pjtx", "/b.pjtx", "/c.pjtx", "/d.pjtx"}) list.Add(p);
    EXPECT_EQ(list.m_arrNames, (std::vector<std::string>{"/d.pjtx", "/c.pjtx", "/b.pjtx"}));
    list.Add("/b.pjtx");
    EXPECT_EQ(list.m_arrNames, (std::vector<std::string>{"/b.pjtx", "/d.pjtx", "/c.pjtx"}));
    // Project names compare by exact case, so this is a new entry at the top: the list is now /B,
    // /b, /d, and /c has dropped off the end.
    list.Add("/B.pjtx");  // another file on this system
    EXPECT_EQ(list[0], "/B.pjtx");
    EXPECT_EQ(list[1], "/b.pjtx");

    // Backup lists compare without regard to case. The moved entry takes the new spelling, so z,
    // y, x becomes Y, z, x and no second entry for y appears.
    CQRecentBackupFileList backups("Recent Restore file List", "Backup%d", 3, 30, "Recent backup file");
    for (const char* p : {"/x.zip", "/y.zip", "/z.zip"}) backups.Add(p);
    backups.Add("/Y.ZIP");  // the same backup in other letter case moves up
    EXPECT_EQ(backups.m_arrNames, (std::vector<std::string>{"/Y.ZIP", "/z.zip", "/x.zip"}));

    // A path given relative to the current folder is kept whole.
    const std::string cwd = std::filesystem::current_path().string();
    // The "." segment is dropped as well, so projects/./demo is stored as projects/demo below the
    // current folder.
    list.Add("projects/./demo/demo.pjtx");
    EXPECT_EQ(list[0], cwd + "/projects/demo/demo.pjtx");
}

// A key's number is the entry's index plus one, and gaps count: Project7 is read into index 6
// while the entries between stay empty. Writing skips empty entries but keeps the numbers of the
// others.
TEST(RecentLists, ReadWriteAndMenu) {
    bltest::TempDir dir;
    std::string ini = dir.Write("Benchline.INI", "[Recent Project List]\nProject1=/old/gone.pjtx\nProject7=/x.pjtx\n[Keep]\nk=1\n");
    CQRecentFileList list("Recent Project List", "Project%d", 10, 100, "Recent Project");
    list.ReadList(ini);
    EXPECT_EQ(list[0], "/old/gone.pjtx");
    EXPECT_EQ(list[6], "/x.pjtx");
    // Removing the first entry moves /x.pjtx from index 6 to 5, and the Add after it pushes it
    // back to 6. That is why the file ends up with Project1 and Project7.
    list.Remove(0);
    list.Add(dir / "R&D demo.pjtx");
    ASSERT_TRUE(list.WriteList(ini));
    EXPECT_EQ(plat::ini::KeyNames(ini, "Recent Project List"), (std::vector<std::string>{"Project1", "Project7"}));
    // Writing the list must leave the other sections of the shared settings file as they were.
    EXPECT_EQ(plat::ini::GetString(ini, "Keep", "k"), "1");
    // The list read back and written again leaves the file as it is; a changed list is written.
    struct stat before{}, after{};
    ASSERT_EQ(::stat(ini.c_str(), &before), 0);
    CQRecentFileList again("Recent Project List", "Project%d", 10, 100, "Recent Project");
    again.ReadList(ini);
    ASSERT_TRUE(again.WriteList(ini));
    ASSERT_EQ(::stat(ini.c_str(), &after), 0);
    // An equal inode means that the file was not replaced by a newly made one.
    EXPECT_EQ(before.st_ino, after.st_ino);
    again.Add("/y.pjtx");
    ASSERT_TRUE(again.WriteList(ini));
    // One more Add moves every entry down by one, the empty ones included: Project1 becomes
    // Project2 and Project7 becomes Project8.
    EXPECT_EQ(plat::ini::KeyNames(ini, "Recent Project List"), (std::vector<std::string>{"Project1", "Project2", "Project8"}));

    bool enabled = false;
    std::vector<std::string> items = list.MenuTexts(dir.path(), &enabled);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(items.size(), 1u);  // the menu stops at the first empty entry
    // The number after the first & is the entry's shortcut key. The & of the file name is doubled
    // so that the menu shows it as a character, and the folder is left out because the file lies
    // in the current one.
    EXPECT_EQ(items[0], "&1 R&&D demo.pjtx");

    CQRecentFileList empty("Recent Project List", "Project%d", 10, 100, "Recent Project");
    // An empty list gives its placeholder text as the one item, and the flag tells the caller to
    // grey it.
    EXPECT_EQ(empty.MenuTexts("/", &enabled), std::vector<std::string>{"Recent Project"});
    EXPECT_FALSE(enabled);
}

TEST(RecentLists, AbbreviatesLongPaths) {
    // A file below the given current folder is shown relative to it.
    EXPECT_EQ(AbbreviatePath("/home/u/p/a.pjtx", "/home/u", 30), "p/a.pjtx");
    // Folders are cut from the middle until the text fits. The result has 26 characters; keeping
    // "deep/" as well would make 31, over the limit of 30.
    EXPECT_EQ(AbbreviatePath("/home/user/projects/deep/folder/demo.pjtx", "/tmp", 30), "/home/.../folder/demo.pjtx");
    // The file name itself is not cut: its 36 characters stay whole although the limit is 20.
    EXPECT_EQ(AbbreviatePath("/a/averyveryverylongfilenameindeed.pjtx", "/", 20), "averyveryverylongfilenameindeed.pjtx");
}

// Values come from the older profile as long as the settings file has no [EditorPage] section, and
// from that section once it exists. The last argument lists the installed fonts against which the
// font name is checked.
TEST(EditorSettings, FileOrOlderProfileValues) {
    bltest::TempDir dir;
    plat::AppProfile profile("Varnel", "Benchline", plat::Settings(dir / "registry.ini"));
    profile.WriteInt("EDIT\\EDITOR", "TabSize", 8);
    // The blank at the end is part of the key string, so keep it when editing this line.
    profile.WriteInt("EDIT\\EDITOR", "EnableInactiveCodeCol ", 1);
    profile.WriteString("EDIT\\FONT", "FaceName", "Courier");
    std::string setting = dir.Write("setting.ini", "[Other]\nx=1\n");
    EditorSettings s = LoadEditorSettings(setting, profile, {"Courier"});
    EXPECT_EQ(s.tabSize, 8);
    EXPECT_EQ(s.inactiveColouring, 1);
    // Neither the file nor the profile sets this one, so 1 is the default.
    EXPECT_EQ(s.disableUnderline, 1);
    EXPECT_EQ(s.fontName, "Courier");

    dir.Write("setting.ini", "[EditorPage]\nTabSize=2\nDisableUnderline=0\nFontName=Nowhere Mono\n");
    s = LoadEditorSettings(setting, profile, {"Courier"});
    // The file's 2 wins over the 8 that is still in the profile.
    EXPECT_EQ(s.tabSize, 2);
    EXPECT_EQ(s.disableUnderline, 0);
    // The section lacks this key, so the default 3 applies.
    EXPECT_EQ(s.encodingForFile, 3);
    EXPECT_EQ(s.fontName, "Fixedsys");  // not installed

    ASSERT_TRUE(SaveEditorFontSetting(setting, "Courier", 14));
    EXPECT_EQ(LoadEditorSettings(setting, profile, {"Courier"}).fontSize, 14);
    // Without a file path there is nowhere to save, and the call reports failure.
    EXPECT_FALSE(SaveEditorFontSetting("", "Courier", 14));
}

TEST(IdeSettings, MonitorSwitchAndAreaCode) {
    bltest::TempDir dir;
    plat::AppProfile profile("Varnel", "Benchline", plat::Settings(dir / "registry.ini"));
    plat::MessageRecorder rec;
    // With nothing stored the monitor counts as on and no message appears; a stored 0 turns it off
    // and warns once.
    EXPECT_EQ(ReadMonitorSwitch(profile), 1);
    EXPECT_EQ(rec.count(), 0u);
    profile.WriteInt("QXBENCHLINEDBG", "MONITOR_SWITCH", 0);
    EXPECT_EQ(ReadMonitorSwitch(profile), 0);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Warning! Monitor will be disabled!"});

    WriteAreaCodeDefaults(dir / "Benchline.INI");
    EXPECT_EQ(plat::ini::GetString(dir / "Benchline.INI", "Area Code", "Company"), "Varnel");
    EXPECT_EQ(plat::ini::GetString(dir / "Benchline.INI", "Area Code", "ID"), "0");
}

TEST(IdeSettings, ProjectFileTypeAsDesktopEntry) {
    bltest::TempDir dir;
    // Nothing of the user's own desktop settings may change.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    bltest::ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    // The last argument is the data folder that receives applications/ and mime/packages/, so the
    // test can read both files back from its own folder.
    ASSERT_TRUE(RegisterProjectFileType("/opt/bench line/bin/mcubench", "pjtx", dir.path()));
    std::string entry = dir.Read("applications/benchline-pjtx.desktop");
    // The program path contains a blank and must be quoted to stay one argument; the %f that
    // stands for the file stays outside the quotes.
    EXPECT_NE(entry.find("Exec=\"/opt/bench line/bin/mcubench\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-benchline-pjtx;\n"), std::string::npos);
    std::string mime = dir.Read("mime/packages/benchline-pjtx.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.pjtx\"/>"), std::string::npos) << mime;
    // Two layers of escaping apply. Quoting an Exec argument puts a backslash before " and $, and
    // the desktop file's string rule then doubles that backslash, so a"b is written as a\\"b.
    EXPECT_NE(ProjectDesktopEntry("/a\"b$c", "pjtx").find("Exec=\"/a\\\\\"b\\\\$c\" %f"), std::string::npos);
    // Registering the type must not create the user's list of default applications.
    EXPECT_FALSE(plat::FileExists(dir / "config/mimeapps.list"));
}

TEST(ToolEnvironment, FreshUserGetsTheFoldersBesideTheProgram) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string programDir = BL_BIN_DIR;
    // The parent of the program's folder; the MCU and DOC defaults are expected beside the
    // program's folder, under this root.
    std::string root = programDir.substr(0, programDir.rfind('/'));
    std::string ini = dir / "Benchline.INI";
    ToolFolders f;
    ASSERT_TRUE(SetChildEnvironment(f, programDir, ini)) << ::testing::PrintToString(rec.texts());
    // The file begins directly with its section name, so no byte order mark comes before it.
    EXPECT_EQ(dir.Read("Benchline.INI").substr(0, 6), "[PATH]") << "a new settings file is UTF-8";
    EXPECT_EQ(plat::ini::GetString(ini, "PATH", "BIN"), programDir);
    EXPECT_EQ(plat::ini::GetString(ini, "PATH", "MCU"), root + "/MCU");
    EXPECT_EQ(plat::ini::GetString(ini, "PATH", "DOC"), root + "/DOC");
    EXPECT_EQ(std::string(std::getenv("QXBIN")), programDir);  // the folder "BIN" under root, as it exists
    // The process id in lower case hexadecimal without a prefix: id 4660 would give "1234".
    EXPECT_EQ(std::string(std::getenv("QXIDEID")), plat::StrPrintf("%x", static_cast<unsigned>(getpid())));
    EXPECT_EQ(f.m_szToolFolder, programDir);
    EXPECT_EQ(f.binList, std::vector<std::string>{programDir});
}

// A tool folder not named "bin" (a copy under /opt/suite/tools): QXBIN still names the program's
// folder, not a folder "BIN" beside it that does not exist, so the modules are found along it.
TEST(ToolEnvironment, FreshUserOfAToolFolderOfAnyNameGetsItInQxbin) {
    bltest::TempDir dir;
    // SetChildEnvironment changes variables of the whole process, so the guards sit in an array
    // that lives until the test ends.
    bltest::ScopedEnv keep[] = {{"QXBIN", nullptr}, {"QXCFG", nullptr}, {"QXDES", nullptr}, {"QXDOC", nullptr}};
    plat::MessageRecorder rec;
    const std::string programDir = dir / "suite/tools";
    ASSERT_TRUE(plat::MakeDirectories(programDir));
    const std::string ini = dir / "Benchline.INI";
    ToolFolders f;
    SetChildEnvironment(f, programDir, ini);  // binds the support libraries of the test's own folder
    EXPECT_EQ(std::string(std::getenv("QXBIN")), programDir);
    EXPECT_EQ(plat::ini::GetString(ini, "PATH", "BIN"), programDir);
    // The other folders are still derived from the parent of the tool folder, here suite, whatever
    // the tool folder is called.
    EXPECT_EQ(std::string(std::getenv("QXDOC")), dir / "suite/DOC");
}

// The settings of an earlier start, a UTF-16 file and the wizard's file beside it, become one
// UTF-8 file that keeps every value (its own where both have one).
TEST(IdeSettingsFile, EarlierFilesBecomeOneUtf8File) {
    bltest::TempDir dir;
    // The byte order mark of little-endian UTF-16. Each character below is then written as its low
    // byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[PATH]\r\nBIN=/opt/b\xC3\xA9\r\n[Wizard]\r\nCreateDir=0\r\n")) {
        // Latin-1 stand-in for the one non-ASCII character: é is U+00E9.
        if (c == '\xC3') continue;
        // The two UTF-8 bytes C3 A9 become one unit: C3 was skipped above and A9 is written as E9
        // with its zero byte, which is U+00E9.
        utf16 += c == '\xA9' ? '\xE9' : c;
        utf16 += '\0';
    }
    std::string ini = dir.Write("Benchline.INI", utf16);
    // This name differs from the main file's only in letter case, so the test needs a file system
    // that tells the two apart.
    dir.Write("Benchline.ini", "[Wizard]\nLocationPath=\"/home/u/projects \"\nCreateDir=1\n");
    dir.Write("Other.ini", "[Keep]\nk=1\n");
    ASSERT_TRUE(UnifyIdeSettingsFile(ini));
    EXPECT_EQ(dir.Read("Benchline.INI").substr(0, 6), "[PATH]");
    EXPECT_EQ(plat::ini::GetString(ini, "PATH", "BIN"), "/opt/b\xC3\xA9");
    // Both files have CreateDir, and the main file's 0 wins over the 1 beside it.
    EXPECT_EQ(plat::ini::GetString(ini, "Wizard", "CreateDir"), "0");
    // The quotes around the value are removed, but the blank they protected at its end is kept.
    EXPECT_EQ(plat::ini::GetString(ini, "Wizard", "LocationPath"), "/home/u/projects ");
    EXPECT_FALSE(plat::FileExists(dir / "Benchline.ini"));
    EXPECT_TRUE(plat::FileExists(dir / "Other.ini"));
    // Once one file, a later start changes nothing.
    const std::string once = dir.Read("Benchline.INI");
    ASSERT_TRUE(UnifyIdeSettingsFile(ini));
    EXPECT_EQ(dir.Read("Benchline.INI"), once);
}

TEST(ToolEnvironment, StoredFolderListsReachTheVariables) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string programDir = BL_BIN_DIR;
    std::string ini = dir / "Benchline.INI";
    // The program's own folder comes first so that the support libraries can be found; the
    // temporary folder holds none.
    std::string bins = programDir + ";" + dir.path();
    plat::ini::WriteString(ini, "PATH", "BIN", bins.c_str());
    plat::ini::WriteString(ini, "PATH", "DES", "/d1;;/d2");
    ToolFolders f;
    ASSERT_TRUE(SetChildEnvironment(f, programDir, ini));
    // A stored list reaches the variable with a semicolon after each folder, the last one
    // included, whereas a fresh user's single folder is set without one.
    EXPECT_EQ(std::string(std::getenv("QXBIN")), bins + ";");
    // The empty element between the two semicolons is dropped, from the variable and from desList
    // alike.
    EXPECT_EQ(std::string(std::getenv("QXDES")), "/d1;/d2;");
    // The member keeps the stored text as it was, without the added semicolon.
    EXPECT_EQ(f.m_szToolFolder, bins);
    EXPECT_EQ(f.desList, (std::vector<std::string>{"/d1", "/d2"}));
}

TEST(ToolEnvironment, MissingSupportLibraryStopsTheStart) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string ini = dir / "Benchline.INI";
    // The stored folder exists but has no libraries in it, so the search fails at iceport and
    // names just that file.
    plat::ini::WriteString(ini, "PATH", "BIN", dir.path().c_str());
    ToolFolders f;
    EXPECT_FALSE(SetChildEnvironment(f, dir.path(), ini));
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Cannot find 'iceport.so'"});
}

// A library named iceport that lacks the adapter's entries ends the start before chipdb is even
// looked for; the start-up then says it could not initialise.
TEST(ToolEnvironment, AnIceportWithoutTheAdapterEntriesStopsTheStart) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    // Any loadable library without the adapter's entries will do; a real one is copied so that
    // loading works and the lookup of the entries is what fails.
    std::filesystem::copy_file(std::string(BL_TEST_DIR) + "/optionmodules/fusecfg.so", dir / "iceport.so");
    std::string ini = dir / "Benchline.INI";
    plat::ini::WriteString(ini, "PATH", "BIN", dir.path().c_str());
    ToolFolders f;
    EXPECT_FALSE(SetChildEnvironment(f, dir.path(), ini));
    EXPECT_TRUE(rec.texts().empty()) << ::testing::PrintToString(rec.texts());
}

TEST(ToolEnvironment, TextCodecBoundFromTheToolFolder) {
    bltest::TempDir dir;
    bltest::ScopedEnv bins("QXBIN", "");
    plat::MessageRecorder rec;
    // Two separate objects, so that the failed bind leaves nothing behind in the one used for the
    // successful bind.
    SupportLibraries missing, found;
    EXPECT_FALSE(BindTextcodec(missing, dir.path()));
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Unable to load '" + dir.path() + "/textcodec.so'"});
    EXPECT_FALSE(text::CodecToWide("abc", 0)) << "nothing bound";
    ASSERT_TRUE(BindTextcodec(found, BL_BIN_DIR));
    EXPECT_NE(text::BoundEncodeConvert(), &text::EncodeConvertInstance()) << "the module's object";
    // Byte E9 in code page 1252 is é, so the conversion shows that the module's object really
    // works.
    EXPECT_EQ(text::CodecToWide("caf\xE9", 1252).value_or(u""), u"caf\u00E9");
    // The binding is shared by the whole process and points into the module. Going back to the
    // test's own instance keeps later tests from using the module's object.
    text::BindEncodeConvert(&text::EncodeConvertInstance());
}

TEST(OemBrand, DefaultsWithoutTheModule) {
    bltest::TempDir dir;
    OemBrand b;
    // The folder has no brand module, so the built-in values must remain in place.
    LoadOemModule(b, dir.path());
    EXPECT_TRUE(b.m_bOwnBrand);
    EXPECT_EQ(b.m_strPrefix, "QX");
    EXPECT_EQ(b.m_strCompany, "Varnel");
    EXPECT_EQ(MainWindowClassName(b), "Oakmere");
    EXPECT_EQ(ProfileName(b), "Benchline");
    EXPECT_EQ(b.m_strCfgSuffix, "CFG");
}

TEST(OemBrand, ModuleAnswersAndTextFilter) {
    OemBrand b;
    LoadOemModule(b, kModules);
    ASSERT_FALSE(b.m_bOwnBrand);
    EXPECT_EQ(b.m_strCompany, "Northwind");
    EXPECT_EQ(b.m_strPrefix, "NW");
    EXPECT_EQ(b.m_strCfgSuffix, "NCF");
    EXPECT_EQ(b.m_strDrvSuffix, "DRV");  // an empty answer keeps the default
    EXPECT_EQ(b.m_strEncSuffix, "ENC");  // a missing entry too
    EXPECT_EQ(b.m_nAppLookDefault, 216);
    EXPECT_EQ(b.m_bNeedIcpButton, 0);
    EXPECT_EQ(MainWindowClassName(b), "NorthwindFrame");
    EXPECT_EQ(ProfileName(b), "NW-IDE");
    EXPECT_EQ(RegistryCompany(b), "Northwind");

    struct Case {
        const char* in;
        // Longer product names are replaced before the bare company name; otherwise "Varnel ICE"
        // would turn into "Northwind ICE". In the last case the 8 goes together with the prefix
        // QX, and Benchline becomes the program name passed as third argument.
        const char* out;
    } cases[] = {
        {"Varnel ICE is connected to Tracewell.", "NW-Link is connected to Tracewell."},
        {"Varnel Tapbridge, QX-ICE, Tapbridge", "NW-Link, NW-Link, NW-Link"},
        {"QX8 chips in Benchline by Varnel", "NW chips in mcubench by Northwind"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyBrandTextFilter(c.in, b, "mcubench"), c.out);
    // The match depends on letter case: ".Drv" takes the brand's suffix while ".drv" stays as it
    // is.
    EXPECT_EQ(ApplyDrvSuffix("a.drv and b.Drv", b), "a.drv and b.DRV");
    OemBrand own;
    EXPECT_EQ(ApplyDrvSuffix("a.DRV", own), "a.DRV");
}

// Index 0 is the built-in language and the modules found count from 1, so the one module here is
// language 1 although it sits at index 0 of m_lstLanguages.
TEST(UiLanguage, ModulesBesideTheProgram) {
    bltest::TempDir dir;
    plat::AppProfile profile("Varnel", "Benchline", plat::Settings(dir / "registry.ini"));
    UiLanguages langs;
    EXPECT_TRUE(LoadUiLanguageModules(langs, kModules, profile));  // nothing stored: the default
    ASSERT_EQ(langs.m_lstLanguages.size(), 1u);
    EXPECT_EQ(langs.m_lstLanguages[0].name, "Testish");
    EXPECT_EQ(langs.m_nUiLanguage, 0);

    ASSERT_TRUE(SetUiLanguage(langs, 1, profile));
    EXPECT_EQ(IdeString(157), "Ausgabe");
    // A string missing from the module falls back to the built-in text.
    EXPECT_EQ(IdeString(155), "Work Space");  // the module lacks it
    EXPECT_EQ(langs.languageCode, "TRA");
    // The choice is stored as the module's full path, which is why the same file name in another
    // folder does not match further down.
    EXPECT_EQ(profile.GetString("Language", "file"), kModules + "/qxideres_test.so");

    // The stored choice is applied at the next start.
    UiLanguages again;
    EXPECT_TRUE(LoadUiLanguageModules(again, kModules, profile));
    EXPECT_EQ(again.m_nUiLanguage, 1);
    // A stored module in another folder is no match; the adapter manager still hears the code page.
    profile.WriteString("Language", "file", "/elsewhere/qxideres_test.so");
    UiLanguages other;
    std::vector<int32_t> told;
    other.onCodePage = [&told](int32_t codePage) { told.push_back(codePage); };
    EXPECT_FALSE(LoadUiLanguageModules(other, kModules, profile));
    // Even without a match the callback runs exactly once, with the code page of language 0.
    EXPECT_EQ(told, std::vector<int32_t>{GetUiCodePage(0)});
    // The string table is shared by the whole process, so this also puts the built-in texts back
    // after the German ones.
    EXPECT_TRUE(SetUiLanguage(other, 0, profile));
    EXPECT_EQ(IdeString(157), "Output");

    EXPECT_EQ(GetUiCodePage(2), 1252);
    EXPECT_EQ(LanguageCodeOf(GetUiCodePage(2)), "ENG");
    EXPECT_EQ(LanguageCodeOf(GetUiCodePage(3)), "SIM");
}

TEST(CrashReports, FileNames) {
    bltest::TempDir dir;
    // The file name carries local time, so the zone is fixed, and tzset makes the C library take
    // the new value up.
    bltest::ScopedEnv tz("TZ", "UTC");
    tzset();
    std::time_t when = 1709301909;  // 2024-03-01 14:05:09 UTC
    // The second argument picks the extension, 0 for .dmp and 1 for .inpar. The part from "b" on
    // does not come from the time passed in.
    EXPECT_EQ(BuildReportPath(dir.path(), 0, when), dir / "DPFiles/2024_03_01_14_05_09b2026_12_19.dmp");
    EXPECT_EQ(BuildReportPath(dir.path(), 1, when), dir / "DPFiles/2024_03_01_14_05_09b2026_12_19.inpar");
    // Building a path also creates the folder, so a caller can open the file straight away.
    EXPECT_TRUE(plat::DirectoryExists(dir / "DPFiles"));
}

// After a crash the report lies in DPFiles, and the error output says where and to whom to send it.
TEST(CrashReports, TheErrorOutputSaysWhereTheReportLies) {
    bltest::TempDir dir;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        // The code 77 marks a failed installation apart from a crash. _exit leaves the child at
        // once, without running the exit handlers it inherited from the test program.
        if (!InstallCrashReports(dir.path(), "mcubench")) ::_exit(77);
        ::raise(SIGABRT);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[512];
    // The loop ends when no write end of the pipe is open any more, so the parent has to close its
    // own copy first or it would wait for ever. Reading before waitpid also keeps a child with
    // much output from blocking on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // The process must still die by its signal after writing the report, so that whoever started
    // it sees the crash.
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st << ": " << said;
    const std::string head = "Already generate an error report:\n";
    const size_t at = said.find(head + dir / "DPFiles/");
    ASSERT_NE(at, std::string::npos) << said;
    // The head ends in its own line break, so the path starts right after it and runs to the next
    // one.
    const size_t from = at + head.size(), end = said.find('\n', from);
    ASSERT_NE(end, std::string::npos) << said;
    EXPECT_TRUE(plat::FileExists(said.substr(from, end - from))) << said;
    EXPECT_EQ(said.substr(end), "\nPlease send this report to the Varnel staff, in order to address this problem.\n") << said;
}

} // namespace

namespace {

// The stored form is 92 bytes: five 4-byte numbers, eight single bytes and 32 UTF-16 units for the
// face, 20 + 8 + 64.
TEST(StoredFont, NinetyTwoBytesRoundTrip) {
    shellapp::LogFont f;
    f.height = -15;
    f.weight = 700;
    f.italic = 1;
    // The last letter is outside ASCII, so the name has to survive the way from UTF-8 to UTF-16
    // and back.
    f.face = "DejaVu Sans \xC3\xA4";
    std::string bytes = shellapp::LogFontBytes(f);
    ASSERT_EQ(bytes.size(), shellapp::kLogFontSize);
    // The height comes first, low byte first: -15 is FFFFFFF1. The lengths are given explicitly,
    // which the next check needs because its text contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xF1\xFF\xFF\xFF", 4));
    EXPECT_EQ(bytes.substr(28, 4), std::string("D\0e\0", 4));
    auto back = shellapp::ParseLogFont(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->height, -15);
    EXPECT_EQ(back->weight, 700);
    EXPECT_EQ(back->italic, 1);
    EXPECT_EQ(back->face, f.face);
    // The size must match exactly: 91 bytes and 93 bytes are both refused.
    EXPECT_FALSE(shellapp::ParseLogFont(bytes.substr(0, 91)).has_value());
    EXPECT_FALSE(shellapp::ParseLogFont(bytes + "x").has_value());
}

} // namespace
