/*
 * Turns the motor settings into project files. WriteMotorProject finds the chip's template folder
 * through motor.INI, copies the template files into the project, stores the resulting file list in
 * the project description and writes the Motor header. The range check and the Hall tables serve
 * the motor dialog, which must pass MotorRangeError before it calls WriteMotorProject, since the
 * latter does not check the values again.
 */
#include "startwiz/motor.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/toolfolders.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "startwiz/wizstrings.h"

namespace startwiz {

namespace {

// The relative path below the first QXBIN folder that has it, found without regard to case.
std::string FindBesideQxbin(const std::string& relative, bool folder) {
    for (const std::string& dir : plat::ToolFolders()) {
        auto found = plat::ResolveNoCase(plat::CombinePath(dir, relative));
        // An entry of the wrong kind does not count, so a file named like the wanted folder lets
        // the search go on to the next tool folder.
        if (found && (folder ? plat::DirectoryExists(*found) : plat::FileExists(*found))) return *found;
    }
    return {};
}

// Expects bare "\n" line ends, as MotorHeaderText makes them; a "\r\n" in the input would come out
// with two "\r".
std::string CrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A setting, named by its member pointer, with its bounds; both bounds are allowed values.
struct Range {
    MotorField field;
    uint32_t min, max;
};

} // namespace

// Empty means no motor.INI, no entry for the chip in the ASM or C section, or no such folder on
// disk. The ini file and the folder are searched for separately, so they may lie beside different
// tool folders.
std::string FindMotorTemplateFolder(const std::string& chip, bool assembler) {
    std::string ini = FindBesideQxbin("../motor/motor.INI", false);
    if (ini.empty()) return {};
    plat::IniFile file;
    file.Load(ini);
    std::string value = file.GetString(assembler ? "ASM" : "C", chip, "", 260);
    if (value.empty()) return {};
    return FindBesideQxbin(std::string(assembler ? "../Motor/ASM/" : "../Motor/C/") + plat::ToSlashes(value), true);
}

bool IsMotorChip(const std::string& chip, bool assembler) { return !FindMotorTemplateFolder(chip, assembler).empty(); }

// The argument is a code, not degrees: 1 selects the 120-degree table and other values the
// 60-degree one. In both tables one sensor changes from row to row, also from the last row back to
// the first.
const MotorTable& HallStates(int angle) {
    static const MotorTable k60 = {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}}};
    static const MotorTable k120 = {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}};
    return angle == 1 ? k120 : k60;
}

// Packs the three phases of a step into two bits apiece, U lowest. Words 0 to 5 are the forward
// steps, and 6 to 11 the same steps with top and bottom exchanged. With bottom as 1 and top as 2,
// the step {1, 2, 0} gives 1 + 4 * 2 = 9 forward and 2 + 4 * 1 = 6 reversed.
std::array<int, 12> CommutationWords(const MotorTable& forward) {
    auto swap = [](int i) { return i == kPhaseBottom ? kPhaseTop : i == kPhaseTop ? kPhaseBottom : i; };
    std::array<int, 12> words{};
    for (size_t n = 0; n < 6; ++n) {
        const auto& r = forward[n];
        words[n] = r[0] + 4 * r[1] + 16 * r[2];
        words[n + 6] = swap(r[0]) + 4 * swap(r[1]) + 16 * swap(r[2]);
    }
    return words;
}

std::string MotorRangeError(const MotorParams& p, MotorField* which) {
    // In the order the dialog's fields are read.
    static const Range kRanges[] = {
        {&MotorParams::voltage, 0, 400},      {&MotorParams::speed, 0, 40000},  {&MotorParams::accRate, 0, 200},
        {&MotorParams::decRate, 0, 200},      {&MotorParams::pwmFreq, 4, 20},   {&MotorParams::pwmDuty, 0, 100},
        {&MotorParams::speedLimit, 0, 40000},
    };
    // Stops at the first value out of range, so the table order decides which field is reported.
    // *which is set just in that case.
    for (const Range& r : kRanges) {
        uint32_t v = p.*r.field;
        if (v < r.min || v > r.max) {
            if (which) *which = r.field;
            return plat::StrPrintf("Please enter an integer between %u and %u.", static_cast<unsigned>(r.min),
                                   static_cast<unsigned>(r.max));
        }
    }
    return {};
}

