// The tool parameter file of the program-file generator (section "QCodGen") and the default
// constant-data block.
#include <filesystem>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "builddriver/chipservices.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"

namespace build {

namespace {

// Writes the parameter file that tells the program-file generator what to read and which images to
// make, and a zero-filled constant block for projects that bring none. WriteToolParamFile gathers
// its Name=value lines in memory and writes them once at the end. On the way it also deletes old
// outputs and may create a memory file, copy a voice file or write the default block, so a call
// changes files on disk even if the last write fails.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
// A value whose quotes must reach the generator. Its reader takes values as they stand (it strips
// no enclosing pair), so one pair is written: the generator reads what a reader that strips one
// pair would read from a doubly quoted value.
std::string Wrapped(const std::string& s) { return Quoted(s); }

bool ChipHasEeprom(const chipinfo::CChipInfo& chip) { return chip.m_nEepromWord2 != 0 || chip.m_nEmulatedEeprom != 0; }

} // namespace

// Makes a 32-byte header followed by zeros, two bytes for each unit of m_nCdrom: 0x100 units give
// 512 data bytes and a file of 544. The path is kept in m_strConstBlock for the CDBFile line.
int CQBuilder::WriteDefaultConstBlock() {
    const chipinfo::CChipInfo& chip = Chip();
    std::string path;
    if (!MakeGuidTempPath(&path, "cdb")) return 0;
    m_tempFiles.push_back(path);
    uint32_t dataLength = 2 * chip.m_nCdrom;
    std::string b(16, '\0');
    // The name is cut to 16 bytes or padded with zeros, so the fields after it keep their offsets.
    b.replace(0, std::min<size_t>(16, chip.m_sMcuName.size()), chip.m_sMcuName.substr(0, 16));
    plat::AppendU16LE(b, 0);
    plat::AppendU8(b, 0xFF);
    plat::AppendU16LE(b, 32);
    plat::AppendU32LE(b, dataLength);
    plat::AppendU32LE(b, 0);
    b.append(3, '\0');
    b.append(dataLength, '\0');
    uint16_t sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (i != 16 && i != 17) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(b[i]));
    plat::PutU16LE(reinterpret_cast<unsigned char*>(b.data() + 16), sum);
    if (!plat::WriteFileAtomic(path, b)) return 0;
    m_strConstBlock = path;
    return 1;
}

