/*
 * Prepares what the IDE and the tools it starts rely on: the tool folders, the environment
 * variables that name them, and the support libraries. SetChildEnvironment does the whole run: it
 * fills the ToolFolders, takes each folder from the settings file or falls back to a default that
 * it records there, sets the variables, and then binds the libraries. The first step that fails
 * ends the run with false, leaving the variables set so far in place. Folders and Libraries each
 * return a single object shared by the whole process.
 */
#include "shellapp/environment.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "debuggerfeature/adapters.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "text/encodeconvert.h"

namespace shellapp {

ToolFolders& Folders() {
    static ToolFolders folders;
    return folders;
}

SupportLibraries& Libraries() {
    static SupportLibraries libs;
    return libs;
}

// Every folder is followed by a semicolon, the last one too: QXBIN with folders a and b gives
// "QXBIN=a;b;".
std::string BuildEnvAssignment(const std::string& name, const std::vector<std::string>& folders) {
    std::string out = name + "=";
    for (const std::string& f : folders) out += f + ";";
    return out;
}

// Empty parts are dropped, so "a;;b;" adds a and b. The parts are appended, so a caller wanting
// only these clears the list first.
void SplitPathList(const std::string& text, std::vector<std::string>& list) {
    size_t i = 0;
    while (i <= text.size()) {
        size_t e = text.find(';', i);
        if (e == std::string::npos) e = text.size();
        if (e > i) list.push_back(text.substr(i, e - i));
        i = e + 1;
    }
}

// The exact spelling wins; otherwise the first folder whose name differs only in case is taken, so
// "MCU" can find "mcu". With no match the exact path is returned although it does not exist, so
// callers must not take the result as proof of a folder.
std::string ChildFolder(const std::string& parent, const std::string& name) {
    std::string exact = parent + "/" + name;
    if (plat::DirectoryExists(exact)) return exact;
    if (DIR* d = opendir(parent.empty() ? "/" : parent.c_str())) {
        std::string found;
        while (dirent* e = readdir(d)) {
            if (plat::IEquals(e->d_name, name) && plat::DirectoryExists(parent + "/" + e->d_name)) {
                found = parent + "/" + e->d_name;
                break;
            }
        }
        closedir(d);
        if (!found.empty()) return found;
    }
    return exact;
}

namespace {

// Splits at the first equals sign, so a folder with one in its name stays whole. A value already
// in the environment is replaced.
bool SetVariable(const std::string& assignment) {
    size_t eq = assignment.find('=');
    return setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1) == 0;
}

// "/opt/ide/bin" gives "/opt/ide" and "/bin" gives "/"; a name without a slash comes back
// unchanged.
std::string ParentOf(const std::string& dir) {
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) return dir;
    if (slash == 0) return "/";
    return dir.substr(0, slash);
}

} // namespace

