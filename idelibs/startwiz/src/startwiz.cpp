// startwiz.so: the new-project wizard the IDE loads for its New Project command. QStartwizard runs
// the sheet, then makes what the project needs on disk (option file, main source, library code)
// and hands the IDE a description from which it makes and opens the project.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <cstring>
#include <memory>

#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "startwiz/chippage.h"
#include "startwiz/ispinfo.h"
#include "startwiz/oem.h"
#include "startwiz/projectfiles.h"
#include "startwiz/wizardinfo.h"
#include "startwiz/wizstrings.h"
#include "filepages.h"
#include "iapsteps.h"
#include "outsidepages.h"
#include "step1.h"
#include "wizsheet.h"

namespace startwiz {
namespace {

// The chip configuration file along QXCFG, or "".
std::string FindChipFile(const std::string& name) {
    const char* list = std::getenv("QXCFG");
    std::vector<std::string> folders = plat::SplitPathList(list ? list : "");
    // The bundled folder goes last, so a file found in a QXCFG folder wins over the one that came
    // with the IDE.
    folders.push_back(plat::BundledChipDir());
    for (const std::string& dir : folders)
        if (auto found = plat::FindNoCase(dir, name)) return *found;
    return {};
}

// What the run does once the user finished the sheet; 1 when the project can be made.
int Finish(QWidget* parent, WizardState& s, int* iceType) {
    if (parent) parent->activateWindow();
    WizardProjectInfo* d = s.description;
    plat::LoadOptions own;
    own.ownDir = WizardToolFolder();
    plat::Module iceport;
    if (!iceport.Load("iceport.dll", own)) {
        // From here to the writing of the main source, each failing return first discards the
        // project folders, so that a run that stops does not leave a half-made project behind. A
        // new failure exit in this stretch needs the same call.
        DiscardProjectFolders(s);
        WizardMessage(WizardString(IDS_ICEPORT_MISSING));
        return 0;
    }
    auto getIceType = iceport.Symbol<int32_t (*)(const char*)>("GetICEType");
    if (!getIceType) {
        DiscardProjectFolders(s);
        WizardMessage(WizardString(IDS_GETPROC_FAILED));
        return 0;
    }
    std::string chipFile = FindChipFile(s.chipName + "." + Oem().cfgSuffix);
    struct stat st{};
    // A path of 260 bytes or more is treated like a missing file, and stat also turns down a name
    // that was found but cannot be reached.
    if (chipFile.empty() || chipFile.size() >= 260 || stat(chipFile.c_str(), &st) != 0) {
        DiscardProjectFolders(s);
        WizardMessage(LoadCfgSuffixedString(IDS_CFG_NOT_FOUND));
        return 0;
    }
    int ice = getIceType(chipFile.c_str());
    if (iceType) *iceType = ice;
    // The ICE type is kept in a local before the module goes, because getIceType must not be
    // called after the unload.
    iceport.Unload();

    if (!IsVoiceTemplateChip(s.chipName)) {
        plat::Module fusecfg;
        if (!fusecfg.Load("fusecfg.dll", own)) {
            DiscardProjectFolders(s);
            WizardMessage(WizardString(IDS_FUSECFG_MISSING));
            return 0;
        }
        auto micFig = fusecfg.Symbol<int (*)(uint32_t, const char*, const char*, int)>("MicFig");
        auto setPartial = fusecfg.Symbol<void (*)(int, int)>("SetPartialInfo");
        // The partial lock length counts both ends: a start of 100 and an end of 199 give 199 -
        // 100 + 1 = 100. It has to be set before MicFig runs.
        if (d->partialLockLib && setPartial) setPartial(1, s.partialLockEnd - s.partialLockStart + 1);
        if (!micFig) {
            DiscardProjectFolders(s);
            WizardMessage(WizardString(IDS_GETPROC_FAILED));
            return 0;
        }
        if (s.pinforge) ApplyHircOption(s.pinforgeConfig, s, ice);
        std::string option = s.projectFolder + "/" + s.projectName + ".opt";
        int result = micFig(0, s.chipName.c_str(), option.c_str(), ice);
        fusecfg.Unload();
        // Results 2 and 4 end the run without a message from here; with any other result the run
        // goes on.
        if (result == 2 || result == 4) {
            DiscardProjectFolders(s);
            return 0;
        }
        if (s.emulatedIsp && !CopyOptionFileToIapProjects(s, option)) {
            DiscardProjectFolders(s);
            return 0;
        }
    }

    const std::string& f = s.projectFolder;
    const std::string& p = s.projectName;
    // With emulated ISP there are two projects, each in its own subfolder: folder /w/Demo and name
    // Demo give /w/Demo/Demo_AP/Demo_AP.pjt and /w/Demo/Demo_BL/Demo_BL.pjt. Otherwise the project
    // file lies directly in the project folder.
    if (s.emulatedIsp) {
        SetText(d->projectPath, DupText(f + "/" + p + "_AP/" + p + "_AP.pjt"));
        SetText(d->secondProjectPath, DupText(f + "/" + p + "_BL/" + p + "_BL.pjt"));
    } else {
        SetText(d->projectPath, DupText(f + "/" + p + ".pjt"));
    }
    SetText(d->chipName, DupText(s.chipName + (s.ispBootloader ? "_BL" : "")));
    d->startMode = s.startMode;
    // Without a source to create, the description still gets a list, an empty one, unless a list
    // is already there.
    if (!s.createSource && !d->fileList) SetText(d->fileList, MakeTextList({}));
    d->vendor = s.toolKind;
    d->compilerId = static_cast<uint32_t>(s.toolId);
    if (s.emulatedIsp) {
        d->bootLoaderWords = s.apStartAddress;
        d->signatureWords = s.erasePageSize;
        d->crom2prom1 = s.crom2promAp;
        d->crom2prom2 = s.crom2promBl;
    }
    // A file list that is already set is kept, and then no source is written or copied here.
    if (!d->fileList && s.createSource) {
        if (s.emulatedIsp) {
            std::vector<std::string> ap, bl;
            if (!CopyIapLibraryCode(s, ap, bl)) {
                DiscardProjectFolders(s);
                return 0;
            }
            SetText(d->fileList, MakeTextList(ap));
            SetText(d->secondFileList, MakeTextList(bl));
        } else {
            std::string source = WriteMainSourceFile(s.language, f, s.sourceTitle, s.chipName, s.programSection,
                                                     s.dataSection, s.romOver8K, s.package, s.toolKind, s.romWidth);
            if (source.empty()) {
                DiscardProjectFolders(s);
                return 0;
            }
            SetText(d->fileList, MakeTextList({source}));
        }
    }
    SetText(d->package, DupText(s.package));
    d->codeType = s.language;
    SetText(d->outputPath, nullptr);
    if (s.pinforge) {
        SetText(d->outputPath, DupText("output"));
        d->pinforge = 1;
        // Cutting the text to 259 bytes leaves at least one zero from calloc at the end of the
        // 260-byte buffer, so the copy stays terminated although memcpy brings no zero of its own.
        std::string config = s.pinforgeConfig.substr(0, 259);
        char* buffer = static_cast<char*>(std::calloc(260, 1));
        if (buffer) std::memcpy(buffer, config.c_str(), config.size());
        SetText(d->pinforgeSettings, buffer);
    }
    d->printfType = s.printfMode;
    // The project is complete at this point unless printf files are still to be copied into the
    // project folder from the installation.
    if (s.printfMode == 0 || s.printfFromIap) return 1;

    std::string host = WizardToolFolder();
    if (host.empty()) {
        WizardMessage("獲取安裝路徑失敗！");
        return 0;
    }
    std::string from = plat::NormalizePath(host + "/../INCLUDE_V3/PrintfFile");
    if (!plat::DirectoryExists(from)) {
        WizardMessage("'PrintfFile'文件夾沒有在安裝路徑中找到！");
        return 0;
    }
    std::vector<std::string> copied;
    if (!CopyFolderFiles(from, f, copied)) {
        WizardMessage(plat::StrPrintf("拷貝文件失敗: %s", from.c_str()));
        return 0;
    }
    return 1;
}

} // namespace

int RunWizard(QWidget* parent, int* iceType, WizardProjectInfo** out) {
    if (!out) return 0;
    // Qt keeps references to argc and argv, which is why they are static. The application object
    // is declared before the sheet, so at return the widgets are destroyed first. A host that
    // already runs a QApplication keeps its own.
    std::unique_ptr<QApplication> app;
    static int argc = 1;
    static char name[] = "startwiz";
    static char* argv[] = {name, nullptr};
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) app = std::make_unique<QApplication>(argc, argv);

