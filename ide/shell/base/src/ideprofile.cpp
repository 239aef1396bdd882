/*
 * Keeps the shell's settings in INI files and registers the project file type with the desktop.
 * One part merges settings files whose names differ only in case, another holds recent-file lists
 * in a fixed number of slots, newest first, which are read from a section, changed in memory and
 * written back. Editor settings come from a settings file when it has the right section and from
 * the application profile otherwise. Registration writes a MIME type and a desktop entry under a
 * data folder and then runs the desktop's own tools to make them known.
 */
#include "shellapp/ideprofile.h"

#include <cstdlib>
#include <filesystem>

#include "builddriver/buildenv.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/oem.h"

namespace shellapp {

std::string IdeIniPath(const std::string& appDataFolder) {
    if (OwnBrand()) return appDataFolder + "/Benchline.INI";
    return appDataFolder + "/" + Brand().m_strPrefix + "-IDE.INI";
}

// Works in two steps: a UTF-16 file is first rewritten as UTF-8, then the keys of files such as
// "benchline.ini" are taken over into "Benchline.INI". False means that some write failed; the
// remaining files are still handled.
bool UnifyIdeSettingsFile(const std::string& iniPath) {
    bool ok = true;
    if (auto bytes = plat::ReadFileBytes(iniPath); bytes && bytes->size() >= 2 && (*bytes)[0] == '\xFF' &&
                                                   (*bytes)[1] == '\xFE') {
        std::u16string wide;
        // Starts after the two mark bytes and joins low byte first, so 41 00 becomes U+0041. A
        // single odd byte at the end is dropped.
        for (size_t i = 2; i + 1 < bytes->size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<uint8_t>((*bytes)[i]) |
                                                 static_cast<uint8_t>((*bytes)[i + 1]) << 8));
        ok = plat::WriteFileAtomic(iniPath, plat::Utf16ToUtf8(wide));
    }
    const std::string folder = plat::DirOf(iniPath);
    const std::string name = iniPath.substr(iniPath.rfind('/') + 1);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string other = entry.path().filename().string();
        if (other == name || !plat::IEquals(other, name) || !entry.is_regular_file(ec)) continue;
        plat::IniFile old;
        if (!old.Load(entry.path().string())) continue;
        plat::IniFile own;
        // Loaded again for each old file, so keys brought in from an earlier one count as present
        // and are not overwritten.
        own.Load(iniPath);
        bool moved = true;
        // A value already in the current file wins; only missing keys are copied. The write stands
        // before "&& moved" so that one failure does not stop the other keys from being tried.
        for (const std::string& section : old.SectionNames())
            for (const std::string& key : old.KeyNames(section))
                if (!own.Find(section, key))
                    moved = plat::ini::WriteString(iniPath, section.c_str(), key.c_str(),
                                                   old.Find(section, key).value_or("").c_str()) && moved;
        // The old file goes only after each missing key has been written, so a failed write loses
        // no setting and the merge can be repeated on a later run.
        if (moved) std::filesystem::remove(entry.path(), ec);
        ok = moved && ok;
    }
    return ok;
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& def,
                          const std::string& file) {
    return plat::ini::GetString(file, section, key, def, 4096);
}

// The size fixes the number of slots for the life of the list and must not be negative. Unused
// slots are empty strings.
CQRecentFileList::CQRecentFileList(std::string section, std::string entryFormat, int size, int displayLength,
                                   std::string emptyMenuText)
    : m_arrNames(static_cast<size_t>(size)), section_(std::move(section)), format_(std::move(entryFormat)),
      displayLength_(displayLength), emptyText_(std::move(emptyMenuText)) {}

// Slots count from 0 and keys from 1: with the format "File%d", slot 0 is stored as "File1".
std::string CQRecentFileList::KeyOf(int index) const {
    std::string key = format_;
    size_t at = key.find("%d");
    if (at != std::string::npos) key.replace(at, 2, std::to_string(index + 1));
    return key;
}

void CQRecentFileList::Add(const std::string& given) {
    if (m_arrNames.empty() || given.empty()) return;
    // Stored absolute: the list outlives the folder the program was started in.
    std::error_code ec;
    const std::string path =
        plat::IsAbsolutePath(given) ? given : std::filesystem::absolute(given, ec).lexically_normal().string();
    size_t n = m_arrNames.size();
    // The last slot is the one to give up unless the path is found earlier. With A, B, C, D,
    // adding C gives C, A, B, D, while adding E gives E, A, B, C. The last slot need not be
    // searched, as a match there leads to the same shift.
    size_t at = n - 1;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (m_arrNames[i] == path) {
            at = i;
            break;
        }
    }
    for (size_t i = at; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = path;
}

