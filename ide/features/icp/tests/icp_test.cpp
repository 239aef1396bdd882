// In-circuit programming with the engine module of the tool folder, the virtual adapter that
// iceport opens and a stand-in option editor (tests/modules): the programming-file and flag
// tables, the ROM extension table, the progress lines, the silent download of the MTP file
// with its exit code, the menu command's checks and the build-mode run.
#include "icpfeature/icp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "records/record.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

TEST(IcpTables, ProgrammingFilesModelFlagsJumpAndEvTable) {
    struct FileCase {
        uint32_t voice;
        int32_t mtp, eepromKind;
        IcpFiles files;
    } files[] = {
        {1, 0, -1, {"PND", "DAT", "PND", false}},
        {0, 1, 1, {"OTP", "MEM", "OTP", false}},
        {0, 1, 0, {"MTP", "MEM", "MTP", false}},
        {0, 0, 0, {"", "", "OTP", true}},
    };
    for (const FileCase& c : files) {
        chipinfo::CChipInfo chip;
        chip.m_nFlashValue2 = c.voice;
        chip.m_bOtpOnly = c.mtp;
        chip.m_nEepromKind = c.eepromKind;
        const IcpFiles got = ChooseIcpFiles(chip);
        EXPECT_EQ(got.program, c.files.program);
        EXPECT_EQ(got.data, c.files.data);
        EXPECT_EQ(got.engine, c.files.engine);
        EXPECT_EQ(got.refused, c.files.refused);
    }

    struct FlagCase {
        int kind;
        std::optional<uint8_t> id;
        uint32_t flags;
    } flags[] = {
        {0, 2, 1}, {0, 3, 0}, {1, 3, 2}, {1, 2, 0}, {2, 3, 4}, {2, 2, 0}, {3, 2, 8}, {3, 3, 0},
        {4, std::nullopt, 8}, {4, 0, 8}, {5, 2, 0}, {0, std::nullopt, 0}, {-1, 2, 0},
    };
    for (const FlagCase& c : flags)
        EXPECT_EQ(AdapterModelFlags(c.kind, c.id), c.flags) << c.kind << " " << (c.id ? int(*c.id) : -1);

    EXPECT_EQ(GetJumpOpcode(12), 0x0A00u);
    EXPECT_EQ(GetJumpOpcode(13), 0x0A00u);
    EXPECT_EQ(GetJumpOpcode(11), 0x2800u);

    // Entries: low id byte, spare, lowest version, high id byte.
    std::array<uint32_t, 16> table{};
    table.fill(0xFFFF);
    table[0] = 0x48030110;  // id 0x4810 from version 3
    table[1] = 0x48000022;  // id 0x4822, any version
    uint16_t last = 0;
    EXPECT_TRUE(EvTableAccepts(table, 0x4810, 3, &last));
    EXPECT_FALSE(EvTableAccepts(table, 0x4810, 2, &last));
    EXPECT_EQ(last, 0x4822);
    EXPECT_TRUE(EvTableAccepts(table, 0x4822, 0, &last));
    std::array<uint32_t, 16> empty{};
    empty.fill(0xFFFF);
    EXPECT_FALSE(EvTableAccepts(empty, 0x1234, 9, &last));
    EXPECT_EQ(last, 0x1234);
}

