// What the project model and the builders ask of the main window, answered from the window's own
// state: the editor's settings in the older project form, the brand's project suffix, the installed
// compilers, the class view's switch and the build settings.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "projectfeature/projectcommands.h"
#include "builddriver/buildhost.h"
#include "builddriver/vendor.h"
#include "core/services.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "debuggerfeature/debugcommands.h"
#include "debuggerfeature/debugsession.h"
#include "shelllib/chipattrs.h"
#include "shelllib/mcushowlist.h"
#include "shellapp/commands.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

class ProjectHostTest : public shelltest::ShellTest {
protected:
    // The tool folder as the start names it for the tools.
    ProjectHostTest() : qxcfg_("QXCFG", bltest::ChipsDir().c_str()), qxbin_("QXBIN", BL_BIN_DIR) {}
    void SetUp() override {
        // The tool chains as the start reads them from the tool folder.
        build::LoadLanguageTools(BL_BIN_DIR);
        frame_ = std::make_unique<CMainFrame>(ide_);
        ASSERT_TRUE(frame_->Create());
    }
    void TearDown() override { frame_.reset(); }
    project::ProjectHost& Host() { return frame_->Features().Projects().Workspace().Host(); }

    bltest::ScopedEnv qxcfg_, qxbin_;
    std::unique_ptr<CMainFrame> frame_;
};

std::string U16(std::initializer_list<uint16_t> values) {
    std::string out;
    for (uint16_t v : values) out += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return out;
}

// Project > Save to V6 Project writes the older form with the user's editor settings, not fixed ones.
TEST_F(ProjectHostTest, TheOlderProjectFormRecordsTheEditorSettings) {
    EditorSettings& e = ide_.Editor();
    e.saveBeforeRunning = 0;
    e.tabSize = 8;
    e.fontSize = 14;
    e.fontName = "DejaVu Sans Mono";
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    frame_->OnCommand(cmd::kSaveToV6Project);
    const std::string old = dir_.Read("projects/QX66X50/demo.prj");
    ASSERT_FALSE(old.empty());
    // Stand-alone 0, then save before running, tab size and the fixed 100.
    EXPECT_NE(old.find(U16({0, 0, 8, 100})), std::string::npos);
    // The font: height -14, four zero numbers, the eight flag bytes, the face in UTF-16.
    std::string font = U16({0xFFF2, 0xFFFF}) + std::string(16, '\0') + std::string("\0\0\0\1\0\0\0\0", 8);
    for (char16_t c : plat::Utf8ToUtf16(e.fontName)) font += U16({static_cast<uint16_t>(c)});
    EXPECT_NE(old.find(font), std::string::npos);
}

// Under an OEM brand the project file takes the brand's suffix; the own brand keeps "pjtx".
TEST_F(ProjectHostTest, TheProjectSuffixFollowsTheBrand) {
    EXPECT_EQ(Host().ProjectFileExtension(), "pjtx");
    EXPECT_TRUE(Host().OwnBrand());
    OemBrand saved = Brand();
    Brand().m_bOwnBrand = 0;
    Brand().m_strPrjSuffix = "acmx";
    EXPECT_EQ(Host().ProjectFileExtension(), "acmx");
    EXPECT_FALSE(Host().OwnBrand());
    Brand() = saved;
}

// The suite's compilers are found among the tool folders; the other vendor's is the one the
// settings name, and only while that file is there.
TEST_F(ProjectHostTest, InstalledCompilersAreTheOnesFound) {
    EXPECT_TRUE(Host().IsCompilerInstalled(2, 0x020407));
    EXPECT_FALSE(Host().IsCompilerInstalled(1, 0));
    dir_.Write("other tools/occ.exe", "");
    const std::string quoted = "\"" + (dir_ / "other tools/occ.exe") + "\"";
    plat::ini::WriteString(ide_.Stores().iniPath, "Trident", "COMPILER", quoted.c_str());
    EXPECT_TRUE(Host().IsCompilerInstalled(1, 0));
    std::remove((dir_ / "other tools/occ.exe").c_str());
    EXPECT_FALSE(Host().IsCompilerInstalled(1, 0));
}

// A class view the user switched off answers nothing: a header then counts by its time alone.
TEST_F(ProjectHostTest, TheClassViewAnswersOnlyWhileItIsOn) {
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    ide_.Editor().disableClassView = 1;
    EXPECT_FALSE(Host().ClassViewAnswers());
    ide_.Editor().disableClassView = 0;
    EXPECT_TRUE(Host().ClassViewAnswers());
    EXPECT_FALSE(Host().ClassViewIncludes("/nowhere/none.inc"));
}

} // namespace

// The builders' questions answered from the window's settings, brand and connection.
TEST_F(ProjectHostTest, TheBuildHostAnswersFromTheWindow) {
    build::BuildHost& host = *frame_->Services().buildHost;
    EXPECT_FALSE(host.KeepPartialLockFormat());
    plat::ini::WriteString(ide_.Stores().iniPath, "CONNECT", "KEEPPLFMT", "1");
    EXPECT_TRUE(host.KeepPartialLockFormat());
    frame_->Features().Debugger().m_nIceBoardType = 8;
    EXPECT_EQ(host.ChipIceType(), 8);
    OemBrand saved = Brand();
    Brand().m_bOwnBrand = 0;
    Brand().m_strIdeVersion = "V9.1";
    EXPECT_EQ(host.BrandVersionText(), "V9.1");
    // Read under the own brand only.
    EXPECT_FALSE(host.KeepPartialLockFormat());
    Brand() = saved;
    // No debug session target: no identity and no port.
    std::array<uint8_t, 8> id{};
    EXPECT_FALSE(host.ReadIdVer(&id));
    EXPECT_EQ(host.TargetPortKind(), 0);
    // A tool's run ends the program once the window's close was accepted.
    EXPECT_TRUE(host.HasMainWindow());
    ASSERT_TRUE(frame_->close());
    EXPECT_FALSE(host.HasMainWindow());
}

