// The command list and the download list of the assembler and linker builder, and the exact
// arguments of every tool.
#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "builddriver/chipservices.h"
#include "builddriver/vendor.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string CannotCreate(const std::string& file) {
    return "Error:" + plat::FormatMessageText("Unable to create '%1!s!'", {file});
}

} // namespace

// Walks the sources in project order, rebuilding m_objects and queuing one command per file that
// needs a tool. It stops with 0 at the first failure, and commands queued before that stay in the
// list. Sources with Attribute 1 are left out.
int CQBuilder::AddSourceCommands() {
    m_objects.clear();
    for (const auto& s : Project().m_listOfSources) {
        if (s.Attribute == 1) continue;
        int kind = GetSourceFileType(s.path);
        switch (kind) {
        case kSrcObj:
            m_objects.push_back(s.path);
            break;
        case kSrcHeader:
        case kSrcInclude:
            // A header yields no command of its own. An outdated one only sets the flag, since the
            // sources that include it are not tracked here.
            if (Project().IsFileOutdated(s.path)) m_bHeaderChanged = 1;
            break;
        case kSrcConst: {
            // A chip without this memory skips the constant file silently; it is not an error.
            if (Chip().m_nCdrom == 0) break;
            std::string args;
            // This call also sets m_strConstBlock, which AddCommand below uses as the output file,
            // so it has to come first.
            if (!FormatConstParserArgs(s.path, Nologo(), &args)) return 0;
            std::string name = GetConstParserName();
            AddCommand(LocateConstParser(name), name + " " + args, s.path, m_strConstBlock);
            break;
        }
        case kSrcAsm:
        case kSrcC: {
            std::string object = Project().GetOutputPathFor("OBJ", s.path);
            // The object is listed whether or not its command will need to run, because the list
            // follows the project's sources and not the work done.
            m_objects.push_back(object);
            std::string args, name;
            if (kind == kSrcC) {
                name = GetCompilerName();
                if (!PrepareCompilerArgs(s.path, true, &args)) return 0;
            } else {
                name = GetAssemblerName();
                if (!PrepareAsmArgs(s.path, true, Nologo(), false, &args)) return 0;
            }
            AddCommand(LocateCompiler(name), name + " " + args, s.path, object);
            break;
        }
        default:
            // Said as an error: the build stops here, and a build that made nothing must not count as a success.
            Host().AppendOutputText("Error: " + plat::FormatMessageText("%1!s!: Invalid file type!", {s.path}));
            return 0;
        }
    }
    return 1;
}

// The command line carries only switches and the name of a response file; the source is passed to
// WriteAsmResponse. The response file is recorded before it is written, so a failed write still
// leaves it listed for Clean.
int CQBuilder::PrepareAsmArgs(const std::string& source, bool hide, bool nologo, bool dialect, std::string* args) {
    std::string response;
    MakeTempFileName(&response, "~ASM");
    if (response.empty()) return 0;
    m_tempFiles.push_back(response);
    args->clear();
    if (hide) *args += plat::StrPrintf(" /HIDE=%08x ", m_hMainWnd);
    if (nologo) *args += "/NOLOGO ";
    *args += "@" + Quoted(response);
    return WriteAsmResponse(response, source, dialect);
}

// Needs two temporary files, the response file and the error log, and returns 0 if either cannot
// be created. Only the log failure prints a message here.
int CQBuilder::PrepareCompilerArgs(const std::string& source, bool hide, std::string* args) {
    std::string response;
    MakeTempFileName(&response, "~C");
    if (response.empty()) return 0;
    m_tempFiles.push_back(response);
    // The compiler's error log is the build's own file, never one beside the source.
    const std::string name = plat::FileNameOf(Project().GetOutputPathFor("LOG", source));
    // Cuts the extension so that the unique part can go before it: "main.LOG" gives the stem
    // "main", and the log name is then built from "main-" and ".LOG".
    const std::string stem = name.substr(0, name.rfind('.'));
    std::string log = WorkFolder().empty() ? std::string() : plat::CreateTempFile(stem + "-", ".LOG", WorkFolder());
    if (log.empty()) {
        // Names the full path when the work folder exists, and the bare file name when the folder
        // itself could not be made.
        Host().AppendOutputText(CannotCreate(WorkFolder().empty() ? name : WorkFilePath(name)));
        return 0;
    }
    m_tempFiles.push_back(log);
    args->clear();
    if (hide) *args += plat::StrPrintf("/HIDE=%08x", m_hMainWnd);
    // For vendor value 2 the project's compiler flags go on the command line, ahead of the
    // response file. The other branch leaves them out of the arguments.
    if (Project().m_nCrossToolVendor == 2)
        *args += plat::StrPrintf(" /errlog=\"%s\" %s @\"%s\"", log.c_str(), Project().m_CompilerFlagString.c_str(),
                                 response.c_str());
    else
        *args += plat::StrPrintf(" /errlog=\"%s\" @\"%s\"", log.c_str(), response.c_str());
    return WriteCompilerResponse(response, source);
}

