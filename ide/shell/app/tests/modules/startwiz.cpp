// A wizard module for the tests: answers at once with a project in the folder named by
// BL_TEST_WIZARD_DIR (nothing when unset), a pair when BL_TEST_WIZARD_PAIR is set, a code
// configuration project with its settings file "_Pinforge.ini" when BL_TEST_WIZARD_PINFORGE is.
#include <cstdlib>
#include <string>

#include "platform/export.h"
#include "startwiz/wizardinfo.h"

namespace {
struct Answer {
    startwiz::WizardProjectInfo info;
    std::string project, output, second, pinforge;
} g_answer;
int g_language = 0;
} // namespace

BL_EXPORT void SetLanguage(int codePage) { g_language = codePage; }

BL_EXPORT int QStartwizard(void*, int* iceBoard, startwiz::WizardProjectInfo** out) {
    const char* dir = std::getenv("BL_TEST_WIZARD_DIR");
    if (!dir) return 0;
    g_answer = {};
    g_answer.project = std::string(dir) + "/wiz/demo.pjtx";
    g_answer.output = std::string(dir) + "/wiz/out/demo.cod";
    startwiz::WizardProjectInfo& i = g_answer.info;
    i.projectPath = g_answer.project.c_str();
    i.chipName = "QX48C10_BL";
    i.fileList = "main.asm\0util.lib\0";
    i.vendor = 0;
    i.startMode = 1;
    i.outputPath = g_answer.output.c_str();
    i.package = "SOP16";
    i.codeType = 1;
    i.printfType = 0;
    if (std::getenv("BL_TEST_WIZARD_PAIR")) {
        g_answer.second = std::string(dir) + "/wiz/boot.pjtx";
        i.secondProjectPath = g_answer.second.c_str();
        i.secondFileList = "boot.asm\0";
        i.bootLoaderWords = 128;
        i.signatureWords = 16;
        i.crom2prom1 = 0x1A;
        i.crom2prom2 = 0x2B;
    }
    if (std::getenv("BL_TEST_WIZARD_PINFORGE")) {
        g_answer.pinforge = std::string(dir) + "/wiz/_Pinforge.ini";
        i.pinforge = 1;
        i.pinforgeSettings = g_answer.pinforge.c_str();
    }
    *iceBoard = 7;
    *out = &i;
    return 1;
}

BL_EXPORT void FreePrjMem(startwiz::WizardProjectInfo** info) {
    if (info) *info = nullptr;
}
