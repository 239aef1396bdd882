/*
 * Prepares the runs of outside generator programs and reduces their outcome to small result codes.
 * ReadVoiceValue locates and decodes a chip's configuration file and passes its text to
 * VoiceValueOfText; the parameter functions compose the command texts. RunOutsideProgram runs the
 * program and, on the expected exit code, loads the source list file left in the project folder.
 * TmplpickResult and PinforgeResult then interpret the same OutsideResult, each with its own
 * meaning of 0 and 1.
 */
#include "startwiz/outside.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "startwiz/oem.h"
#include "startwiz/wizstrings.h"

namespace startwiz {

// Reads the third comma-separated field of the first line containing "voice" as hexadecimal:
// "voice,1,1F" loses two fields, leaving "1F", and gives 31. A missing section, line or comma
// gives 0, as does a field without hexadecimal digits.
int VoiceValueOfText(std::string_view text) {
    const std::vector<std::string_view> lines = chipcfg::ReadConfigLines(text);
    std::optional<chipcfg::SectionRange> body = chipcfg::FindSection(lines, "BODY");
    if (!body) return 0;
    // From the body on to the end of the file, as the voice line has always been looked for.
    for (size_t i = body->begin; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.find("voice") == std::string_view::npos) continue;
        for (int field = 0; field < 2; ++field) {
            size_t comma = line.find(',');
            if (comma == std::string_view::npos) return 0;
            line.remove_prefix(comma + 1);
        }
        // strtoul needs a terminated string, which a view into the larger text does not provide.
        std::string rest(line);
        return static_cast<int>(std::strtoul(rest.c_str(), nullptr, 16));
    }
    return 0;
}

// The folders of QXCFG are tried in order and the bundled chip folder last. The first file found
// decides: if it cannot be read or decoded the result is 0, and no further folder is tried.
int ReadVoiceValue(const std::string& chip) {
    std::string name = chip + "." + Oem().cfgSuffix;
    const char* list = std::getenv("QXCFG");
    std::vector<std::string> folders = plat::SplitPathList(list ? list : "");
    folders.push_back(plat::BundledChipDir());
    for (const std::string& dir : folders) {
        auto found = plat::FindNoCase(dir, name);
        if (!found) continue;
        auto bytes = plat::ReadFileBytes(*found);
        std::string plain;
        if (!bytes || chipdata::DecodeCfgBytes(*bytes, &plain) != chipdata::CFG_OK) return 0;
        return VoiceValueOfText(plain);
    }
    return 0;
}

// A result of -1 stands for a missing module as well as for a module without getport, but only the
// first case shows a message.
int GetIceConnectionKind() {
    plat::Module iceport;
    plat::LoadOptions own;
    own.ownDir = WizardToolFolder();
    if (!iceport.Load("iceport.dll", own)) {
        WizardMessage(WizardString(IDS_ICEPORT_MISSING));
        return -1;
    }
    auto getport = iceport.Symbol<int32_t (*)()>("getport");
    return getport ? getport() : -1;
}

// The paths are quoted so that blanks in them do not split an argument. Chip AB12, voice 3, folder
// /p, kind 1 and flag 0 give /CAB12=3 "/p" 1 0 "/p/srcFile.bin".
std::string TmplpickParameters(const std::string& chip, int voice, const std::string& folder, int iceKind,
                               int languageFlag, const std::string& sourceListFile) {
    return plat::StrPrintf("/C%s=%d \"%s\" %d %d \"%s\"", chip.c_str(), voice, folder.c_str(), iceKind,
                           languageFlag, sourceListFile.c_str());
}

std::string PinforgeParameters(const std::string& chip, const std::string& folder, const std::string& name,
                               const std::string& sourceListFile, const std::string& configFile) {
    return plat::StrPrintf(
        "-chip=%s -prjpath=\"%s\" -prjname=\"%s\" -srcfiles=\"%s\" -configfile=\"%s\" -DisClose -CloseAfterGen",
        chip.c_str(), folder.c_str(), name.c_str(), sourceListFile.c_str(), configFile.c_str());
}

std::string SourceListFileOf(const std::string& projectFolder) { return projectFolder + "/srcFile.bin"; }

OutsideResult RunOutsideProgram(const OutsideRun& run, int successCode) {
    OutsideResult r;
    if (run.program.empty()) return r;
    plat::RunOptions options;
    plat::PassCommandText(options.spawn, run.parameters);
    plat::RunResult ran = plat::Run(plat::CommandTextArgv(run.program, run.parameters), options);
    if (ran.outcome == plat::RunOutcome::FailedToStart) return r;
    r.started = true;
    r.exitCode = ran.exitCode;
    // From here on the result says the program started; sourceList stays unset on another exit
    // code, a missing list file or a failed read, and callers tell these cases apart by exitCode.
    if (r.exitCode != successCode || !plat::FileExists(run.sourceListFile)) return r;
    if (auto bytes = plat::ReadFileBytes(run.sourceListFile)) {
        // The list's own end may be missing from the file; the two zero bytes close it for readers.
        r.sourceList = std::move(*bytes);
        r.sourceList->append(2, '\0');
    }
    return r;
}

// A program that did not start and one that ended with 0 but left no list both give 2. Other exit
// codes pass through unchanged, so an exit code of 1 arrives in CStep6 as the request to go back.
int TmplpickResult(const OutsideResult& r) {
    if (!r.started) return 2;
    if (r.exitCode == 0) return r.sourceList ? 0 : 2;
    return r.exitCode;
}

int PinforgeResult(const OutsideResult& r) { return r.started && r.exitCode == 0 && r.sourceList ? 1 : 0; }

} // namespace startwiz