// Besides the arguments, this sets m_strConstBlock to the output path. Callers read it right
// afterwards, and the next constant file overwrites it. The ROM size is passed in hexadecimal.
int CQBuilder::FormatConstParserArgs(const std::string& source, bool nologo, std::string* args) {
    m_strConstBlock = Project().GetOutputPathFor("CDB", source);
    *args = plat::StrPrintf("-mcu=\"%s\" -hide=%08x -RomSize=%x -in=\"%s\" -out=\"%s\" ",
                            Project().m_sTargetChip.c_str(), m_hMainWnd, Chip().m_nCdrom, source.c_str(),
                            m_strConstBlock.c_str());
    if (nologo) *args += "-NOLOGO ";
    return 1;
}

int CQBuilder::PrepareLinkerArgs(bool hide, std::string* args) {
    std::string response;
    if (!MakeBuilderTempFile("BAT", &response, this, "~LNK")) return 0;
    // MakeBuilderTempFile recorded the name without ".BAT", so the file that is really written has
    // to be added here.
    m_tempFiles.push_back(response);
    GetLinkerArgs(response, args, hide, true);
    return WriteLinkerResponse(response);
}

// The link command is queued without a source and an output file, unlike the compile commands. The
// objects must be collected first, since the response file is written during this call and not
// when the linker runs.
int CQBuilder::AddLinkCommand() {
    std::string args;
    if (!PrepareLinkerArgs(true, &args)) return 0;
    std::string name = GetLinkerName();
    AddCommand(LocateCompiler(name), name + " " + args);
    return 1;
}

// Starts from an empty string and adds each switch with a trailing blank, so optional parts can be
// absent without joining their neighbours. The response file comes last.
void CQBuilder::GetLinkerArgs(const std::string& responseFile, std::string* args, bool hide, bool nologo) {
    const project::CQXIdeProject& p = Project();
    args->clear();
    if (hide) *args += plat::StrPrintf("/HIDE=%08x ", m_hMainWnd);
    *args += plat::StrPrintf("/MCU=%s ", p.m_sTargetChip.c_str());
    if (nologo) *args += "/NOLOGO ";
    if (p.m_nCrossToolVendor == 2 && !p.m_CompilerFlagString.empty()) *args += "/OptimizeParam=2 ";
    *args += LinkFlagsWithStack() + " ";
    *args += SectionAddressArg();
    *args += "@" + Quoted(responseFile);
}

// Gives every "/Stack" in the project's flags the chip's depth: with a depth of 8, "/Stack /X"
// becomes "/Stack=8 /X". The search resumes behind the inserted text; resuming at the same place
// would find the new "/Stack" again and never end.
std::string CQBuilder::LinkFlagsWithStack() const {
    std::string flags = Project().m_LinkFlagString;
    std::string stack = plat::StrPrintf("/Stack=%d", Chip().m_wStackDepth);
    for (size_t at = flags.find("/Stack"); at != std::string::npos; at = flags.find("/Stack", at + stack.size()))
        flags.replace(at, 6, stack);
    return flags;
}

// Joins the entries with commas, so "a" and "b" give "/ADDR:a,b " with a closing blank. An empty
// list gives no switch at all.
std::string CQBuilder::SectionAddressArg() const {
    const project::CQXIdeProject& p = Project();
    if (p.m_listOfSecAddr.empty()) return {};
    std::string arg = "/ADDR:";
    for (size_t i = 0; i < p.m_listOfSecAddr.size(); ++i) arg += (i ? "," : "") + p.m_listOfSecAddr[i];
    return arg + " ";
}

