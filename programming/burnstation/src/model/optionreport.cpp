#include "burnstation/optionreport.h"

#include <array>

#include "burnstation/app.h"
#include "burnstation/mainwnd.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "records/cfgcodec.h"

namespace burnstation {

namespace {

// The masks of the ignore list over the words the lists cover.
bool IgnoreMasks(const drvtable::DriverBody* body, std::vector<uint16_t>* masks) {
    if (!body || body->ignore.empty()) return false;
    const uint32_t words = body->optionWords;
    masks->assign(words < 17 ? 32 : words, 0);
    for (const drvtable::IgnoreMask& m : body->ignore)
        if (m.address < masks->size()) (*masks)[m.address] = m.mask;
    return true;
}

void Clear(std::vector<uint16_t>& masks, size_t first, size_t last, uint16_t bits) {
    for (size_t i = first; i <= last && i < masks.size(); ++i) masks[i] &= uint16_t(~bits);
}

void Append(const std::vector<uint16_t>& masks, std::vector<uint32_t>* list) {
    for (size_t i = 0; i < masks.size(); ++i)
        if (masks[i]) list->push_back(uint32_t(masks[i]) << 16 | uint32_t(i));
}

bool SpecialClass(const drvtable::DriverBody* b) {
    return drvtable::IsBodyGroupA(b) || drvtable::IsBodyGroupB(b) || drvtable::IsBodyGroupC(b) || b->bodyClass == 21 ||
           b->bodyClass == 29;
}

std::string InProgramFolder(CWriterMainDlg& main, const std::string& name) {
    return plat::JoinPath(main.app.programFolder(), name);
}

void Error(CWriterMainDlg& main, int id) { main.app.ShowMessageById(id, "Error", true); }

// The checks every option view makes first: a chip with option words, and a file that exists.
bool CommonChecks(CWriterMainDlg& main) {
    const drvtable::DriverBody* b = main.body();
    if (!b || !b->optionWords) {
        Error(main, 159);
        return false;
    }
    if (!main.app.CheckFileExists(main.app.currentFile, false)) {
        Error(main, 158);
        return false;
    }
    return true;
}

std::string ModuleInProgramFolder(CWriterMainDlg& main, const char* name) {
    return InProgramFolder(main, plat::ModuleFileName(name));
}

}  // namespace

bool BuildOptionCareList(std::vector<uint32_t>* list, const drvtable::DriverBody* body) {
    std::vector<uint16_t> masks;
    if (!IgnoreMasks(body, &masks)) return false;
    list->clear();
    if (drvtable::IsBodyGroupB(body)) {
        Clear(masks, 8, 15, 0x00FF);
        Clear(masks, 31, 31, 0xFFE0);
    } else if (drvtable::IsBodyGroupA(body) || body->bodyClass == 29) {
        Clear(masks, 31, 31, 0xFFE0);
        Clear(masks, 56, 63, 0xFFFF);
    } else if (drvtable::IsBodyGroupC(body)) {
        Clear(masks, 0, 3, 0x00FF);
        Clear(masks, 15, 15, 0x00E0);
    } else if (body->bodyClass == 21) {
        Clear(masks, 26, 26, 0x007F);
        Clear(masks, 27, 28, 0x00FF);
        Clear(masks, 31, 31, 0x00E0);
    } else {
        Clear(masks, 31, 31, 0x00E0);  // of the low byte only bits 0-4 stay
    }
    Append(masks, list);
    return true;
}

bool BuildOptionMaskList(std::vector<uint32_t>* list, const drvtable::DriverBody* body) {
    std::vector<uint16_t> masks;
    if (!IgnoreMasks(body, &masks)) return false;
    list->clear();
    if (!SpecialClass(body)) {
        for (size_t i = 16; i <= 20; ++i) masks[i] |= 0xFFFF;
        for (size_t i = 21; i <= 31; ++i) masks[i] |= 0xFF00;
    }
    Append(masks, list);
    return true;
}

std::string MakeDriverWorkCopy(CWriterMainDlg& main) {
    std::string driver = main.app.driverFile();
    if (driver.empty()) return {};
    if (!plat::IsAbsolutePath(driver)) driver = InProgramFolder(main, driver);
    const std::optional<std::string> bytes = plat::ReadFileBytes(driver);
    std::string plain;
    if (!bytes || chipdata::DecodeCfgBytes(*bytes, &plain) != chipdata::CFG_OK) return {};
    const std::string path = main.app.MakeTempIniPath("");
    if (path.empty() || !plat::WriteFileAtomic(path, plain, plat::Durability::kBuildProduct)) {
        if (!path.empty()) CProgrammerApp::DeleteFileIfPresent(path);
        return {};
    }
    return path;
}

std::optional<std::string> OptionReportText(CWriterMainDlg& main) {
    if (!CommonChecks(main)) return std::nullopt;
    if (!plat::FileExists(InProgramFolder(main, "chipdb.ini"))) {
        Error(main, 145);
        return std::nullopt;
    }
    plat::Module digest;
    plat::LoadOptions own;
    own.ownDir = main.app.programFolder();
    if (!digest.Load("optdigest.dll", own)) {
        Error(main, 145);
        return std::nullopt;
    }
    using DumpOtpFn = char* (*)(const char*, char*);
    auto dump = digest.Symbol<DumpOtpFn>("DumpOtpOption");
    if (!dump) {
        Error(main, 145);
        return std::nullopt;
    }
    const std::string work = MakeDriverWorkCopy(main);
    if (work.empty()) {
        Error(main, 145);
        return std::nullopt;
    }
    // The digest upper-cases the chip name in place: it gets a copy of its own.
    std::array<char, 64> chip{};
    const std::string name = main.body()->name.substr(0, chip.size() - 1);
    std::copy(name.begin(), name.end(), chip.begin());
    const char* text = dump(main.app.currentFile.c_str(), chip.data());
    std::optional<std::string> report;
    if (text) report = std::string(text);
    CProgrammerApp::DeleteFileIfPresent(work);
    return report;
}

bool FindFusesheetInConfig(const std::string& configPath, std::string* path, const std::string& userPath) {
    const std::string p = ReadUserSetting(userPath, configPath, "FUSESHEET_EXE", "Path", "");
    if (p.empty() || !plat::FileExists(p)) return false;
    *path = p;
    return true;
}

std::string FindFusesheetFolder(CWriterMainDlg& main) {
    const plat::Settings& store = main.app.registry();
    const std::string company = "SOFTWARE\\VARNEL INC.";
    for (const std::string& product : store.SubKeys(company)) {
        const std::string key = company + "\\" + product;
        for (const std::string& version : store.SubKeys(key)) {
            if (std::optional<std::string> dir = store.ReadString(key + "\\" + version, "Dir"); dir && !dir->empty())
                return dir->substr(0, 259);
        }
    }
    return {};
}

bool OpenFusesheet(CWriterMainDlg& main, bool* askFolder) {
    *askFolder = false;
    if (const drvtable::DriverBody* b = main.body(); b && !b->optionWords) {
        plat::MessageBox(main.app.TranslateText("Option no exist!"), main.app.TranslateText("Warning"),
                         plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    // The viewer takes the whole text after its name as the file's path.
    auto start = [&](const std::string& viewer) {
        std::vector<std::string> argv{viewer};
        if (!main.app.currentFile.empty()) argv.push_back(main.app.currentFile);
        return plat::StartDetached(argv);
    };
    if (const std::string folder = FindFusesheetFolder(main); !folder.empty()) {
        // The suite's BIN folder, in whatever case the installation wrote it.
        if (const std::string viewer = FindViewerInFolder(folder); !viewer.empty()) {
            if (start(viewer)) return true;
            // The translated text is no format: the path goes in where it says "%s".
            std::string text = main.app.TranslateText("Unable to open '%s'.\nPlease Acrobat Reader.");
            if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, viewer);
            plat::MessageBox(text, main.app.TranslateText("Warning"), plat::MB_OK | plat::MB_ICONWARNING);
            return false;
        }
    }
    std::string configured;
    if (FindFusesheetInConfig(main.app.configPath(), &configured, main.app.settingsPath())) {
        start(configured);  // as the setting names it; a failure is not reported
        return true;
    }
    *askFolder = true;
    return false;
}

std::string ApplyFusesheetFolder(CWriterMainDlg& main, const std::string& folder) {
    // The suite's bin folder is lower case on this system: the viewer is looked for without
    // regard to case, as the installation folder is on the system the setting came from.
    const std::string viewer = FindViewerInFolder(folder);
    AcceptViewerFolder(main.app, folder);
    return viewer;
}

COptionPrinter::~COptionPrinter() { Wait(); }

void COptionPrinter::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool COptionPrinter::PrintOptions() {
    if (running_) return false;
    if (!CommonChecks(main_)) return false;
    for (const char* name : {"optdigest.dll", "chipdb.dll"}) {
        if (!plat::FileExists(ModuleInProgramFolder(main_, name))) {
            Error(main_, 145);
            return false;
        }
    }
    if (!plat::FileExists(InProgramFolder(main_, "chipdb.ini"))) {
        Error(main_, 145);
        return false;
    }
    if (!plat::FileExists(InProgramFolder(main_, plat::HostFileName("fuseprint.exe")))) {
        Error(main_, 147);
        return false;
    }
    Wait();
    running_ = true;
    thread_ = std::thread([this, file = main_.app.currentFile, chip = main_.body()->name] {
        PrintOptionsWorker(file, chip);
        running_ = false;
    });
    return true;
}

int COptionPrinter::PrintOptionsWorker(const std::string& file, const std::string& chip) {
    auto fail = [this] {
        // The message belongs to the window's thread.
        CWriterMainDlg& main = main_;
        if (main.post) main.post([&main] { Error(main, 145); });
        else Error(main, 145);
        return -1;
    };
    const std::string work = MakeDriverWorkCopy(main_);
    if (work.empty()) return fail();
    const std::string text = plat::StrPrintf("\"%s\" %s", file.c_str(), chip.c_str());
    plat::RunOptions options;
    plat::PassCommandText(options.spawn, text);
    plat::Run(plat::CommandTextArgv(InProgramFolder(main_, plat::HostFileName("fuseprint.exe")), text), options);
    CProgrammerApp::DeleteFileIfPresent(work);
    return 0;
}

}  // namespace burnstation