TEST(IcpTables, ProgressLines) {
    const std::string opt = "/p/out/demo.OPT", tsk = "/p/out/demo.TSK";
    struct Case {
        uint32_t code;
        std::optional<std::string> line;
    } cases[] = {
        {256, std::nullopt},
        {257, "Error: no answer"},
        {258, "Download option.../p/out/demo.OPT"},
        {259, "Download /p/out/demo.TSK ..."},
        {260, "Download EEPROM data..."},
        {261, "Download Voice data..."},
        {262, "Erasing Voice data..."},
        {263, std::nullopt},
        {0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(IcpProgressLine(c.code, "no answer", opt, tsk), c.line) << c.code;
}

// The engine leaves unverified the EEPROM bytes the chip lists so, and verifies every byte of a
// chip that lists none.
TEST(IcpTables, NoVerifyAnswersFromTheChipsList) {
    chipinfo::CChipInfo chip;
    EXPECT_EQ(NoVerifyCallback(chip), nullptr);
    chip.m_pNoVerifyMap = {1, 1, 0, 1};
    ::icpengine::exports::EeSkipFn skip = NoVerifyCallback(chip);
    ASSERT_NE(skip, nullptr);
    for (auto [index, skipped] : {std::pair{0, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {-1, 0}})
        EXPECT_EQ(skip(index), skipped) << index;
}

TEST(IcpTables, RomExtensionTable) {
    RomExtension ext;
    EXPECT_TRUE(ParseRomExtension("[BODY]\nROM,0,FFF\n", &ext));
    EXPECT_EQ(ext.end, 0u);
    EXPECT_TRUE(ext.sections.empty());

    EXPECT_FALSE(ParseRomExtension("[ROMEXT]\n; nothing here\n\n", &ext));

    EXPECT_TRUE(ParseRomExtension("[ROMEXT]\r\n  EvId_Cond, 4810, 4822\r\n1FFF\r\n; a comment\r\n100,200,300\r\n"
                                  "opt, 10, 20, 30\r\n[NEXT]\r\n5,6,7\r\n",
                                  &ext));
    EXPECT_EQ(ext.end, 0x1FFFu);
    EXPECT_EQ(ext.evIds, (std::vector<uint32_t>{0x4810, 0x4822}));
    ASSERT_EQ(ext.sections.size(), 2u);
    EXPECT_EQ(ext.sections[0].kind, 0u);
    EXPECT_EQ(ext.sections[0].first, 0x100u);
    EXPECT_EQ(ext.sections[0].third, 0x300u);
    EXPECT_EQ(ext.sections[1].kind, 1u);
    EXPECT_EQ(ext.sections[1].second, 0x20u);

    // "OPT" with a single number: malformed, and nothing read before it is kept.
    EXPECT_FALSE(ParseRomExtension("[ROMEXT]\nFFF\n1,2,3\nOPT,5\n", &ext));
    EXPECT_TRUE(ext.sections.empty());
    EXPECT_EQ(ext.end, 0u);
}

// The IDE and hardware around one programming run, recording what is asked of them.
class StandInHost : public IcpHost {
public:
    std::vector<std::string> output, messages, actions;
    chipinfo::CChipInfo chip;
    project::CQXIdeProject project;
    uint16_t firmware = 0x120;
    bool firmwareAnswers = true, listed = true, openable = true, refused = false, evRecognised = true;
    int kind = 1, exitCode = 0;
    std::optional<uint8_t> hardwareId = 3;
    std::optional<bool> externalVdd;
    int connectOnAttempt = 1, attempts = 0;
    std::array<uint8_t, 12> idRecord{0x20, 0x01, 0x10, 0x48, 3};
    std::vector<uint16_t> image = std::vector<uint16_t>(16, 0xFFFF);
    double voltage = 0;
    uint32_t powerSwitch = 64;
    bool sourcesOlder = true;

    void Output(const std::string& text) override { output.push_back(text); }
    void Message(const std::string& text) override { messages.push_back(text); }
    chipinfo::CChipInfo& Chip() override { return chip; }
    project::CQXIdeProject* Project() override { return &project; }
    chipinfo::CBodyInfo& Bodies() override { return bodies; }
    chipinfo::CBodyInfo bodies{bltest::BinDir()};
    // iceport is loaded with the host, as the debugger has it loaded before any programming.
    StandInHost() { iceport.Load("iceport.dll"); }
    ~StandInHost() override {
        if (auto close = iceport.loaded() ? iceport.Symbol<int32_t (*)(int32_t)>("CloseTapbridge") : nullptr) close(1000);
    }
    bool AdapterIds(uint16_t* vendor, uint16_t* product) override {
        *vendor = 0x0F1E;
        *product = 0x800C;
        return true;
    }
    // The adapter as the frame's host has it: iceport opens it (the virtual one of QXVTAP).
    bool OpenAdapter(uint16_t vendor, uint16_t product, uint32_t timeoutMs, void** handle) override {
        actions.push_back("open " + std::to_string(timeoutMs));
        if (!openable || (!iceport.loaded() && !iceport.Load("iceport.dll"))) return false;
        auto open = iceport.Symbol<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("OpenTapbridge");
        return open && open(vendor, product, handle, int32_t(timeoutMs)) != 0;
    }
    plat::Module iceport;
    bool FirmwareVersion(uint16_t* version) override {
        *version = firmware;
        return firmwareAnswers;
    }
    std::optional<uint8_t> HardwareId() override { return hardwareId; }
    int AdapterKind(uint16_t, uint16_t) override { return kind; }
    bool AdapterListed(uint16_t, uint16_t) override { return listed; }
    std::string AdapterName() override { return "Tapbridge"; }
    std::optional<bool> ExternalVdd() override { return externalVdd; }
    bool OcdConnected() override {
        actions.push_back("connected?");
        return ++attempts >= connectOnAttempt;
    }
    bool CheckFirmwareFile(std::string*) override { return true; }
    bool EvRecognised() override { return evRecognised; }
    bool ReadIdRecord(std::array<uint8_t, 12>* record) override {
        *record = idRecord;
        return true;
    }
    void Control(int32_t code, void* data) override {
        std::string a = "control " + std::to_string(code);
        if (code == 4) a += " " + std::to_string(int(*static_cast<double*>(data)));
        actions.push_back(a);
    }
    void SetVoltage(double volts) override { actions.push_back("voltage " + std::to_string(int(volts))); }
    void StopTarget() override { actions.push_back("stop"); }
    bool PollRunning() override { return false; }
    void ApplyMtpTiming() override { actions.push_back("timing"); }
    void LeaveDebug() override { actions.push_back("leave debug"); }
    void ReprobeConnection() override { actions.push_back("reprobe"); }
    void PumpOneMessage() override {}
    void Sleep(uint32_t) override {}
    int32_t VoiceVolume() override { return 7; }
    int32_t UiCodePage() override { return 1252; }
    double CommandLineVoltage() override { return voltage; }
    uint32_t CommandLinePowerSwitch() override { return powerSwitch; }
    void SetExitCode(int code) override { exitCode = code; }
    std::vector<uint16_t>& ProgramImage() override { return image; }
    bool IcpRefused(const std::string&) override { return refused; }
    bool ProgramNewerThanSources(const std::string&) override { return sourcesOlder; }
};

class IcpRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.chip.m_sMcuName = "QX66X50";
        host_.chip.m_bOtpOnly = 1;
        host_.chip.m_nEepromKind = 0;
        host_.chip.m_nEvChipId.fill(0xFFFF);
        host_.chip.m_nEvChipId[0] = 0x48000010;
        host_.project.m_sProjectName = "demo";
        host_.project.m_sOutputDir = dir_.path();
    }
    // The build's program file of the chip (QX66X50, type 665H, id 1): its program and option words.
    void WriteProgramFile(const std::string& extension) {
        auto rec = [](uint8_t type, const std::string& payload) {
            std::string out;
            EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
            return out;
        };
        auto data = [&](uint32_t address, const std::string& bytes) {
            return rec(0x65, std::string{char(address), char(address >> 8), char(address >> 16), char(address >> 24)} + bytes);
        };
        const std::string path = host_.project.GetOutputFilePath(extension);
        dir_.Write(std::filesystem::path(path).filename().string(),
                   rec(0xC0, std::string("\x65\x06\x01\x00\x11\0\0\0\xFF\x3F\x01\0", 12)) + data(0, program_) + data(0x8000, std::string(16, '\0')));
    }
    // Output files in the order given, each written a second after the one before.
    void WriteInOrder(std::initializer_list<const char*> extensions) {
        auto t = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100);
        for (const char* ext : extensions) {
            const std::string path = host_.project.GetOutputFilePath(ext);
            dir_.Write(std::filesystem::path(path).filename().string(), "x");
            std::filesystem::last_write_time(path, t);
            t += std::chrono::seconds(1);
        }
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    // The option editor's stand-in, then the tool folder with the engine and iceport.
    bltest::ScopedEnv bin_{"QXBIN", ((std::string(BL_TEST_DIR) + "/optionmodules;") + bltest::BinDir()).c_str()};
    bltest::ScopedEnv volt_{"BL_TEST_FUSECFG_SYSVOLT", "3.3"};
    // Read when iceport loads: the adapter's target is the chip.
    bltest::ScopedEnv adapter_{"QXVTAP", "QX66X50"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};
    const std::string program_ = std::string("\x12\x34\x56\x78\x9A\xBC", 6);
    StandInHost host_;
    CIcpProgramming icp_{host_};
};

TEST_F(IcpRunTest, SilentDownloadTellsProgressAndEndsWithExitSixWhenTheEngineFails) {
    // Without ICP support nothing is loaded.
    EXPECT_EQ(icp_.DownloadMtpSilently(), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Error:'Tapbridge' not support ICP Program"}));
    EXPECT_TRUE(host_.actions.empty());

    icp_.UpdateIcpSupport();
    ASSERT_TRUE(icp_.IcpSupport());
    icp_.UpdateAdapterModelFlags(true);
    EXPECT_EQ(icp_.ModelFlags(), 2u);
    WriteProgramFile("MTP");
    host_.output.clear();
    host_.voltage = 5;
    EXPECT_EQ(icp_.DownloadMtpSilently(), 1) << ::testing::PrintToString(host_.output);
    const std::string opt = host_.project.GetOutputFilePath("OPT"), tsk = host_.project.GetOutputFilePath("TSK");
    // The IDE's phase lines; the engine's step texts are its dialog's.
    EXPECT_EQ(host_.output, (std::vector<std::string>{"ICP...", "Download option..." + opt, "Download " + tsk + " ..."}));
    EXPECT_EQ(host_.exitCode, 0);
    ASSERT_FALSE(host_.actions.empty());
    EXPECT_EQ(host_.actions.front(), "open 5000");

    // Power off on the command line; the adapter stops answering once it programs.
    bltest::ScopedEnv fault("QXVTAP_FAULT", "timeout@program");
    host_.powerSwitch = 0;
    host_.output.clear();
    EXPECT_EQ(icp_.DownloadMtpSilently(), 0);
    EXPECT_EQ(host_.exitCode, 6);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"ICP...", "Error: Command Timeout"}));

    // The image is the MTP file, also of a chip whose build writes an OTP file.
    host_.chip.m_nEepromKind = 1;
    std::filesystem::remove(host_.project.GetOutputFilePath("MTP"));
    WriteProgramFile("OTP");
    bltest::ScopedEnv answers("QXVTAP_FAULT", nullptr);
    host_.output.clear();
    host_.exitCode = 0;
    EXPECT_EQ(icp_.DownloadMtpSilently(), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"ICP...", "Error: Unable to open MTP file"}));
    EXPECT_EQ(host_.exitCode, 6);
    host_.chip.m_nEepromKind = 0;

    // An adapter that does not open.
    host_.openable = false;
    host_.output.clear();
    host_.exitCode = 0;
    EXPECT_EQ(icp_.DownloadMtpSilently(), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Error: Failed to open Tapbridge"}));
    EXPECT_EQ(host_.exitCode, 0);
}