// Old images are deleted before the decision whether to make new ones, so a project that no longer
// asks for an image does not keep a stale one. A download-only request returns earlier, because it
// needs the existing files.
int CQBuilder::AddImageCommands() {
    BuildHost& host = Host();
    project::CQXIdeProject& p = Project();
    if (m_request.asked.DownloadOnly()) return 1;
    for (const char* ext : {"COD", "OTP", "MTP"}) DeleteFileForce(p.GetOutputFilePath(ext));
    // The COD image alone is a reason to run only in emulation mode; m_bOtpFile equal to 1 is
    // enough in either mode.
    if (!(p.m_bOtpFile == 1 || (p.m_bCodFile && host.EmulationMode()))) return 1;
    std::string arg, paramFile;
    if (!PrepareImageParams(&arg, &paramFile)) {
        host.AppendOutputText(CannotCreate(paramFile));
        host.DebugOutput("PrepareCodgen failed");
        return 0;
    }
    std::string imagegen = LocateCompiler("imagegen.EXE");
    AddCommand(imagegen, plat::StrPrintf("%s /HIDE=%08X %s", "imagegen.EXE", m_hMainWnd, arg.c_str()));
    // The conversion queues a second image for the first target chip. taskstamp.exe, which gets
    // the task file and m_strTargetTsk, has to come before the second imagegen.EXE run.
    if (m_nEvConvert == 1) {
        std::string targetArg;
        if (!PrepareTargetImageParams(&targetArg)) return 0;
        // front() is valid here because PrepareTargetImageParams has already returned 0 for an
        // empty target list.
        std::vector<std::string> targets = host.TargetChips();
        AddCommand(LocateCompiler("taskstamp.exe"),
                   plat::StrPrintf("%s \"%s\" \"%s\" \"%s\"", "taskstamp.exe", targets.front().c_str(),
                                   p.GetOutputFilePath("TSK").c_str(), m_strTargetTsk.c_str()));
        AddCommand(imagegen, plat::StrPrintf("%s /HIDE=%08X %s", "imagegen.EXE", m_hMainWnd, targetArg.c_str()));
    }
    return 1;
}

int CQBuilder::PrepareImageParams(std::string* args, std::string* paramFile) {
    const project::CQXIdeProject& p = Project();
    // The build's own file: a user's "<project>.CGN" beside the outputs stays as it is.
    const std::string name = plat::FileNameOf(p.GetOutputFilePath("CGN"));
    std::string file = WorkFilePath(name);
    // Set before the first failure return, so that the caller can name the file in its message.
    if (paramFile) *paramFile = file.empty() ? name : file;
    if (file.empty()) return 0;
    m_tempFiles.push_back(file);
    *args = "@" + Quoted(file);
    return WriteToolParamFile(file, Chip(), p.m_bCodFile != 0, p.m_bOtpFile != 0, Chip().m_bHasVoice != 0, true,
                              Chip().m_bHasRemote != 0, p.m_dwOID, false);
}

// The counterpart of PrepareImageParams for the target chip: it describes a chip loaded from the
// target's own configuration, not the one returned by Chip().
int CQBuilder::PrepareTargetImageParams(std::string* args) {
    const project::CQXIdeProject& p = Project();
    std::string file = WorkFilePath(plat::FileNameOf(project::JoinProjectPath(p.m_sOutputDir, p.m_sProjectName + "_OTP", "CGN")));
    if (file.empty()) {
        Host().AppendOutputText(CannotCreate(p.m_sProjectName + "_OTP.CGN"));
        return 0;
    }
    DeleteFileForce(file);
    m_tempFiles.push_back(file);
    std::vector<std::string> targets = Host().TargetChips();
    if (targets.empty()) return 0;
    const std::string& target = targets.front();
    std::string cfgName = target + GetCfgSuffix();
    // The name is checked first, so a target that is no plain chip name is not used in a file
    // search.
    if (!chipinfo::IsPlainChipName(target) || !chipinfo::FindChipFile(cfgName)) {
        project::IdeMessageBox(plat::FormatMessageText("Cannot find '%1!s!'", {cfgName}), 0);
        return 0;
    }
    chipinfo::CChipInfo chip;
    if (chip.LoadCfg(target) != 0) return 0;
    uint32_t value = chip.m_bOtpOnly ? ForEachBodyOid(target) : 0;
    *args = "@" + Quoted(file);
    return WriteToolParamFile(file, chip, false, true, chip.m_bHasVoice != 0, false, chip.m_bHasRemote != 0, value,
                              true);
}