    // The address of RunWizard lies inside this library, so this gives the folder the library was
    // loaded from. It has to be set before the pages and Finish run, since they look for their
    // modules and settings there.
    WizardToolFolder() = plat::ModuleDirOf(reinterpret_cast<const void*>(&RunWizard));
    LoadWizardOem(WizardToolFolder());
    CWizTools sheet;
    sheet.AddPage(new CStep1);
    sheet.AddPage(new CStep2);
    sheet.AddPage(new CStep3);
    sheet.AddPage(new CStep2_IAP);
    sheet.AddPage(new CStep3_IAP);
    sheet.AddPage(new CStep6);
    sheet.AddPage(new CStep_Pinforge);
    *out = NewDescription();
    // The state and the caller share one description. It is handed out even when the run is
    // cancelled or fails, so the caller has to release it with FreePrjMem whatever the result.
    sheet.state.description = *out;
    LoadIspDescriptions();
    int end = sheet.Run();
    if (end != kWizFinish) {
        // Folders are discarded only once the state says a project folder was set; a cancel before
        // that leaves the disk alone.
        if (sheet.state.projectFolderSet) DiscardProjectFolders(sheet.state);
        return 0;
    }
    return Finish(parent, sheet.state, iceType);
}

} // namespace startwiz

BL_EXPORT int QStartwizard(void* parent, int* iceType, startwiz::WizardProjectInfo** out) {
    return startwiz::RunWizard(static_cast<QWidget*>(parent), iceType, out);
}

BL_EXPORT void FreePrjMem(startwiz::WizardProjectInfo** info) {
    // Both a null argument and a pointer to null are accepted and do nothing.
    if (!info || !*info) return;
    startwiz::FreeDescription(*info);
}

BL_EXPORT int SetLanguage(int language) {
    // The number is stored unchecked and returned as given.
    startwiz::UiLanguageNumber() = language;
    return language;
}