// Differs from the base list in that the text is stored as given, without being made absolute, and
// an empty text is not turned away. The search leaves out the last slot for the same reason as
// there.
void CQRecentBackupFileList::Add(const std::string& text) {
    size_t n = m_arrNames.size();
    if (n == 0) return;
    size_t at = n - 1;
    if (n >= 2) {
        const int found = build::FindStringIndexNoCase(m_arrNames.data(), static_cast<int>(n - 1), text);
        if (found >= 0) at = static_cast<size_t>(found);
    }
    for (size_t i = at; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = text;
}

void CQRecentFileList::Remove(int index) {
    if (index < 0 || index >= size()) return;
    m_arrNames.erase(m_arrNames.begin() + index);
    // An empty slot is added at the end to keep the slot count, which KeyOf and the loops over
    // size() build on.
    m_arrNames.emplace_back();
}

// Replaces the whole list. A key that is absent, or a file that cannot be loaded, gives empty
// slots rather than keeping the old names.
void CQRecentFileList::ReadList(const std::string& iniFile) {
    plat::IniFile ini;
    ini.Load(iniFile);
    for (int i = 0; i < size(); ++i) m_arrNames[static_cast<size_t>(i)] = ini.GetString(section_, KeyOf(i), "");
}

bool CQRecentFileList::WriteList(const std::string& iniFile) const {
    // A list that stands in the file as it would be written stays as it is: most runs close with
    // the list they opened with, and each write of the settings file waits for the disk.
    std::vector<std::string> lines;
    for (int i = 0; i < size(); ++i)
        if (const std::string& name = m_arrNames[static_cast<size_t>(i)]; !name.empty()) lines.push_back(KeyOf(i) + "=" + name);
    if (plat::ini::GetSection(iniFile, section_) == lines) return true;
    // This call with no key comes before the slots are written, because the loop below skips empty
    // slots and would by itself leave their old keys standing.
    bool ok = plat::ini::WriteString(iniFile, section_.c_str(), nullptr, nullptr, plat::IniEncoding::Utf16Le);
    for (int i = 0; i < size(); ++i) {
        const std::string& name = m_arrNames[static_cast<size_t>(i)];
        if (name.empty()) continue;
        ok = plat::ini::WriteString(iniFile, section_.c_str(), KeyOf(i).c_str(), name.c_str(),
                                    plat::IniEncoding::Utf16Le) && ok;
    }
    return ok;
}

// Shortens a path for display: first relative to the current folder, then with "..." in the
// middle. A maxLength of 0 or less means no limit. The result can still exceed the limit when the
// file name alone does, since that name is never cut.
std::string AbbreviatePath(const std::string& path, const std::string& currentDir, int maxLength) {
    std::string name = path;
    if (!currentDir.empty()) {
        // The closing slash keeps "/work/app" from matching "/work/application/x.c".
        std::string base = currentDir.back() == '/' ? currentDir : currentDir + "/";
        if (name.rfind(base, 0) == 0) name = name.substr(base.size());
    }
    if (maxLength <= 0 || static_cast<int>(name.size()) <= maxLength) return name;
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (static_cast<int>(file.size()) >= maxLength) return file;
    // Keep the first folder and as many of the last ones as fit, "..." between.
    size_t head = name.find('/', name[0] == '/' ? 1 : 0);
    std::string start = head == std::string::npos ? std::string() : name.substr(0, head + 1);
    std::string tail = file;
    size_t end = slash;
    while (end != std::string::npos && end > head) {
        size_t prev = name.rfind('/', end - 1);
        if (prev == std::string::npos || prev < head) break;
        std::string next = name.substr(prev + 1, end - prev) + tail;
        // The 4 is the length of ".../", which is put between start and tail below.
        if (static_cast<int>(start.size() + 4 + next.size()) > maxLength) break;
        tail = next;
        end = prev;
    }
    std::string out = start + ".../" + tail;
    return static_cast<int>(out.size()) <= maxLength ? out : file;
}

std::vector<std::string> CQRecentFileList::MenuTexts(const std::string& currentDir, bool* enabled) const {
    std::vector<std::string> items;
    // An empty first slot means an empty list, shown as a single placeholder text with enabled set
    // to false. The caller may pass null for enabled.
    if (m_arrNames.empty() || m_arrNames[0].empty()) {
        if (enabled) *enabled = false;
        items.push_back(emptyText_);
        return items;
    }
    if (enabled) *enabled = true;
    for (int i = 0; i < size(); ++i) {
        const std::string& path = m_arrNames[static_cast<size_t>(i)];
        // Stops at the first gap, so names stored after an empty slot are not shown.
        if (path.empty()) break;
        std::string name = AbbreviatePath(path, currentDir, displayLength_);
        std::string doubled;
        for (char c : name) {
            doubled += c;
            // A single ampersand would mark a shortcut letter in the menu, so a file "R&D.c" in
            // the first slot becomes "&1 R&&D.c".
            if (c == '&') doubled += '&';
        }
        // Only one digit serves as the shortcut: the tenth item gets 0 and the eleventh starts
        // again at 1.
        items.push_back("&" + std::to_string((i + 1) % 10) + " " + doubled);
    }
    return items;
}

EditorSettings LoadEditorSettings(const std::string& settingIniPath, const plat::AppProfile& profile,
                                  const std::vector<std::string>& fixedFonts) {
    EditorSettings s;
    plat::IniFile ini;
    // The two sources are not mixed. Once the file has the EditorPage section, a key missing there
    // takes the default given here and not the profile's value.
    if (!settingIniPath.empty() && plat::FileExists(settingIniPath) && ini.Load(settingIniPath) &&
        ini.HasSection("EditorPage")) {
        const char* p = "EditorPage";
        s.disableClassView = ini.GetInt(p, "DisableClsv", 0);
        s.disablePromptList = ini.GetInt(p, "DisablePromptList", 0);
        s.disablePromptTip = ini.GetInt(p, "DisablePromptTip", 0);
        s.tabSize = ini.GetInt(p, "TabSize", 4);
        s.tabToSpace = ini.GetInt(p, "Tab2SpaceOption", 1);
        s.autoIndent = ini.GetInt(p, "AutoIndent", 1);
        s.saveBeforeRunning = ini.GetInt(p, "SaveBeforeRunning", 1);
        s.autoReload = ini.GetInt(p, "AutomaticReloadOption", 0);
        s.encodingForFile = ini.GetInt(p, "EncodingForFile", 3);
        s.macroColouring = ini.GetInt(p, "EnableMacroCol", 0);
        s.inactiveColouring = ini.GetInt(p, "EnableInactiveCodeCol", 0);
        s.disableUnderline = ini.GetInt(p, "DisableUnderline", 1);
        s.showLineNumbers = ini.GetInt(p, "DisplayLineNumber", 1);
        s.fontName = ini.GetString(p, "FontName", "Fixedsys");
        s.fontSize = ini.GetInt(p, "FontSize", 12);
        s.showIncludeDepend = ini.GetInt(p, "ShowIncludeFileDepend", 1);
    } else {
        const char* e = "EDIT\\EDITOR";
        s.showLineNumbers = profile.GetInt(e, "DisplayLineNumbers", 1);
        s.saveBeforeRunning = profile.GetInt(e, "SaveBeforeRunningTools", 1);
        s.autoReload = profile.GetInt(e, "AutoReload", 0);
        s.showIncludeDepend = profile.GetInt(e, "ShowIncludeFileDepend", 1);
        s.tabSize = profile.GetInt(e, "TabSize", 4);
        s.autoIndent = profile.GetInt(e, "AutoIndent", 1);
        s.tabToSpace = profile.GetInt(e, "TabToSpace", 1);
        s.disableClassView = profile.GetInt(e, "DisableClassview", 0);
        s.disablePromptList = profile.GetInt(e, "DisableSuggestionList", 0);
        s.disablePromptTip = profile.GetInt(e, "DisableSuggestionTip", 0);
        s.encodingForFile = profile.GetInt(e, "EncodeForFile", 3);
        s.macroColouring = profile.GetInt(e, "EnableMacroCol", 0);
        s.inactiveColouring = profile.GetInt(e, "EnableInactiveCodeCol ", 0);  // the stored name ends in a blank
        s.fontName = profile.GetString("EDIT\\FONT", "FaceName", "Fixedsys");
        s.fontSize = profile.GetInt("EDIT\\FONT", "FontSize", 12);
        // The profile branch reads no key for this, so it gets the same value that the file branch
        // uses as its default.
        s.disableUnderline = 1;
    }
    // A font that is not in the given list falls back to Fixedsys, and so does any font when the
    // list is empty. The comparison ignores case.
    bool known = false;
    for (const std::string& f : fixedFonts) known = known || plat::IEquals(f, s.fontName);
    if (!known) s.fontName = "Fixedsys";
    return s;
}

bool SaveEditorFontSetting(const std::string& settingIniPath, const std::string& face, int32_t size) {
    if (settingIniPath.empty()) return false;
    std::string n = std::to_string(size);
    // The size is written only if the name was, so false can mean that neither or just the name
    // was stored. Writing here also puts the EditorPage section into the file, after which
    // LoadEditorSettings reads from it instead of the profile.
    return plat::ini::WriteString(settingIniPath, "EditorPage", "FontName", face.c_str()) &&
           plat::ini::WriteString(settingIniPath, "EditorPage", "FontSize", n.c_str());
}

bool WriteShowIncludeDependSetting(const std::string& settingIniPath, int32_t value) {
    if (settingIniPath.empty()) return false;
    std::string n = std::to_string(value);
    return plat::ini::WriteString(settingIniPath, "EditorPage", "ShowIncludeFileDepend", n.c_str());
}

void WriteAreaCodeDefaults(const std::string& iniPath) {
    plat::ini::WriteStrings(iniPath, "Area Code", {{"Area", "0"}, {"Company", "Varnel"}, {"ID", "0"}},
                            plat::IniEncoding::Utf16Le);
}

int32_t ReadMonitorSwitch(const plat::AppProfile& profile) {
    // A missing entry reads as 1, so the warning appears only for a stored 0. During a
    // command-line run it goes to the log.
    int32_t value = profile.GetInt("QXBENCHLINEDBG", "MONITOR_SWITCH", 1);
    if (value == 0) IdeMessageBox(nullptr, "Warning! Monitor will be disabled!", plat::MB_OK | plat::MB_ICONINFORMATION);
    return value;
}

std::string UserDataHome() {
    const char* x = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG base directory rules ask, and the folder under HOME
    // is used.
    if (x && x[0] == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

namespace {

// A program path inside the double quotes of a desktop entry's Exec key.
std::string ExecQuoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // A dollar sign comes out as two backslashes and the sign, and a backslash as four. The
        // entry file's string rule halves them first, then the quoting rule removes the one that
        // is left.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";  // the key's escape, then the quote's
        if (c == '\\') out += "\\";
        out += c;
    }
    return out + "\"";
}

// The desktop entry and the MIME package both take the type name from here, since the desktop
// links them by that exact string. Lower case makes "QPJ" and "qpj" the same type.
std::string MimeTypeOf(const std::string& ext) { return "application/x-benchline-" + plat::ToLowerAscii(ext); }

} // namespace

// The %f stands outside the quotes, because the desktop replaces it with the file being opened.
std::string ProjectDesktopEntry(const std::string& programPath, const std::string& extension) {
    std::string title = ProfileName(Brand());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + title + "\n"
           "Comment=" + extension + "file\n"
           "Exec=" + ExecQuoted(programPath) + " %f\n"
           "Icon=" + plat::ToLowerAscii(title) + "\n"
           "MimeType=" + MimeTypeOf(extension) + ";\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

// Returns false only when an argument is empty or a folder or file cannot be made, and puts the
// path concerned in failed, which may be null. The outcome of the desktop tools is not reported.
bool RegisterProjectFileType(const std::string& programPath, const std::string& extension,
                             const std::string& dataHome, std::string* failed, bool onlyWhenChanged) {
    auto fail = [failed](const std::string& path) {
        if (failed) *failed = path;
        return false;
    };
    if (extension.empty() || dataHome.empty()) return fail(dataHome);
    std::string ext = plat::ToLowerAscii(extension);
    std::string apps = dataHome + "/applications";
    std::string mime = dataHome + "/mime";
    if (!plat::MakeDirectories(apps)) return fail(apps);
    if (!plat::MakeDirectories(mime + "/packages")) return fail(mime + "/packages");
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + MimeTypeOf(ext) + "\">\n"
        "    <comment>" + ext + "file</comment>\n"
        "    <glob pattern=\"*." + ext + "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    std::string desktop = "benchline-" + ext + ".desktop";
    const std::string type = mime + "/packages/benchline-" + ext + ".xml";
    const std::string entry = ProjectDesktopEntry(programPath, ext);
    // Both files must match byte for byte. The early return also skips the tools below, so an
    // unchanged registration does not set the default opener again.
    if (onlyWhenChanged && plat::ReadFileBytes(type) == xml && plat::ReadFileBytes(apps + "/" + desktop) == entry)
        return true;
    if (!plat::WriteFileAtomic(type, xml)) return fail(type);
    if (!plat::WriteFileAtomic(apps + "/" + desktop, entry)) return fail(apps + "/" + desktop);
    // The desktop's caches and default; each helper is optional and its failure changes nothing.
    plat::RunOptions quiet;
    quiet.timeoutMs = 10000;
    // The tools read the folders written above, so they have to run after both files are in place.
    // Each has its own limit of ten seconds.
    plat::Run({"update-mime-database", mime}, quiet);
    plat::Run({"update-desktop-database", apps}, quiet);
    // The user's default opener changes only for the user's own data folder.
    if (dataHome == UserDataHome()) plat::Run({"xdg-mime", "default", desktop, MimeTypeOf(ext)}, quiet);
    return true;
}

} // namespace shellapp