// The engine tells a failed lock only as its step text, which stays in its dialog: the runs
// without the dialog write it as the reason of the failure, and nothing more when the engine
// gave its own error or succeeded.
TEST_F(IcpRunTest, AFailureTheEngineToldOnlyAsAStepIsWrittenAsTheError) {
    bltest::ScopedEnv bin("QXBIN", (std::string(BL_TEST_DIR) + "/icpmodules;" + BL_TEST_DIR + "/optionmodules;" +
                                    bltest::BinDir()).c_str());
    bltest::ScopedEnv steps("BL_TEST_ICP_STEPS", "Erasing Program|Downloading Program|Locking Chip Failed");
    icp_.UpdateIcpSupport();
    ASSERT_TRUE(icp_.IcpSupport());
    WriteProgramFile("MTP");
    struct Case {
        const char* error;  // the engine's own, none when null
        int result;
        std::vector<std::string> silent, build;
    } cases[] = {
        {nullptr, 0, {"ICP...", "Error: Locking Chip Failed"}, {"Error: Locking Chip Failed"}},
        {"Command Timeout", 0, {"ICP...", "Error: Command Timeout"}, {"Error: Command Timeout"}},
        {nullptr, 1, {"ICP..."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.silent));
        bltest::ScopedEnv error("BL_TEST_ICP_ERROR", c.error);
        bltest::ScopedEnv result("BL_TEST_ICP_RESULT", std::to_string(c.result).c_str());
        host_.output.clear();
        host_.exitCode = 0;
        EXPECT_EQ(icp_.DownloadMtpSilently(), c.result);
        EXPECT_EQ(host_.output, c.silent);
        EXPECT_EQ(host_.exitCode, c.result ? 0 : 6);
        host_.output.clear();
        EXPECT_EQ(icp_.RunIcpProgramming(true), c.result);
        EXPECT_EQ(host_.output, c.build);
    }
}