// Queues one line for the task file, preceded in emulation mode by one for the option file.
// Emulation with connection kind 3 gets no lines. The OID and the DLL check stay 0 unless the chip
// is OTP-only.
void CQBuilder::AddDownloadLines() {
    BuildHost& host = Host();
    const project::CQXIdeProject& p = Project();
    const chipinfo::CChipInfo& chip = Chip();
    if (host.EmulationMode() && host.IceConnectionKind() == 3) return;
    uint32_t oid = 0;
    int check = 0;
    if (chip.m_bOtpOnly) {
        oid = ForEachBodyOid(p.m_sTargetChip);
        check = chip.m_bOtpNoDll == 0 ? 1 : 0;
    }
    const char* name = p.m_sTargetChip.c_str();
    if (host.EmulationMode()) {
        std::string option = ExistingCase(p.GetProjectFilePath("OPT"));
        // With port kind 4, a chip that is not OTP-only and whose configuration name contains "/"
        // uses the option file with "_OTP" after the project name.
        if (host.TargetPortKind() == 4 && !chip.m_bOtpOnly &&
            host.FindMcuCfgByName(p.m_sTargetChip).find('/') != std::string::npos)
            option = project::JoinProjectPath(p.m_sProjectDirectory, p.m_sProjectName + "_OTP", "OPT");
        m_downloadLines.push_back(plat::StrPrintf("/HIDE=%08X /OID=%08x /CHKDLL=%d /MCU=%s /TracewellMASKMCU=%d \"%s\"",
                                                  m_hMainWnd, oid, check, name, IsIceMaskMcu(Host(), chip) ? 1 : 0,
                                                  option.c_str()));
    }
    m_downloadLines.push_back(plat::StrPrintf("/HIDE=%08X /OID=%08x /CHKDLL=%d /MCU=%s \"%s\"", m_hMainWnd, oid, check,
                                              name, p.GetOutputFilePath("TSK").c_str()));
}

int CQBuilder::AddBotCommands() {
    const project::CQXIdeProject& p = Project();
    const chipinfo::CChipInfo& chip = Chip();
    std::string option = ExistingCase(p.GetProjectFilePath("OPT"));
    std::string startup = SearchAlongQxbin("STARTUP.BIN");
    std::string bot = p.GetOutputFilePath("BOT");
    std::string arg;
    if (!PrepareBotArgs(option, startup, bot, &arg)) return 0;
    AddCommand(LocateCompiler("blockfile.EXE"), "blockfile.EXE " + arg);
    uint32_t oid = chip.m_bOtpOnly ? ForEachBodyOid(p.m_sTargetChip) : 0;
    // Differs from AddDownloadLines: a chip that is not OTP-only gets 1 here and 0 there. For
    // OTP-only chips both depend on m_bOtpNoDll.
    int check = !chip.m_bOtpOnly ? 1 : chip.m_bOtpNoDll == 0 ? 1 : 0;
    m_downloadLines.push_back(
        plat::StrPrintf("/OID=%08x /CHKDLL=%d /MCU=%s \"%s\"", oid, check, p.m_sTargetChip.c_str(), bot.c_str()));
    return 1;
}

// The paths go into an argument file, and the command line only refers to it. On failure args is
// left untouched.
int CQBuilder::PrepareBotArgs(const std::string& optionFile, const std::string& startup, const std::string& bot,
                              std::string* args) {
    std::string file;
    if (!MakeBuilderTempFile("ARG", &file, this, "BOT")) return 0;
    if (!WriteBotArgs(file, optionFile, startup, bot)) return 0;
    *args = "@" + Quoted(file);
    return 1;
}

// Runs the stamper twice, from the task file to a copy and from the copy back, so the result ends
// up under the original name. The second command reads what the first one wrote, so their order is
// fixed.
void CQBuilder::AddBootTaskStamp() {
    std::string task = Project().GetOutputFilePath("TSK");
    // Puts "_BL" before a four-character extension: "out.TSK" becomes "out_BL.TSK". A path shorter
    // than four characters gets it at the end.
    std::string copy = task.size() >= 4 ? task.substr(0, task.size() - 4) + "_BL" + task.substr(task.size() - 4)
                                        : task + "_BL";
    std::string stamper = LocateCompiler("taskstamp.exe");
    const char* chip = Project().m_sTargetChip.c_str();
    AddCommand(stamper, plat::StrPrintf("%s \"%s\" \"%s\" \"%s\"", "taskstamp.exe", chip, task.c_str(), copy.c_str()));
    AddCommand(stamper, plat::StrPrintf("%s \"%s\" \"%s\" \"%s\"", "taskstamp.exe", chip, copy.c_str(), task.c_str()));
}

} // namespace build
