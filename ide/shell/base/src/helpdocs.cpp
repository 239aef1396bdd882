/*
 * Turns a help command into the path of a document on disk. The command is looked up in a fixed
 * table, whose entry number picks a base name; the name is rebranded, and the document's kind
 * decides the search. Manuals are sought along the QXDOC path list by code page, localized
 * documents in the install's doc folder by language letter and version, and the rest in that
 * folder under the plain name. The interface language from Languages() steers the first two
 * searches. Opening goes through a replaceable function, and its result can be turned into an
 * error text.
 */
#include "shellapp/helpdocs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// The three tables hold the same names.
const std::vector<std::string> kDocuments = {
    "BenchlineUsersGuide",
    "Benchline Programmer Guide for C Language",
    "Benchline Programmer Guide for Enhanced C Language",
    "Varnel C Compiler V3 Users Guide",
    "Varnel C Compiler V3 FAQ",
    "Varnel C standard library user's guide",
    "QS30700.doc",
    "DEV Pin Assignment Total List.xls",
    "TapbridgePro2&Tapbridge for 8-bit MCU OCDS User's Guide",
    "Varnel Emulated ISP Solution User Guide",
    "Benchline Command Line User Guide",
};

// Along a path list ("a;b", as the IDE sets it for its tools): the first folder that holds the file.
std::string SearchPathList(const std::string& list, const std::string& name) {
    for (const std::string& folder : plat::SplitPathList(list)) {
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        if (plat::FileExists(path)) return path;
    }
    return {};
}

} // namespace

// The language index is ignored: one list serves every language, and the language comes in later
// through the code page or the letter in the file name.
const std::vector<std::string>& DocumentTable(int) { return kDocuments; }

namespace {

// The second number is a position in kDocuments, so inserting or reordering names there changes
// which document a command opens. New names belong at the end.
const HelpDocument kHelpDocuments[] = {
    {38085, 0, "Varnel Benchline &User's Guide", HelpDocKind::Manual},
    {38086, 1, "Varnel C V1(QCC) Programmer's Guide(&C)", HelpDocKind::Manual},
    {38276, 2, "Varnel C V2 Programmer's Guide", HelpDocKind::Manual},
    {38305, 3, "Varnel C Compiler V3 User's Guide", HelpDocKind::Manual},
    {38348, 4, "Varnel C V3(QGCC) FAQ", HelpDocKind::Manual},
    {38290, 5, "Varnel C Standard Library User's Guide", HelpDocKind::Manual},
    {38199, 6, "Varnel Tracewell Quick Start", HelpDocKind::Localized},
    {38247, 7, "Varnel Tracewell Pin Assignment", HelpDocKind::DocFolder},
    {38284, 8, "TapbridgePro2/Tapbridge for 8-bit MCU OCDS User's Guide", HelpDocKind::ManualSystemError},
    {38375, 9, "Varnel Emulated ISP Solution User Guide", HelpDocKind::ManualSystemError},
    {38404, 10, "Benchline Command Line User Guide", HelpDocKind::Manual},
    // The C V1 guide under its other command, which no menu item carries.
    {38288, 1, "", HelpDocKind::Manual},
};

} // namespace

std::span<const HelpDocument> HelpDocuments() { return kHelpDocuments; }

const HelpDocument* FindHelpDocument(uint32_t command) {
    for (const HelpDocument& d : kHelpDocuments)
        if (d.id == command) return &d;
    return nullptr;
}

bool IsHelpDocumentCommand(uint32_t command) { return FindHelpDocument(command) != nullptr; }

// The path is filled in before the final existence check, so it means something only when the
// result is true. An unknown command leaves it untouched.
bool ResolveHelpDocument(uint32_t command, std::string* path) {
    const HelpDocument* d = FindHelpDocument(command);
    if (!d) return false;
    const std::vector<std::string>& table = DocumentTable(Languages().m_nUiLanguage);
    if (d->entry >= table.size()) return false;
    // Another brand ships its documents under its own names.
    const std::string name = BrandText(table[d->entry]);
    switch (d->kind) {
    case HelpDocKind::Localized: *path = FindLocalizedDocument(name, InstallDocFolder()); break;
    case HelpDocKind::DocFolder: *path = InstallDocFolder() + "/" + name; break;
    default:
        if (!OpenDocumentManual(path, nullptr, false, name)) return false;
    }
    return plat::FileExists(*path);
}