namespace {

// An EV chip's targets are those its entry in the IDE's chip list names after a '/'.
TEST_F(ProjectHostTest, TheEvChipsTargetsComeFromTheChipList) {
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    build::BuildHost& host = *frame_->Services().buildHost;
    const std::string chip = frame_->Features().Projects().CurrentProject()->m_sTargetChip;
    shell::CMCUShowList& list = shell::McuShowList();
    struct Restore {
        shell::CMCUShowList& list;
        std::vector<std::unique_ptr<shell::CMCUShowInfo>> kept;
        ~Restore() { list.m_list = std::move(kept); }
    } restore{list, std::move(list.m_list)};
    list.m_list.clear();
    EXPECT_EQ(host.FindMcuCfgByName(chip), "");
    EXPECT_TRUE(host.TargetChips().empty());
    auto entry = std::make_unique<shell::CMCUShowInfo>();
    entry->m_strChipName = chip;
    entry->m_strDisplayName = chip + "/QX66X51";
    entry->m_listAlternatives = {"QX66X51"};
    list.m_list.push_back(std::move(entry));
    EXPECT_EQ(host.FindMcuCfgByName(chip), chip + "/QX66X51");
    EXPECT_EQ(host.TargetChips(), std::vector<std::string>{"QX66X51"});
}

// What the download asks about the chip comes from its chip file, its programming body and the
// tool-chain file's tables, as the debugger reads them.
TEST_F(ProjectHostTest, TheDownloadsChipFactsComeFromTheChipData) {
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    build::BuildHost& host = *frame_->Services().buildHost;
    DebugSession* session = DebugSession::Of(frame_.get());
    ASSERT_NE(session, nullptr);
    chipinfo::CBodyInfo bodies(BL_BIN_DIR);
    ASSERT_TRUE(bodies.LoadAll());
    dir_.Write("tools/QXIDE.xml",
               "<QXIDE><EmulatedInfo><E ProgrammingIdx=\"3\" OptionPageSize=\"32\" ProgramPageSize=\"128\" "
               "EmualtedRomPageSize=\"8\"/></EmulatedInfo><ShiftBit><S ProgrammingIdx=\"7\" RD_SHT=\"1\" "
               "WRT_SHT=\"2\" PAGE_SIZE=\"32\"/></ShiftBit></QXIDE>");
    shell::ToolChainChipAttributes tables;
    ASSERT_TRUE(tables.LoadFile(dir_ / "tools/QXIDE.xml"));
    struct Release {
        DebugSession* s;
        ~Release() {
            s->Connection().bodies = nullptr;
            s->Connection().shiftTimings = nullptr;
        }
    } release{session};
    session->Connection().bodies = &bodies;
    session->Connection().shiftTimings = &tables;

    // The chip file lists boards for the ICE: its first slot is no free one.
    EXPECT_NE(host.ChipMarkerWord(), 0xFFFFu);
    // The body's program-protect index and mask (fields 13 and 14 of its line).
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(host.ProgrammingBodyLock(&first, &second));
    EXPECT_EQ(first, 64u);
    EXPECT_EQ(second, 0u);
    // The emulated-chip table by programming index: option page size, then program page size.
    ASSERT_TRUE(host.EmulatedEraseEntry(0x103, &first, &second));
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(second, 128u);
    EXPECT_FALSE(host.EmulatedEraseEntry(4, &first, &second));

    // The partial lock's erase step is the chip's MTP page size.
    auto* body = const_cast<chipinfo::BODYRECORD*>(bodies.FindBody(frame_->Features().Projects().BuildChip().m_sMcuName));
    ASSERT_NE(body, nullptr);
    const struct {
        uint32_t type, rom;
        uint8_t index;
        int32_t step;
    } cases[] = {{9, 0x8000, 3, 64}, {9, 0x2000, 3, 16}, {1, 0x2000, 3, 64}, {9, 0x2000, 7, 32}};
    for (const auto& c : cases) {
        body->bodyType = c.type;
        body->romSize = c.rom;
        body->programmingIndex = c.index;
        EXPECT_EQ(host.MtpTimingForBuild(), c.step) << c.type << " " << c.rom << " " << int(c.index);
    }
    // A chip the bodies do not list has no lock values to give.
    const std::string chip = frame_->Features().Projects().BuildChip().m_sMcuName;
    frame_->Features().Projects().BuildChip().m_sMcuName = "QX00NONE";
    EXPECT_FALSE(host.ProgrammingBodyLock(&first, &second));
    EXPECT_EQ(host.MtpTimingForBuild(), 64);
    frame_->Features().Projects().BuildChip().m_sMcuName = chip;
}

} // namespace