TEST_F(IcpRunTest, SupportNeedsAListedAdapterItsFirmwareAndAChipThatIsNotRefused) {
    struct Case {
        const char* what;
        void (*change)(StandInHost&);
        bool support;
    } cases[] = {
        {"all well", [](StandInHost&) {}, true},
        {"not in the adapter table", [](StandInHost& h) { h.listed = false; }, false},
        {"firmware does not answer", [](StandInHost& h) { h.firmwareAnswers = false; }, false},
        {"firmware 0x10D", [](StandInHost& h) { h.firmware = 0x10D; }, false},
        {"firmware 0x10E", [](StandInHost& h) { h.firmware = 0x10E; }, true},
        {"chip in NotSupportICP", [](StandInHost& h) { h.refused = true; }, false},
    };
    for (const Case& c : cases) {
        StandInHost host;
        c.change(host);
        CIcpProgramming icp(host);
        icp.UpdateIcpSupport();
        EXPECT_EQ(icp.IcpSupport(), c.support) << c.what;
    }
}

TEST_F(IcpRunTest, MenuCommandChecksTheBuildAndTheFirmwareBeforeTheEngineShowsItsDialog) {
    icp_.UpdateIcpSupport();
    // The program file older than the option file: build first.
    WriteInOrder({"MTP", "OPT"});
    icp_.OnIcpProgramming();
    EXPECT_EQ(host_.messages, (std::vector<std::string>{"Build/ReBuild the project before ICP"}));
    // Older than a source file.
    WriteInOrder({"OPT", "MEM", "MTP"});
    host_.sourcesOlder = false;
    host_.messages.clear();
    icp_.OnIcpProgramming();
    EXPECT_EQ(host_.messages, (std::vector<std::string>{"Build/ReBuild the project before ICP"}));
    // The data file newer than the program file, on a chip with EEPROM.
    host_.sourcesOlder = true;
    host_.chip.m_nEepromSize = 64;
    WriteInOrder({"OPT", "MTP", "MEM"});
    host_.messages.clear();
    icp_.OnIcpProgramming();
    EXPECT_EQ(host_.messages.size(), 1u);
    EXPECT_TRUE(host_.actions.empty());

    // Firmware 0x10F on an adapter of kind 2: too old.
    WriteInOrder({"OPT", "MEM", "MTP"});
    host_.kind = 2;
    host_.firmware = 0x110;
    host_.messages.clear();
    icp_.OnIcpProgramming();
    EXPECT_EQ(host_.messages,
              (std::vector<std::string>{"The version of Tapbridge F/W does not support. Please upgrade F/W version."}));
    EXPECT_TRUE(host_.actions.empty());
    EXPECT_FALSE(icp_.Busy());

    // Past the checks the adapter is opened and the engine loaded for its dialog (the dialog
    // itself is tried on the main window).
    host_.firmware = 0x111;
    host_.messages.clear();
    bltest::ScopedEnv nowhere("QXBIN", dir_.path().c_str());
    icp_.OnIcpProgramming();
    EXPECT_EQ(host_.messages, (std::vector<std::string>{"Unable to load 'icpengine.dll'"}));
    EXPECT_EQ(host_.actions, (std::vector<std::string>{"open 5000"}));
}