int CQBuilder::WriteToolParamFile(const std::string& file, const chipinfo::CChipInfo& chip, bool cod, bool program,
                                  bool voice, bool cv, bool rem, uint32_t value, bool target) {
    BuildHost& host = Host();
    const project::CQXIdeProject& p = Project();
    auto out = [&](std::string_view ext) { return p.GetOutputFilePath(ext); };
    auto in = [&](std::string_view ext) { return ExistingCase(p.GetOutputFilePath(ext)); };
    bool pnd = chip.m_nFlashValue2 != 0;
    std::string text = "[QCodGen]\n";
    auto key = [&](const char* name, const std::string& v) { text += std::string(name) + "=" + v + "\n"; };

    key("ToolName", kAppTitle);
    std::string version = host.OwnBrand() ? kIdeVersion : host.BrandVersionText();
    key("ToolVer", version.empty() ? kIdeVersion : version);

    // InputFile
    std::string input;
    if (target) {
        input += Quoted(m_strTargetTsk) + " " + Quoted(m_strTargetOpt);
    } else {
        // The task file is deleted and still named as input, so the link has to make it again
        // before the generator runs.
        DeleteFileForce(out("TSK"));
        input += Quoted(out("TSK")) + " " + Quoted(ExistingCase(p.GetProjectFilePath("OPT")));
    }
    m_bVoiceCopied = 0;
    if (voice && (pnd || chip.m_nEepromKind != 0)) {
        std::string voc = in("VOC");
        if (!plat::FileExists(voc)) {
            std::error_code ec;
            std::string dat = in("DAT");
            if (!plat::FileExists(dat))
                host.AppendOutputText("Warning: Voice file is not found!");
            else
                std::filesystem::copy_file(dat, voc, std::filesystem::copy_options::overwrite_existing, ec);
            m_bVoiceCopied = 1;
        }
        input += " " + Quoted(voc);
    } else if (rem) {
        input += " " + Quoted(in("REM"));
    }
    std::string mem = in("MEM");
    // Evaluated only when called, because it can create a blank memory file. Chips without EEPROM
    // get none, and an existing file is kept.
    auto haveMem = [&] { return ChipHasEeprom(chip) && (plat::FileExists(mem) || CreateBlankMemoryFile(chip, mem)); };
    if (pnd) {
        if (!(voice && rem)) input += "\"\"";
        std::string data = haveMem() ? mem : std::string();
        std::string dat = in("DAT");
        // Memory and data file share one quoted item with a slash between them; when one is
        // missing the other stands alone.
        if (plat::FileExists(dat)) data += (data.empty() ? "" : "/") + dat;
        if (!data.empty()) input += " " + Quoted(data);
    } else if (chip.m_nEepromKind == 0 && haveMem()) {
        input += " " + Quoted(mem);
    }
    key("InputFile", input);

    std::array<uint8_t, 8> id{};
    if (host.EmulatorConnected() && host.EmulationMode() && host.ReadIdVer(&id))
        key("ToolInfo", plat::StrPrintf("4 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X", id[0], id[1], id[2],
                                        id[3], id[4], id[5], id[6], id[7]));
    else
        key("ToolInfo", "");

    auto output = [&](const char* name, bool wanted, const std::string& path, bool withValue) {
        // Runs for unwanted outputs too, so an image of another kind from an earlier build does
        // not stay beside the new one. An unwanted output still gets its key, with an empty value.
        DeleteFileForce(path);
        if (!wanted)
            key(name, "");
        else if (withValue)
            key(name, plat::StrPrintf("0x%08X ", value) + Quoted(path));
        else
            key(name, Wrapped(path));
    };
    output("OutputCOD", cod, out("COD"), false);
    output("OutputCV", cv, out("CV"), false);
    // At most one of the three program images is wanted: PND when m_nFlashValue2 is set, otherwise
    // OTP for kinds -1 and 1 or MTP for kind 0. Any other kind gives none.
    bool otp = program && !pnd && (chip.m_nEepromKind == -1 || chip.m_nEepromKind == 1);
    bool mtp = program && !pnd && chip.m_nEepromKind == 0;
    output("OutputOTP", otp, out("OTP"), true);
    output("OutputMTP", mtp, out("MTP"), true);
    std::string pndFile = target ? project::JoinProjectPath(p.m_sOutputDir, p.m_sProjectName + "_OTP", "PND") : out("PND");
    output("OutputPND", program && pnd, pndFile, true);

    if (program) {
        std::string name = plat::ToUpperAscii(p.m_sProjectName);
        // A count of 12 is followed by exactly 12 bytes: the name AB gives 0x41 0x42 and ten times
        // 0x00, and a longer name is cut.
        std::string user = "12";
        for (size_t i = 0; i < 12; ++i)
            user += plat::StrPrintf(" 0x%02X", i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
        key("UserData", user);
    } else {
        key("UserData", "");
    }

    key("H2AFile", project::JoinProjectPath(plat::DirOf(p.GetFilePath()), p.m_sProjectName, "H2A"));
    if (ChipHasBootArea(chip)) {
        key("Bootloader", plat::StrPrintf(" %d 0x%04X %d", p.m_nBootLoaderMode, chip.m_wBootLoaderSize, p.m_byteBLID));
        // A user's own boot loader file replaces the ID settings; the two keys are never written
        // together.
        if (!p.m_strUserBCLPath.empty())
            key("UserBCL", Wrapped(p.m_strUserBCLPath));
        else
            key("BootloaderID", plat::StrPrintf(" %d 0x%04X 0x%04X %d 0x%02X 0x%02X", p.m_bUseVarnelID, p.m_wCustomVID,
                                                p.m_wCustomPID, p.m_bCustomUsage, p.m_wUsagePage, p.m_wUsage));
    }
    if ((otp || mtp) && plat::FileExists(in("SPC"))) key("SmartProgram", Wrapped(in("SPC")));
    if (chip.m_nCdrom != 0) {
        // The block has to exist before the next line, which puts its path into the text.
        if (!p.HasCdSource() && !WriteDefaultConstBlock()) return 0;
        key("CDBFile", plat::StrPrintf("0x%x ", chip.m_nCdrom) + Quoted(m_strConstBlock));
    }
    if ((otp || mtp) && p.m_bPartialLock) {
        uint16_t first = 0, second = 0;
        GetPartialLockMemInfo(Host().ToolsFolder(), chip.m_sMcuName, p.m_strPartialLockLib, &first, &second);
        key("PartialLockInfoTo", plat::StrPrintf("%d %d", first, second));
    }
    if (p.m_bIdCode_CheckBox) key("IdCode", Wrapped(p.m_sIdCode_Edit));
    if (p.m_nEmulatedISPType == 0 || p.m_nEmulatedISPType == 1)
        key("EmulatedISPProject", plat::StrPrintf("%d", p.m_nEmulatedISPType));
    return plat::WriteFileAtomic(file, text) ? 1 : 0;
}

} // namespace build