bool SetChildEnvironment(ToolFolders& f, const std::string& programDir, const std::string& iniPath) {
    // The process id in hex, so that process 4660 sets "1234"; children inherit it.
    char id[16];
    std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(getpid()));
    setenv("QXIDEID", id, 1);

    f.programDir = programDir;
    f.root = ParentOf(programDir);
    f.m_szToolFolder = programDir;

    plat::IniFile ini;
    ini.Load(iniPath);

    struct Kind {
        const char* key;
        const char* variable;
        std::string* member;
        std::vector<std::string>* list;
        std::string label;
        const char* debugLine;
    };
    Kind kinds[] = {
        {"BIN", "QXBIN", &f.m_szToolFolder, &f.binList, "bin", "Set Bin path to %s\n"},
        {"MCU", "QXCFG", &f.m_szChipFolder, &f.mcuList, Brand().m_strCfgSuffix, "Set Mcu path to %s\n"},
        {"DES", "QXDES", &f.m_szDesFolder, &f.desList, "des", "Set Des path to %s\n"},
        {"DOC", "QXDOC", &f.m_szDocFolder, &f.docList, "doc", "Set doc path to %s\n"},
    };
    // The folders a first start records, in one write of the settings file, whichever way the loop
    // ends.
    struct PendingPaths {
        const std::string& file;
        std::vector<std::pair<std::string, std::string>> values;
        void Write() {
            if (!values.empty()) plat::ini::WriteStrings(file, "PATH", values);
            // Emptied so that the destructor does not write the same values again after the
            // explicit call below.
            values.clear();
        }
        // Covers the early returns in the loop: the defaults gathered before a failure are still
        // recorded.
        ~PendingPaths() { Write(); }
    } pending{iniPath, {}};
    for (Kind& k : kinds) {
        // The program's own folder serves as BIN whatever it is called; the other kinds are looked
        // for beside it, under root.
        std::string def = std::string(k.key) == "BIN" ? programDir : ChildFolder(f.root, k.key);
        // An installation without an MCU folder uses the chip data bundled beside the program,
        // as the tools do.
        bool bundled = std::string(k.key) == "MCU" && !plat::DirectoryExists(def) && plat::DirectoryExists(plat::BundledChipDir());
        if (bundled) def = plat::BundledChipDir();
        *k.member = def;
        // SplitPathList and push_back only append, so a second run would otherwise double the
        // folders.
        k.list->clear();
        std::string value = ini.GetString("PATH", k.key, "");
        if (!value.empty() && OwnBrand()) {
            SplitPathList(value, *k.list);
            if (!SetVariable(BuildEnvAssignment(k.variable, *k.list))) {
                IdeMessageBoxId(IDS_SET_ENV_FAILED, nullptr, plat::MB_OK | plat::MB_ICONINFORMATION);
                return false;
            }
            // The member takes the whole text, semicolons included, while the list holds the
            // separate folders. A value that differs only in case leaves the default's spelling in
            // the member.
            if (!plat::IEquals(value, *k.member)) {
                *k.member = value;
                std::fprintf(stderr, k.debugLine, value.c_str());
            }
        } else {
            k.list->push_back(def);
            // A new settings file is UTF-8, as every later write keeps it.
            pending.values.emplace_back(k.key, def);
            // The variable names the kind's folder under root (the folder that exists in any case);
            // the tools' one is the program's own folder, wherever the suite was put.
            const bool tools = std::string(k.key) == "BIN";
            // A single folder without a closing semicolon, unlike the list form above:
            // "QXDES=/opt/ide/DES".
            std::string assignment = std::string(k.variable) + "=" + (bundled || tools ? def : ChildFolder(f.root, k.key));
            if (!SetVariable(assignment)) {
                IdeMessageBoxId(IDS_CREATE_ENV_FAILED, nullptr, plat::MB_OK | plat::MB_ICONINFORMATION, {k.label});
                return false;
            }
        }
    }
    // Written before the libraries are bound, so the settings are on disk even if binding fails.
    pending.Write();
    return BindSupportLibraries(Libraries(), programDir);
}

bool BindTextcodec(SupportLibraries& libs, const std::string& toolFolder) {
    plat::LoadOptions own;
    own.ownDir = toolFolder;
    // Nothing may reach the old object while its module is replaced.
    text::BindEncodeConvert(nullptr);
    // Stays null if either the load or the lookup fails, so both end in the same message below.
    text::GetEncodeConvertInsFn get = nullptr;
    if (libs.textcodec.Load("textcodec.dll", own)) get = libs.textcodec.Symbol<text::GetEncodeConvertInsFn>(text::kEncodeConvertEntry);
    text::CEncodeConvert* codec = get ? get() : nullptr;
    if (!codec) {
        // If the module has no path to report, the message names the place where it was expected.
        std::string path = libs.textcodec.path().empty() ? toolFolder + "/textcodec.dll" : libs.textcodec.path();
        IdeMessageBoxId(IDS_UNABLE_TO_LOAD, nullptr, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
        return false;
    }
    // Prepared before it is bound, so no user of the converter meets it half ready. After a
    // failure above, none is bound.
    codec->Prepare();
    text::BindEncodeConvert(codec);
    return true;
}

bool BindSupportLibraries(SupportLibraries& libs, const std::string& toolFolder) {
    for (auto [module, name] : {std::pair{&libs.iceport, "iceport.dll"}, {&libs.chipdb, "chipdb.dll"}}) {
        // Looked for before loading, so that an absent library gets its own message;
        // LoadModuleOrReport deals with one that is there but does not load.
        if (!plat::FindModule(name)) {
            IdeMessageBoxId(IDS_CANNOT_FIND, nullptr, plat::MB_OK | plat::MB_ICONINFORMATION, {name});
            return false;
        }
        if (!LoadModuleOrReport(*module, name)) return false;
        // The adapter's entries: an iceport without any of them is not one this IDE can work with.
        if (module == &libs.iceport)
            for (const char* entry : {"OpenTapbridge", "SetPollingDeviceID", "OCDI_GetFWInfo", "GetTapbridgeVidPid",
                                      "CloseTapbridge", "OCDI_IsConnected", "SetTapbridgeType"})
                if (!libs.iceport.Symbol<void (*)()>(entry)) return false;
    }
    // Unlike the entries checked above, this one is not required, so it has to be tested before it
    // is called.
    libs.CloseIOI = libs.iceport.Symbol<void (*)()>("CloseIOI");
    if (!CProbeflash::The().Load(nullptr)) return false;
    return BindTextcodec(libs, toolFolder);
}

} // namespace shellapp
