// Library search in the process: which libraries are the system run-time libraries, where the
// member files go and what they are called, and the member flag each member is read with.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "fixtures.h"
#include "libsearch.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "steps.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using linktest::LibModule;
using linktest::Object;
using linktest::Rec;

TEST(LibrarySearch, SystemLibrariesAreKnownByTheirFileNameWithoutRegardToCase) {
    struct Case {
        const char* name;
        bool system;
    };
    const Case cases[] = {
        {"libvarnelgcc.lib", true},          {"/opt/lib/V3_ZARE.LIB", true},  {"C:\\lib\\v3_Tabrd_Srsc.lib", true},
        {"lib\\sub/v3_lmrmc.lib", true},     {"v3_zare.lib.bak", false},      {"my_v3_zare.lib", false},
        {"/v3_zare.lib/other.lib", false},   {"v3_srsc", false},
    };
    for (const Case& c : cases) {
        binder::FileEntry e;
        e.name = c.name;
        EXPECT_EQ(binder::IsSystemLibrary(e), c.system) << c.name;
    }
}

// One member that defines `name` in a code section of its own.
std::vector<Rec> Member(const std::string& name) {
    return {
        Rec(0x80).Name(name + ".asm"),
        Rec(0x88).B(0).B(1).Name("TESTCHIP"),
        Rec(0x88).B(0).B(0).Name("QASM 2.98"),
        Rec(0x96).Name("").Name("CODE").Name("DATA").Name("CROM").Name("EEPROM").Name("CODE_" + name),
        Rec(0x98).B(0x24).W(2).Idx(6).Idx(2),
        Rec(0x90).Idx(1).Name(name).W(0).B(0),
        Rec(0xA0).Idx(1).W(0).W(0x0003),
        Rec(0x8A).B(0),
    };
}

class MemberFiles : public ::testing::Test {
protected:
    MemberFiles() {
        plat::MakeDirectories(dir_ / "tmp");
        plat::MakeDirectories(dir_ / "tmpdir");
    }

    // A library whose one module, named `moduleName` in its module-name record, defines "helper";
    // a module that needs it; the directory read and the member extracted.
    std::string Extract(const std::string& moduleName) {
        module_ = Object(Member("helper"));
        binder::FileEntry lib;
        lib.name = dir_.Write("x.lib", linktest::Library({{moduleName, module_}}));
        lib.startAddr = 0x100;
        st_.ls.libraries.push_back(lib);
        binder::Module& m = st_.AddModule("main.obj");
        auto e = std::make_unique<binder::External>();
        e->name = "helper";
        m.externals.push_back(std::move(e));
        std::vector<binder::FileEntry> made;
        EXPECT_EQ(st_.Run([&] {
            binder::ReadLibraryDirectory(st_.ls, 0);
            EXPECT_TRUE(binder::MatchLibraryExternals(st_.ls));
            made = binder::ExtractMembers(st_.ls);
        }), -1) << st_.out;
        if (made.size() != 1) {
            ADD_FAILURE() << made.size() << " members";
            return {};
        }
        EXPECT_EQ(made[0].temporary, 1u);
        EXPECT_EQ(made[0].startAddr, 0x100u);  // the library's address range
        EXPECT_EQ(binder::LibraryNameForMessages(st_.ls, made[0].name), lib.name);
        return made[0].name;
    }

    bltest::TempDir dir_;
    linktest::StepState st_;
    std::string module_;
};

TEST_F(MemberFiles, GoToTmpNamedAfterTheModuleAndHoldItsRecordsVerbatim) {
    bltest::ScopedEnv tmp("TMP", (dir_ / "tmp").c_str());
    std::string path = Extract("helper.obj");
    EXPECT_EQ(plat::DirOf(path), dir_ / "tmp");
    EXPECT_EQ(plat::FileNameOf(path).rfind("helper.obj-", 0), 0u) << path;
    EXPECT_EQ(dir_.Read(path), module_);
    binder::RemoveTemporaryFiles(st_.ls);
    EXPECT_FALSE(plat::FileExists(path));
    // The name for messages outlives the file.
    EXPECT_EQ(binder::LibraryNameForMessages(st_.ls, path), dir_ / "x.lib");
    EXPECT_EQ(binder::LibraryNameForMessages(st_.ls, "other.obj"), "other.obj");
}

TEST_F(MemberFiles, ModuleNameFromTheLibraryGivesOnlyAPlainNameAndTmpMustBeAFolder) {
    bltest::ScopedEnv tmp("TMP", (dir_ / "no-such-folder").c_str());
    bltest::ScopedEnv tmpdir("TMPDIR", (dir_ / "tmpdir").c_str());
    std::string path = Extract("../..\\up/..x..y.obj");
    EXPECT_EQ(plat::DirOf(path), dir_ / "tmpdir");
    EXPECT_EQ(plat::FileNameOf(path).rfind(".x.y.obj-", 0), 0u) << path;
    binder::RemoveTemporaryFiles(st_.ls);
    EXPECT_FALSE(plat::FileExists(path));
}

// main (ModuleA) needs helper. plain.lib: extra. sys/V3_ZARE.LIB: hb (helper, needs extra). hb
// comes in the round of the system library, and extra for it in the next round from plain.lib.
TEST(LibrarySearch, EachMemberIsReadWithTheMemberFlagOfItsOwnLibrary) {
    bltest::TempDir dir;
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    bltest::ScopedEnv tmp("TMP", dir.path().c_str());
    dir.Write("TESTCHIP.fmt", linktest::TestChipFmt());
    std::vector<Rec> hb = linktest::ModuleB();
    hb.insert(hb.end() - 1, Rec(0x8C).Name("extra").B(0));
    std::string main = dir.Write("main.obj", Object(linktest::ModuleA()));
    std::string plain = dir.Write("plain.lib", linktest::Library({{"extra.obj", Object(Member("extra"))}}));
    std::string system = dir.Write("sys/V3_ZARE.LIB", linktest::Library({{"hb.obj", Object(hb)}}));
    dir.Write("link.bat", "\"" + main + "\",\n\"" + (dir / "prog.tsk") + "\",\n\"\",\n\"\",\n\"" + plain + "\"+\n\"" +
                              system + "\"\n;\n");
    linktest::Harness h;
    ASSERT_EQ(binder::LinkerMain(h.ls, "/MCU=TESTCHIP /NOLOGO @\"" + (dir / "link.bat") + "\""), 0) << h.out;
    ASSERT_EQ(h.ls.modules.size(), 3u);
    EXPECT_EQ(h.ls.modules[1]->name, "b.asm");
    EXPECT_EQ(h.ls.modules[1]->plainAssembly, 0);  // a system library member
    EXPECT_EQ(h.ls.modules[2]->name, "extra.asm");
    EXPECT_EQ(h.ls.modules[2]->plainAssembly, 1);
    EXPECT_TRUE(h.ls.extractedFiles.empty());
    for (const binder::MemberFile& f : h.ls.memberFiles) EXPECT_FALSE(plat::FileExists(f.entry.name)) << f.entry.name;
}

} // namespace