TEST_F(IcpRunTest, BuildModeChecksTheEvAndTheSupplyThenProgramsAndReconnects) {
    icp_.UpdateIcpSupport();
    // No EV recognised.
    host_.evRecognised = false;
    EXPECT_EQ(icp_.RunIcpProgramming(true), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Error: Tapbridge is connected, but does not recognize the EV"}));
    // An EV that the chip's table does not list.
    host_.evRecognised = true;
    host_.idRecord[2] = 0x99;
    host_.output.clear();
    EXPECT_EQ(icp_.RunIcpProgramming(true), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Error: ICE is not compatible:Real Chip ID:4810(Read=4899)"}));
    host_.idRecord[2] = 0x10;
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_TRUE(host_.actions.empty());

    // The adapter supplies 3.3 V but the target has its own supply.
    host_.externalVdd = true;
    host_.output.clear();
    EXPECT_EQ(icp_.RunIcpProgramming(true), 0);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Error: Internal power setting is selected, but Target Board Power is "
                                                      "Detected ! Please remove this power"}));

    // EEPROM and voice data; the connection comes back at the fourth attempt.
    host_.externalVdd = false;
    host_.project.m_bDownLoadEEPROM = 1;
    host_.project.m_bDownLoadVoice = 1;
    host_.connectOnAttempt = 4;
    host_.actions.clear();
    host_.output.clear();
    WriteProgramFile("MTP");
    EXPECT_EQ(icp_.RunIcpProgramming(true), 1) << ::testing::PrintToString(host_.output);
    // The program read back in the verification comes back in the IDE's image.
    EXPECT_EQ(host_.image[0], 0x3412);
    EXPECT_EQ(host_.image[2], 0xBC9A);
    EXPECT_EQ(host_.image[3], 0x0000);
    EXPECT_EQ(host_.output, (std::vector<std::string>{"Download option..." + host_.project.GetOutputFilePath("OPT"),
                                                      "Download " + host_.project.GetOutputFilePath("TSK") + " ..."}));
    std::vector<std::string> reconnect;
    for (const std::string& a : host_.actions)
        if (a == "connected?") reconnect.push_back(a);
    EXPECT_EQ(reconnect.size(), 4u);
    // The supply is switched off before the run (-1 for an adapter-supplied target), and each
    // attempt cycles it; the last one ends with the voltage request.
    ASSERT_GE(host_.actions.size(), 2u) << ::testing::PrintToString(host_.actions);
    EXPECT_EQ(host_.actions[1], "control 4 -1");
    EXPECT_EQ(std::count(host_.actions.begin(), host_.actions.end(), "voltage 3"), 1);
    EXPECT_NE(std::find(host_.actions.begin(), host_.actions.end(), "stop"), host_.actions.end());

    // Five attempts are not made: after four the connection is given up (the programming stands).
    host_.attempts = 0;
    host_.connectOnAttempt = 5;
    host_.output.clear();
    EXPECT_EQ(icp_.RunIcpProgramming(true), 1);
    ASSERT_FALSE(host_.output.empty());
    EXPECT_EQ(host_.output.back(), "Error: Unable to connect to Varnel ICE.");
}

TEST_F(IcpRunTest, MissingLibrariesAndOptionVoltageAreToldByName) {
    icp_.UpdateIcpSupport();
    {
        bltest::ScopedEnv nowhere("QXBIN", dir_.path().c_str());
        EXPECT_EQ(icp_.RunIcpProgramming(false), 0);
        EXPECT_EQ(host_.messages, (std::vector<std::string>{"Unable to load 'icpengine.dll'"}));
    }
    bltest::ScopedEnv noVolt("BL_TEST_FUSECFG_SYSVOLT", nullptr);
    host_.messages.clear();
    EXPECT_EQ(icp_.RunIcpProgramming(false), 0);
    EXPECT_EQ(host_.messages, (std::vector<std::string>{"failed to get 'SysVolt' form option file"}));
}

} // namespace