std::string MotorHeaderText(const MotorParams& p, bool assembler) {
    std::string out = assembler ? plat::StrPrintf("%s EQU '%s'\n", "_TYPE", p.type.c_str())
                                : plat::StrPrintf("#define %s \"%s\"\n", "_TYPE", p.type.c_str());
    const std::pair<const char*, int> numbers[] = {
        {"_mVOLT", static_cast<int>(p.voltage)},
        {"_CURRENT", static_cast<int>(p.current)},
        {"_SPEED", static_cast<int>(p.speed)},
        {"_POLES", static_cast<int>(p.poles)},
        {"_HALL", p.hall ? 1 : 0},
        {"_ANGLE", p.angle},
        {"_ACC_RATE", static_cast<int>(p.accRate)},
        {"_DECC_RATE", static_cast<int>(p.decRate)},
        {"_IN_VOLT", static_cast<int>(p.inputVoltage)},
        {"_IN_VTYPE", p.inputVoltageType},
        {"_PWM_FREQ", static_cast<int>(p.pwmFreq)},
        {"_PWM_DUTY", static_cast<int>(p.pwmDuty)},
        {"_VOL_LMT", static_cast<int>(p.voltLimit)},
        {"_CUR_LMT", static_cast<int>(p.currentLimit)},
        {"_SPEED_LMT", static_cast<int>(p.speedLimit)},
    };
    for (const auto& [key, value] : numbers)
        out += assembler ? plat::StrPrintf("%s EQU %d\n", key, value) : plat::StrPrintf("#define %s %d\n", key, value);
    std::array<int, 12> words = CommutationWords(p.forward);
    for (int n = 0; n < 12; ++n) out += plat::StrPrintf("#define _HDCT%d %d\n", n, words[static_cast<size_t>(n)]);
    return out;
}

std::vector<std::string> CopyMotorTemplateFiles(const std::string& templateFolder, const std::string& projectFolder,
                                                const std::string& projectName) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(templateFolder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            struct stat st{};
            // Leaves out subfolders as well as the "." and ".." entries.
            if (stat((templateFolder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no fixed order, so sorting keeps the project's file list the same from run to
    // run.
    std::sort(names.begin(), names.end());
    std::vector<std::string> list;
    for (const std::string& name : names) {
        size_t dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
        // The template's own project files are neither copied nor listed.
        if (plat::IEquals(ext, "pjw") || plat::IEquals(ext, "prj") || plat::IEquals(ext, "pjt") ||
            plat::IEquals(ext, "pjtx"))
            continue;
        // The option file takes the project's name: "demo.opt" in a project named Fan is written
        // as "Fan.opt".
        std::string to = projectFolder + "/" + (plat::IEquals(ext, "opt") ? projectName + ".opt" : name);
        // A copy that fails leaves the name in the list; the build reports the missing file.
        if (auto bytes = plat::ReadFileBytes(templateFolder + "/" + name)) plat::WriteFileAtomic(to, *bytes);
        list.push_back(to);
    }
    return list;
}

bool WriteMotorProject(const MotorParams& p, WizardState& state) {
    bool assembler = state.language == 2;
    std::string header = state.projectFolder + (assembler ? "/Motor.inc" : "/Motor.h");
    std::string folder = FindMotorTemplateFolder(state.chipName, assembler);
    std::vector<std::string> list;
    // A chip without a template folder is no error; the project then gets the header alone.
    if (!folder.empty()) list = CopyMotorTemplateFiles(folder, state.projectFolder, state.projectName);
    list.push_back(header);
    // The list is stored before the header is written, so it already names the header if that
    // write fails and false is returned.
    if (state.description) SetText(state.description->fileList, MakeTextList(list));
    if (!plat::WriteFileAtomic(header, CrLf(MotorHeaderText(p, assembler)))) {
        WizardMessage("Error: Failed to create " + header);
        return false;
    }
    return true;
}

} // namespace startwiz