// Builds names such as "BenchlineUsersGuide(936).pdf" and takes the first one found along QXDOC.
// With the variable unset the list is empty. On failure the path is left empty.
bool OpenDocumentManual(std::string* path, QWidget* owner, bool show, const std::string& base) {
    const char* docPath = std::getenv("QXDOC");
    const std::string list = docPath ? docPath : "";
    auto tryCodePage = [&](int32_t codePage, std::string* name) {
        *name = plat::StrPrintf("%s(%d).pdf", base.c_str(), int(codePage));
        *path = SearchPathList(list, *name);
        return !path->empty();
    };
    std::string name;
    if (tryCodePage(GetUiCodePage(Languages().m_nUiLanguage), &name)) return true;
    // The 1252 manual is the second choice. A quiet lookup under another brand skips it, so such a
    // command resolves only when the manual for the interface's own code page exists.
    if ((OwnBrand() || show) && tryCodePage(1252, &name)) return true;
    // The name is the last one tried, so the message shows the 1252 file and not the one for the
    // interface language.
    if (show) IdeMessageBoxId(IDS_CANNOT_FIND, owner, plat::MB_OK | plat::MB_ICONINFORMATION, {name});
    return false;
}

// The doc folder is a sibling of the program's folder: a program in /opt/x/bin has its documents
// in /opt/x/doc.
std::string InstallDocFolder() { return std::filesystem::path(ProgramDir()).parent_path().string() + "/doc"; }

std::string FindLocalizedDocument(const std::string& base, const std::string& docFolder) {
    plat::LangId language = plat::SystemLanguage();
    switch (Languages().m_nUiLanguage) {
    case 1: language = plat::kLangTraditionalChinese; break;
    case 2: language = plat::kLangEnglish; break;
    case 3: language = plat::kLangSimplifiedChinese; break;
    default: break;
    }
    // Index 1, 2 or 3 fixes the language and any other index keeps the system's. Whatever is not
    // one of the two Chinese values gets the English letter.
    const char letter = language == plat::kLangTraditionalChinese ? 'T' : language == plat::kLangSimplifiedChinese ? 'S' : 'E';
    const size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    std::vector<std::string> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(docFolder, ec)) entries.push_back(e.path().filename().string());
    // Directory order is not defined. Sorting makes the choice repeatable when two names carry the
    // same version, since the first one is then kept.
    std::sort(entries.begin(), entries.end());
    auto matching = [&](char l, const std::string& ext) {
        std::vector<std::string> found;
        const std::string head = stem + l;
        for (const std::string& name : entries) {
            if (!plat::FileExists(docFolder + "/" + name)) continue;
            const size_t extDot = name.rfind('.');
            // The dot must come after the stem and the letter, or the extension would be cut out
            // of the part that has to match the head.
            if (extDot == std::string::npos || extDot < head.size()) continue;
            if (!plat::IEquals(name.substr(0, head.size()), head) || !plat::IEquals(name.substr(extDot + 1), ext)) continue;
            found.push_back(name);
        }
        return found;
    };
    std::vector<std::string> found;
    // The extension outranks the language: for "QS30700.doc" the order is S.doc, E.doc, S.pdf,
    // E.pdf in a Simplified Chinese setup, so an English .doc wins over a Chinese .pdf.
    for (const std::string& ext : {extension, std::string("pdf")}) {
        found = matching(letter, ext);
        if (found.empty() && letter != 'E') found = matching('E', ext);
        if (!found.empty()) break;
    }
    if (found.empty()) return stem + "E." + extension;
    // The version after the stem, the letter and one separator: "V" and a number.
    std::string best = found.front();
    long bestVersion = -1;
    for (const std::string& name : found) {
        // For "QS30700S_V12.doc" the stem has 7 characters, so the V is expected at index 9.
        // Blanks after it are dropped and strtol stops at the dot, giving 12. Names without a V
        // are passed over, and if none has one the first name in sorted order stays.
        const size_t at = stem.size() + 2;
        if (at >= name.size() || (name[at] != 'V' && name[at] != 'v')) continue;
        std::string digits;
        for (char c : name.substr(at + 1))
            if (c != ' ') digits += c;
        const long version = std::strtol(digits.c_str(), nullptr, 10);
        if (version > bestVersion) {
            bestVersion = version;
            best = name;
        }
    }
    return docFolder + "/" + best;
}

std::string OpenFailureText(plat::OpenResult r) {
    switch (r) {
    case plat::OpenResult::NotFound: return std::strerror(ENOENT);
    case plat::OpenResult::Executable: return std::strerror(EACCES);
    default: return std::strerror(ENOEXEC);
    }
}

// Hands out a reference to the one stored function, so assigning to it replaces the opener for all
// later callers.
std::function<plat::OpenResult(const std::string& path)>& DocumentOpener() {
    static std::function<plat::OpenResult(const std::string&)> opener = plat::OpenDocument;
    return opener;
}

} // namespace shellapp
