// The builder of the suite's C compiler for the newer cores: compile each C source to assembly
// with options derived from the chip, assemble it with the compiler-dialect assembler, link;
// inline-assembly preprocessing and the automatic entry-function name through outside modules.
#include <cstring>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "builddriver/builder.h"
#include "builddriver/chipservices.h"
#include "builddriver/vendor.h"
#include "text/encodeconvert.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/userdir.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/fmcuinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

// Holds the outside modules together with the functions taken from them. The pointers stay null
// until LoadAsmblock finds each symbol, so they are tested before use. entryscan is kept here
// because m_pEntryScan comes from that module and needs it loaded.
struct CQGCCBuilder::Modules {
    plat::Module asmblock;
    int (*handleAsm)(const char*, const char*) = nullptr;
    void (*setIncludePath)(const char*) = nullptr;
    void (*setMcu)(const char*) = nullptr;
    void (*releaseHm)() = nullptr;
    plat::Module entryscan;
};

namespace {

// A switch for this builder, written among the project's compiler flags. UpdateAsmMarkerFlag
// removes it before the flags reach the compiler.
constexpr const char* kMarker = "@inlieasm@";

// Ignores case, so "MP1L" and "mp1l" find the same register. The result points into the chip's own
// list and is null when there is no such register.
const chipinfo::ChipRegister* FindRegister(const chipinfo::CChipInfo& chip, std::string_view name) {
    for (const auto& r : chip.m_listRegisters)
        if (plat::IEquals(r.name, name)) return &r;
    return nullptr;
}

// Continues behind the inserted text, so a replacement that contains the search text is not
// replaced again. The search text must not be empty.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// A failed load or lookup shows a message but leaves the builder usable: a project that names its
// entry function itself never needs the scanner, and EntryFunctionFor tests the pointer for the
// others.
CQGCCBuilder::CQGCCBuilder(BuildHost& host, project::CQXIdeProject* project, chipinfo::CChipInfo* chip)
    : CQBuilder(host, project, chip), modules_(std::make_unique<Modules>()) {
    plat::Module& m = modules_->entryscan;
    if (!m.Load("entryscan.dll")) {
        project::IdeMessageBox(plat::FormatMessageText("Unable to load '%1!s!'", {"entryscan.dll"}), 0x40);
        return;
    }
    auto get = m.Symbol<IEntryScan* (*)()>("GetIntelliSense");
    if (!get) {
        project::IdeMessageBox(plat::FormatMessageText("Unable to get function '%1!s!' from '%2!s!'!",
                                                       {"GetIntelliSense", "entryscan.dll"}),
                               0x40);
        return;
    }
    m_pEntryScan = get();
}

// The scanner object is only let go, not deleted here.
CQGCCBuilder::~CQGCCBuilder() { m_pEntryScan = nullptr; }

void CQGCCBuilder::UpdateAsmMarkerFlag() {
    m_strCompilerFlags = Project().m_CompilerFlagString;
    // Removing the marker shortens the string, so a changed length tells that it was present.
    size_t before = m_strCompilerFlags.size();
    ReplaceAll(m_strCompilerFlags, kMarker, "");
    m_bAsmMarker = m_strCompilerFlags.size() != before ? 1 : 0;
}

// Empty unless the host reports its own brand. Callers take an empty version as the sign to leave
// out the compiler banner.
std::string CQGCCBuilder::VersionText() {
    std::string version;
    if (Host().OwnBrand()) GetV3VendorItemVersion(Project().m_dwIDCompiler, &version);
    return version;
}

// The compiler flags and include arguments are set before the job is chosen, because single-file
// and project builds both read them. Single-file jobs return from the switch; the rest of the
// method is for whole projects.
int CQGCCBuilder::Build(BuildJob job, bool rebuildAll, const std::string& file) {
    m_commands.clear();
    m_downloadLines.clear();
    m_hMainWnd = Host().MainWindow();
    m_buildJob = job;
    if (!CheckProjectNames()) return 0;
    UpdateAsmMarkerFlag();
    BuildIncludeDirArgs(Project(), &m_strIncludeArgs);
    switch (job) {
    case BuildJob::kCompile: return CheckCommandName(file) ? CompileFile(file) : 0;
    case BuildJob::kAssemble: return CheckCommandName(file) ? AssembleFile(file) : 0;
    case BuildJob::kConstFile: return CheckCommandName(file) ? CompileConstFile(file) : 0;
    case BuildJob::kProject: break;
    default: return 0;
    }
    m_bHeaderChanged = 0;
    // Set before the commands are prepared, because AddImageCommands reads it to decide on the
    // second image.
    m_nEvConvert = ConvertEvOptions();
    if (!PrepareCommands()) {
        if (m_bAsmMarker) CleanupAsmWork();
        return 0;
    }
    // Checked only now because m_bHeaderChanged is set while the source commands are prepared. One
    // outdated header is enough to rebuild everything.
    if (m_bHeaderChanged || (!rebuildAll && Project().ExternalFilesChanged())) rebuildAll = true;
    int result = RunBuild(rebuildAll);
    Project().StatAllFiles();
    // The preprocessed sources are inputs of the queued compile commands, so they can be deleted
    // only after RunBuild.
    if (m_bAsmMarker) {
        CleanupAsmWork();
        if (modules_->releaseHm) modules_->releaseHm();
    }
    return result;
}

// Fills m_strEntryFunction, either from the project's setting or by scanning. A null file means
// all C sources, otherwise just the given one. Both callers stop the build when this returns
// false.
bool CQGCCBuilder::EntryFunctionFor(const std::string* file) {
    if (!Project().m_bParseEntryFun) {
        m_strEntryFunction = Project().m_strEntryFun;
        return true;
    }
    if (!m_pEntryScan) {
        Host().AppendOutputText(
            "warning:missing csense.dll,if project has an entry function,it could lead to a runtime error");
        return false;
    }
    // Results add up over several parsed files, so they are cleared once here and not per file.
    m_pEntryScan->ClearResults();
    int ok = file ? ParseEntryFunction(*file) : ParseAllEntryFunctions();
    return ok && TakeEntryFunction(&m_strEntryFunction);
}

// The order matters: the inline-assembly module must be ready before the sources are preprocessed,
// and the entry name must be known before GetChipCompilerOptions writes it into each compile
// command. Exceptions end here as an output line of at most 520 characters and a 0 result.
int CQGCCBuilder::PrepareCommands() {
    try {
        if (m_bAsmMarker) {
            LoadAsmblock();
            InitAsmblock();
        }
        if (!EntryFunctionFor(nullptr)) return 0;
        if (!AddGccSourceCommands() || !AddGccLinkCommand()) return 0;
        if (!AdjustChipFormat()) return 0;
        return AddImageAndDownloadSteps(false);
    } catch (const std::exception& e) {
        Host().AppendOutputText(std::string(e.what()).substr(0, 520));
        return 0;
    }
}

// Works like AddSourceCommands, but a C source takes two commands: one compiles it to an assembly
// file, the next assembles that into the object. The project order is kept, and the first failure
// returns 0.
int CQGCCBuilder::AddGccSourceCommands() {
    const project::CQXIdeProject& p = Project();
    const std::string version = VersionText();
    for (const auto& s : p.m_listOfSources) {
        if (s.Attribute == 1) continue;
        int kind = GetSourceFileType(s.path);
        // The range test relies on the order of the source kinds. It leaves the final else below
        // with assembly sources alone, so a kind added inside the range would be treated as
        // assembly.
        if (kind < kSrcAsm || kind > kSrcConst) {
            // Said as an error: the build stops here, and a build that made nothing must not count as a success.
            Host().AppendOutputText("Error: " + plat::FormatMessageText("%1!s!: Invalid file type!", {s.path}));
            return 0;
        }
        if (kind == kSrcObj) {
            m_objects.push_back(s.path);
        } else if (kind == kSrcHeader || kind == kSrcInclude) {
            if (Project().IsFileOutdated(s.path)) m_bHeaderChanged = 1;
        } else if (kind == kSrcConst) {
            if (Chip().m_nCdrom == 0) continue;
            std::string args;
            if (!FormatConstParserArgs(s.path, Nologo(), &args)) return 0;
            AddCommand(LocateConstParser(GetConstParserName()), "configscan.EXE " + args, s.path, m_strConstBlock);
        } else if (kind == kSrcC) {
            std::string obj = p.GetOutputPathFor("OBJ", s.path);
            m_objects.push_back(obj);
            std::string input = s.path;
            // Only -1 is a failure. When the module offers no handler the result is 0, input still
            // names the original source, and that is what gets compiled.
            if (m_bAsmMarker && PreprocessAsmBlocks(s.path, &input) == -1) return 0;
            std::string asmFile = p.GetOutputPathFor("ASM", s.path);
            std::string options;
            if (!GetChipCompilerOptions(&options)) return 0;
            std::string compiler = GetCompilerName();
            // Both forms take the same six arguments in the same order; build mode 1 leaves out -g
            // and -quiet.
            const char* form = p.m_nBuildMode == 1 ? "%s -Wno-main \"%s\" -o \"%s\" %s %s %s"
                                                   : "%s -Wno-main -g -quiet \"%s\" -o \"%s\" %s %s %s";
            std::string line = plat::StrPrintf(form, compiler.c_str(), input.c_str(), asmFile.c_str(),
                                               m_strCompilerFlags.c_str(),
                                               BuildDefineArgs(p.m_listOfSymDef, false).c_str(), options.c_str());
            std::string tool;
            size_t linear = m_strCompilerFlags.empty() ? std::string::npos : m_strCompilerFlags.find("-mlinear-ram", 1);
            if (linear != std::string::npos && compiler == "qgcc32_v3.70.exe") {
                // The command line was already built with the old name, so the located tool and
                // the text have to be changed together.
                tool = LocateCompiler("qgcc32_v3.71.exe");
                ReplaceAll(line, "qgcc32_v3.70.exe", "qgcc32_v3.71.exe");
            } else {
                tool = LocateCompiler(compiler);
            }
            // This command and the assembler command after it carry the same source and object,
            // although the compiler itself writes the assembly file. Both are thus tied to the
            // final object, not to the intermediate file.
            m_commands.push_back({tool, line, s.path, obj, {}});
            if (!version.empty())
                m_commands.back().message = plat::StrPrintf("Varnel (R) Cross C Compiler Version V%s\r\n Compiling %s ...",
                                                            version.c_str(), s.path.c_str());
            std::string args;
            // The input is compiler output, so the dialect argument is true here, while ordinary
            // assembly sources pass false.
            if (!PrepareAsmArgs(asmFile, true, Nologo(), true, &args)) return 0;
            std::string assembler = GetAssemblerName();
            m_commands.push_back({LocateAssembler(assembler), assembler + " " + args + "\n", s.path, obj, {}});
        } else {  // assembly
            std::string obj = p.GetOutputPathFor("OBJ", s.path);
            m_objects.push_back(obj);
            // A startup file is handled like compiler output, with the dialect set and the
            // assembler from GetAssemblerName. Other assembly sources go to mnemox.EXE.
            bool startup = IsStartupFile(s.path);
            std::string args;
            if (!PrepareAsmArgs(s.path, true, Nologo(), startup, &args)) return 0;
            std::string assembler = startup ? GetAssemblerName() : std::string("mnemox.EXE");
            m_commands.push_back({LocateAssembler(assembler), assembler + " " + args + "\n", s.path, obj, {}});
        }
    }
    return 1;
}

int CQGCCBuilder::AddGccLinkCommand() { return AddLinkCommand(); }

// Derives the switches from the chip's registers, banks and word width. The include arguments come
// first and the chip's own option string last. If the format data cannot be loaded, its message is
// printed and out is left unchanged.
int CQGCCBuilder::GetChipCompilerOptions(std::string* out) {
    const chipinfo::CChipInfo& chip = Chip();
    std::string o = m_strIncludeArgs;
    bool bigRom = false, severalRam = false, tabrdc = false;
    std::string message;
    if (!chipinfo::CFmtFile::Load(Project().m_sTargetChip, &bigRom, &severalRam, &tabrdc, &message)) {
        Host().AppendOutputText(message);
        return 0;
    }
    // The include arguments may lack a closing blank, and the next switch would otherwise be glued
    // to the last path.
    if (!o.empty() && o.back() != ' ') o += ' ';
    bool mp1 = FindRegister(chip, "MP1") || FindRegister(chip, "MP1L");
    const chipinfo::ChipRegister* tbhp = FindRegister(chip, "TBHP");
    // Address 9 needs no switch. TBHP at 9 adds nothing, TBHP at 31 adds "-mtbhp=31", and a chip
    // without the register gets "-mno-tbhp -mtbhp=31".
    int tbhpAddress = tbhp ? tbhp->address : 31;
    if (!chip.m_bLongInstr && !mp1) o += "-mno-mp1 ";
    if (!tbhp) o += "-mno-tbhp ";
    if (tbhpAddress != 9) o += plat::StrPrintf("-mtbhp=%d ", tbhpAddress);
    o += severalRam ? "-mmulti-ram-bank " : "-msingle-ram-bank ";
    o += bigRom ? "-mmulti-rom-bank " : "-msingle-rom-bank ";
    if (chip.m_wRomWidth != 16) o += plat::StrPrintf("-mbits-per-rom-unit=%d ", chip.m_wRomWidth);
    if (tabrdc) o += "-muse-tabrdc ";
    o += "-fno-builtin ";
    if (chip.m_bLongInstr) AddLongInstructionOptions(&o);
    if (Nologo()) o += "-mno-logo ";
    if (!m_strEntryFunction.empty()) o += "-mentry=" + m_strEntryFunction + " ";
    o += chip.m_sGccCompiler;
    *out = o;
    return 1;
}

// A switch that needs several registers is added only when the chip has all of them, so no address
// is read through a null pointer. With mp1h at 4 and mp1l at 3 the first one reads
// "-mlimp1=0x4,0x3,0x2".
void CQGCCBuilder::AddLongInstructionOptions(std::string* o) {
    const chipinfo::CChipInfo& chip = Chip();
    auto at = [&](const char* n) { return FindRegister(chip, n); };
    *o += "-mlong-instruction ";
    if (at("mp1h") && at("mp1l")) *o += plat::StrPrintf("-mlimp1=0x%x,0x%x,0x%x ", at("mp1h")->address, at("mp1l")->address, 2);
    if (at("mp2h") && at("mp2l")) *o += plat::StrPrintf("-mlimp2=0x%x,0x%x,0x%x ", at("mp2h")->address, at("mp2l")->address, 12);
    if (at("tbhp") && at("tblp") && at("tblh"))
        *o += plat::StrPrintf("-mlitbp=0x%x,0x%x,0x%x ", at("tbhp")->address, at("tblp")->address, at("tblh")->address);
    if (at("acc")) *o += plat::StrPrintf("-mliacc=%d ", at("acc")->address);
    if (at("pcl")) *o += plat::StrPrintf("-mlipcl=%d ", at("pcl")->address);
    // Prefers "intc" and tries "intc0" only when the first is absent; with neither, the switch is
    // left out.
    if (const auto* intc = at("intc") ? at("intc") : at("intc0")) *o += plat::StrPrintf("-mliintc=%d ", intc->address);
}

// The compiler builder's own form of the linker arguments. It adds the version, table-read, EEPROM
// and TBHP switches to the common ones. The text is built in a local string and handed over at the
// end.
void CQGCCBuilder::GetLinkerArgs(const std::string& responseFile, std::string* args, bool hide, bool nologo) {
    const project::CQXIdeProject& p = Project();
    const chipinfo::CChipInfo& chip = Chip();
    std::string a;
    if (hide) a += plat::StrPrintf("/HIDE=%08x ", m_hMainWnd);
    a += "/MCU=" + p.m_sTargetChip + " ";
    if (nologo) a += "/NOLOGO ";
    if (Host().OwnBrand()) a += "/CVER=V" + VersionText() + " ";
    a += LinkFlagsWithStack() + " ";
    if (p.m_CompilerFlagString.find("-mtabrd-const") != std::string::npos) a += "/tabrd ";
    // m_nEepromWord2 takes precedence over the emulated size, and the switch is omitted when both
    // are 0. The value is written in hexadecimal: 128 gives "/EEPROM=80".
    uint32_t eeprom = chip.m_nEepromWord2 != 0 ? chip.m_nEepromWord2 : chip.m_nEmulatedEeprom;
    if (eeprom) a += plat::StrPrintf("/EEPROM=%x ", eeprom);
    if (const auto* tbhp = FindRegister(chip, "tbhp")) a += plat::StrPrintf("/TBHP=%x ", tbhp->address);
    a += SectionAddressArg();
    a += "@\"" + responseFile + "\"";
    *args = a;
}

// Compiles one source to assembly and stops there; no assembler command is queued. It depends on
// Build having cleared the command list and set the flags and include arguments. The entry
// function is searched for in this file alone.
int CQGCCBuilder::CompileFile(const std::string& file) {
    std::string name;
    if (!LocateTool(BuildJob::kCompile, &name)) {
        Host().AppendOutputText(plat::FormatMessageText("Cannot find '%1!s!'", {plat::HostFileName(GetCompilerName())}));
        return 0;
    }
    if (!EntryFunctionFor(&file)) return 0;
    std::string input = file;
    if (m_bAsmMarker) {
        LoadAsmblock();
        InitAsmblock();
        if (PreprocessAsmBlocks(file, &input) == -1) {
            SendBuildOutputLine(Host(), "Error:Failed to parse inline assembly.");
            return 0;
        }
    }
    const project::CQXIdeProject& p = Project();
    std::string obj = p.GetOutputPathFor("OBJ", file);
    m_objects.push_back(obj);
    std::string asmFile = p.GetOutputPathFor("ASM", file);
    std::string options;
    if (!GetChipCompilerOptions(&options)) return 0;
    std::string compiler = GetCompilerName();
    std::string line = plat::StrPrintf("%s -Wno-main -g \"%s\" -o \"%s\" %s %s %s", compiler.c_str(), input.c_str(),
                                       asmFile.c_str(), m_strCompilerFlags.c_str(),
                                       BuildDefineArgs(p.m_listOfSymDef, false).c_str(), options.c_str());
    m_commands.push_back({LocateCompiler(compiler), line, file, obj, {}});
    std::string version = VersionText();
    if (!version.empty()) m_commands.back().message = "Varnel (R) Cross C Compiler Version V" + version;
    int result = RunCommands(true);
    // The compiler reads its input from the asm work folder, so cleaning up has to wait until the
    // commands have run.
    if (m_bAsmMarker) {
        CleanupAsmWork();
        if (modules_->releaseHm) modules_->releaseHm();
    }
    return result;
}

// Loads the module once and keeps it for later builds. A symbol that is missing stays null and
// does not make this return 0. The callers go on after a failure, and the sources are then
// compiled without preprocessing.
int CQGCCBuilder::LoadAsmblock() {
    Modules& m = *modules_;
    if (!m.asmblock.loaded()) {
        if (!m.asmblock.Load("asmblock.dll")) return 0;
        m.handleAsm = m.asmblock.Symbol<int (*)(const char*, const char*)>("Handle_ASM");
        m.setIncludePath = m.asmblock.Symbol<void (*)(const char*)>("SetIncludePath");
        m.setMcu = m.asmblock.Symbol<void (*)(const char*)>("SetMCU");
        m.releaseHm = m.asmblock.Symbol<void (*)()>("ReleaseHM");
    }
    return 1;
}

int CQGCCBuilder::InitAsmblock() {
    Modules& m = *modules_;
    if (!m.setMcu || !m.setIncludePath) return 0;
    m.setMcu(Project().m_sTargetChip.c_str());
    m.setIncludePath(m_strIncludeArgs.c_str());
    // The folder has a fixed name and is reused, so the counter can start again at 0 for each
    // build.
    m_strAsmWorkFolder = plat::AppDataDir() + "/@TMPForasmblock@";
    CreateDirectoryPath(m_strAsmWorkFolder);
    m_nAsmWorkFile = 0;
    return 1;
}

// Numbers the results C0.c, C1.c and so on, so two sources with the same name in different folders
// do not overwrite each other. output names the new file even when the handler returns -1; callers
// stop in that case.
int CQGCCBuilder::PreprocessAsmBlocks(const std::string& source, std::string* output) {
    if (!modules_->handleAsm) return 0;
    std::string out = plat::StrPrintf("%s/C%d.c", m_strAsmWorkFolder.c_str(), m_nAsmWorkFile++);
    int r = modules_->handleAsm(source.c_str(), out.c_str());
    *output = out;
    return r;
}

void CQGCCBuilder::CleanupAsmWork() {
    if (!m_strAsmWorkFolder.empty()) DeleteFolderFiles(m_strAsmWorkFolder);
}

int CQGCCBuilder::ParseAllEntryFunctions() {
    // The host must reset its own source analysis before the scan starts; if it cannot, the scan
    // is refused with a message.
    if (!Host().ResetSourceIntelligence()) {
        Host().AppendOutputText(kIntelliSenseNotStopped);
        return 0;
    }
    for (const auto& s : Project().m_listOfSources)
        if (s.Attribute != 1 && GetSourceFileType(s.path) == kSrcC && !ParseEntryFunction(s.path)) return 0;
    return 1;
}

// Runs the scanner in two steps, PrepareSource into a temporary work file and then ParseWorkFile
// on it. The names stay inside the scanner until TakeEntryFunction fetches them. The caller must
// have checked m_pEntryScan.
int CQGCCBuilder::ParseEntryFunction(const std::string& source) {
    std::string work;
    if (!MakeGuidTempPath(&work, "tmp")) return 0;
    std::string options = "-I \"" + Project().m_sProjectDirectory + "\" " + m_strIncludeArgs +
                          BuildDefineArgs(Project().m_listOfSymDef, false);
    // A source open in the editor in another encoding than ANSI or UTF-8 is parsed from an ANSI copy.
    std::string parsed = source, copy;
    int kind = Host().OpenDocumentEncoding(source);
    // A negative kind counts as nothing to convert, so the file is parsed directly from its own
    // path.
    if (kind >= 0 && kind != text::kEncAnsi && kind != text::kEncUtf8) {
        if (!text::CodecAnsiCopy(source, &copy)) {
            DeleteFileForce(work);
            Host().AppendOutputText("Internal error:can not translate file to unicode when parse entry function");
            return 0;
        }
        parsed = copy;
    }
    int r = m_pEntryScan->PrepareSource(parsed.c_str(), work.c_str(), options.c_str());
    // The work file is parsed only when the first step did not fail; -1 from either step ends in
    // the same error message.
    if (r != -1) r = m_pEntryScan->ParseWorkFile(work.c_str());
    if (!copy.empty()) DeleteFileForce(copy);
    DeleteFileForce(work);
    if (r == -1) {
        const char* why = m_pEntryScan->LastError();
        // A null reason is replaced by an empty text, because appending a null pointer to a string
        // is undefined.
        Host().AppendOutputText(std::string("Error:") + (why ? why : ""));
        return 0;
    }
    return 1;
}

// Zero entry functions is a valid result: the name becomes empty and no -mentry switch is written.
// More than one is an error that lists the names found.
int CQGCCBuilder::TakeEntryFunction(std::string* name) {
    char buffer[1024] = {};
    int count = m_pEntryScan->GetEntryFunctions(sizeof buffer, buffer);
    std::vector<std::string> names;
    // The buffer holds names that each end in a zero byte. For "main" and "isr" the positions are
    // 0, 5 and 9. The loop ends at an empty name, at the reported count or at the end of the
    // buffer, whichever comes first.
    for (size_t at = 0; at < sizeof buffer && buffer[at] && static_cast<int>(names.size()) < count;) {
        // Bounded by the rest of the buffer, so a last name that was cut off without its zero byte
        // is not read past the end.
        size_t len = strnlen(buffer + at, sizeof buffer - at);
        names.emplace_back(buffer + at, len);
        at += len + 1;
    }
    if (count > 1) {
        std::string joined;
        for (size_t i = 0; i < names.size(); ++i) joined += (i ? "," : "") + names[i];
        Host().AppendOutputText(plat::FormatMessageText(
            "Error:Detected project has %1!d! entry functions(%2!s!),project can only define an entry function",
            {count, joined}));
        return 0;
    }
    *name = names.empty() ? std::string() : names.front();
    return 1;
}

} // namespace build
