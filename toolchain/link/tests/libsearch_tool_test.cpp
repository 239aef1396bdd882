// binder with libraries: modules that mnemox assembles are packed into library files by the
// fixture, and the program is linked from its object files and those libraries. Which members the
// link takes, what bad libraries and members give, and that no member file is left behind.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoder.h"
#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using linktest::LibModule;


// Every file name in a folder.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
}

// The object file with one more record in front of its MODEND record.
std::string WithRecordBeforeEnd(const std::string& object, const linktest::Rec& extra) {
    for (size_t i = 0; i + 3 <= object.size();) {
        size_t next = i + 3 + (static_cast<uint8_t>(object[i + 1]) | static_cast<uint8_t>(object[i + 2]) << 8);
        if (static_cast<uint8_t>(object[i]) == 0x8A) return object.substr(0, i) + extra.Bytes() + object.substr(i);
        i = next;
    }
    ADD_FAILURE() << "no MODEND";
    return object;
}

class LibraryLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble()) GTEST_SKIP() << "needs mnemox and the bundled chips";
        ASSERT_TRUE(plat::MakeDirectories(dir_ / "tmp"));
    }

    // Member files go to a folder of the test's own, which must be empty after every link.
    plat::RunOptions Options(const std::string& raw = {}) const {
        plat::RunOptions o = bltest::ToolOptions(dir_.path(), raw);
        o.spawn.env.emplace_back("TMP", dir_ / "tmp");
        return o;
    }

    // Assembles name.asm and returns the object file's bytes.
    std::string Assemble(const std::string& name, const std::string& source) {
        dir_.Write(name + ".asm", source);
        plat::RunResult r = bltest::Assemble(dir_.path(), "QX48C10", name);
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.output;
        return dir_.Read(name + ".obj");
    }

    // Links the objects and libraries through a batch file as the development environment writes it.
    plat::RunResult Binder(const std::vector<std::string>& objects, const std::vector<std::string>& libraries) {
        dir_.Write("link.bat", linktest::LinkBatch(objects, "prog.tsk", "prog.map", "", libraries));
        std::string text = "/MCU=QX48C10 /NOLOGO @\"link.bat\"";
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), Options(text));
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        return r;
    }

    bltest::TempDir dir_;
};

// main needs F1 and F3. lib1: M1 (F1, needs G1), M2 (unused), M5 (G1), M4 (H4). lib2: DUP (F1, H4:
// the names of lib1 again), M3 (F3, needs H4). The members come in four rounds: M1 from lib1, then
// M5 for M1 (the same library again), then M3 from lib2, and M4 for M3 from lib1, whose directory
// is matched before lib2's on every round.
TEST_F(LibraryLink, ExternalsResolveFromExactlyTheMembersTheyNeed) {
    Assemble("main",
             "        EXTERN f1 : NEAR, f3 : NEAR\n"
             "RESET   .SECTION AT 0 'CODE'\n"
             "        CALL f1\n"
             "        CALL f3\n"
             "        JMP $\n");
    std::vector<LibModule> lib1 = {
        {"m1.obj", Assemble("m1", "        PUBLIC f1\n        EXTERN g1 : NEAR\n"
                                  "CODE_M1 .SECTION 'CODE'\nf1:     CALL g1\n        RET\n")},
        {"m2.obj", Assemble("m2", "        PUBLIC unused\nCODE_M2 .SECTION 'CODE'\nunused: RET\n")},
        {"m5.obj", Assemble("m5", "        PUBLIC g1\nCODE_M5 .SECTION 'CODE'\n        NOP\ng1:     RET\n")},
        {"m4.obj", Assemble("m4", "        PUBLIC h4\nCODE_M4 .SECTION 'CODE'\nh4:     RET\n")},
    };
    std::vector<LibModule> lib2 = {
        {"dup.obj", Assemble("dup", "        PUBLIC f1, h4, dupmark\n"
                                    "CODE_DUP .SECTION 'CODE'\nf1:\nh4:\ndupmark: RET\n")},
        {"m3.obj", Assemble("m3", "        PUBLIC f3\n        EXTERN h4 : NEAR\n"
                                  "CODE_M3 .SECTION 'CODE'\nf3:     CALL h4\n        RET\n")},
    };
    for (uint8_t nameType : {0xA7, 0xA6}) {
        SCOPED_TRACE(nameType);
        dir_.Write("lib1.lib", linktest::Library(lib1, nameType));
        dir_.Write("lib2.lib", linktest::Library(lib2, nameType));
        plat::RunResult r = Binder({"main.obj"}, {"lib1.lib", "lib2.lib"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        // The members' sections, each naming its library, in the order the rounds pulled them in.
        size_t after = 0;
        for (const char* section :
             {"CODE_M1 (lib1.lib)", "CODE_M5 (lib1.lib)", "CODE_M3 (lib2.lib)", "CODE_M4 (lib1.lib)"}) {
            size_t found = map.find(section, after);
            EXPECT_NE(found, std::string::npos) << "missing in order: " << section << "\n" << map;
            if (found != std::string::npos) after = found;
        }
        for (const char* absent : {"CODE_M2", "CODE_DUP", "UNUSED", "DUPMARK"})
            EXPECT_EQ(map.find(absent), std::string::npos) << absent << "\n" << map;

        // The calls reach the members' code: F1 and F3 as the map's public list places them.
        std::map<std::string, std::string> publics;
        size_t at = map.find("Public by Name\n");
        ASSERT_NE(at, std::string::npos) << map;
        for (size_t line = map.find('\n', at) + 1; map.compare(line, 5, "     ") == 0;) {
            size_t end = map.find('\n', line);
            std::string row = map.substr(line, end - line);
            auto address = static_cast<unsigned>(std::stoul(row.substr(5, 4), nullptr, 16));
            publics[row.substr(row.rfind(' ') + 1)] = plat::StrPrintf("%xH", address);
            line = end + 1;
        }
        EXPECT_EQ(publics.size(), 4u) << map;  // F1, F3, G1, H4
        std::string t = dir_.Read("prog.tsk");
        ASSERT_GE(t.size(), 38u);
        auto word = [&](uint32_t a) {
            return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) |
                                         static_cast<uint8_t>(t[33 + 2 * a]) << 8);
        };
        EXPECT_EQ(binder::DecodeInstructionWord(word(0)).operand, publics["F1"]);
        EXPECT_EQ(binder::DecodeInstructionWord(word(1)).operand, publics["F3"]);
        EXPECT_EQ(FilesIn(dir_ / "tmp"), std::vector<std::string>{});
    }
}

TEST_F(LibraryLink, BadLibrariesAndMembersStopTheLinkWithTheirMessage) {
    Assemble("main", "        EXTERN f1 : NEAR\nRESET   .SECTION AT 0 'CODE'\n        CALL f1\n        JMP $\n");
    std::string leaf = Assemble("leaf", "        PUBLIC f1\nLEAF    .SECTION 'CODE'\nf1:     RET\n");
    std::string needy = Assemble("needy", "        PUBLIC f1\n        EXTERN nowhere : NEAR\n"
                                          "NEEDY   .SECTION 'CODE'\nf1:     CALL nowhere\n        RET\n");
    const std::string good = linktest::Library({{"leaf.obj", leaf}});
    // Where the records of the good library start: header, the member, LIBNAM, LIBDIC.
    auto next = [&](size_t at) {
        return at + 3 + (static_cast<uint8_t>(good[at + 1]) | static_cast<uint8_t>(good[at + 2]) << 8);
    };
    const size_t names = next(0) + leaf.size();
    const size_t dictionary = next(names);
    auto patched = [&](size_t at, uint8_t value) {
        std::string b = good;
        b[at] = static_cast<char>(value);
        return b;
    };
    // The checksum of the record at `at` made right again, or spoilt.
    auto summed = [](std::string b, size_t at, bool right) {
        size_t end = at + 3 + (static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8);
        uint8_t sum = 0;
        for (size_t i = at; i + 1 < end; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b[i]));
        b[end - 1] = static_cast<char>(-sum + (right ? 0 : 1));
        return b;
    };
    const size_t namesField = 3 + 1 + static_cast<uint8_t>(good[3]) + 2;  // header: type, length, name, count
    const std::string empty = linktest::Library({});
    const size_t emptyNames = 3 + (static_cast<uint8_t>(empty[1]) | static_cast<uint8_t>(empty[2]) << 8);
    struct Case {
        const char* what;
        std::string library;
        std::string line;  // the message, with bad.lib for the library's name
    };
    const Case cases[] = {
        {"a library without modules", linktest::Library({}),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=a7\n"},
        {"a library without modules, its module-name sum wrong", summed(empty, emptyNames, false),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=a7\n"},
        {"bad first record", patched(0, 0xA5), "Error(L1044) : Illegal LIBHED record in the file bad.lib\n"},
        {"bad header sum", summed(good, 0, false), "Error(L1011) : bad.lib : Record 'a4'H checksum error\n"},
        {"module-name position beyond the end", summed(patched(namesField + 2, 0x7F), 0, true),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=a4\n"},
        {"bad module-name sum", summed(good, names, false),
         "Error(L1011) : bad.lib : Record 'a7'H checksum error\n"},
        {"bad module-name record", patched(names, 0xA8), "Error(L1045) : Illegal LIBNAM record in the file bad.lib\n"},
        {"bad dictionary record", patched(dictionary, 0xAB),
         "Error(L1046) : Illegal LIBDIC record in the file bad.lib\n"},
        {"cut inside the dictionary", good.substr(0, good.size() - 3),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=aa\n"},
        {"bad checksum in a member", patched(names - 1, static_cast<uint8_t>(good[names - 1] + 1)),
         "Error(L1011) : bad.lib : Record '8a'H checksum error\n"},
        {"a member with an unknown record",
         linktest::Library({{"leaf.obj", WithRecordBeforeEnd(leaf, linktest::Rec(0x55).B(0))}}),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=55\n"},
        {"a member record of length 0",
         linktest::Library({{"leaf.obj", leaf.substr(0, leaf.size() - 5) + std::string("\x55\0\0", 3) + leaf.substr(leaf.size() - 5)}}),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=55\n"},
        // Without its MODEND a member's records run on into the directory records to the end.
        {"a member without MODEND", linktest::Library({{"leaf.obj", leaf.substr(0, leaf.size() - 5)}}),
         "Error(L1009) : Illegal object file 'bad.lib', RecType=aa\n"},
        {"a member that needs what no one has", linktest::Library({{"needy.obj", needy}}),
         "Error(L2001) : Unresolved external symbol 'NOWHERE' in file 'bad.lib'\n"},
    };
    for (const Case& c : cases) {
        dir_.Write("bad.lib", c.library);
        dir_.Write("prog.tsk", "an earlier link");
        plat::RunResult r = Binder({"main.obj"}, {"bad.lib"});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(FilesIn(dir_ / "tmp"), std::vector<std::string>{}) << c.what;
        if (c.line.find("L2001") != std::string::npos)
            EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk")) << c.what;
        else
            EXPECT_EQ(dir_.Read("prog.tsk"), "an earlier link") << c.what;
    }
}

// The library manager's libraries link as well: archivist packs two assembled modules, and the
// program takes the one it calls.
TEST_F(LibraryLink, LibraryOfTheLibraryManagerLinks) {
    const std::string archivist = bltest::BinDir() + "/archivist";
    if (!plat::FileExists(archivist)) GTEST_SKIP() << "needs archivist";
    Assemble("main", "        EXTERN f1 : NEAR\nRESET   .SECTION AT 0 'CODE'\n        CALL f1\n        JMP $\n");
    Assemble("leaf", "        PUBLIC f1\nLEAF    .SECTION 'CODE'\n        NOP\nf1:     RET\n");
    Assemble("other", "        PUBLIC f2\nOTHER   .SECTION 'CODE'\nf2:     RET\n");
    const std::string text = "-a parts.lib leaf.obj other.obj -o report.txt";
    plat::RunResult made = plat::Run(plat::CommandTextArgv(archivist, text), Options(text));
    ASSERT_EQ(made.exitCode, 0) << made.output << (plat::FileExists(dir_ / "report.txt") ? dir_.Read("report.txt") : "");

    plat::RunResult r = Binder({"main.obj"}, {"parts.lib"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir_.Read("prog.map");
    EXPECT_NE(map.find("LEAF (parts.lib)"), std::string::npos) << map;
    EXPECT_EQ(map.find("OTHER"), std::string::npos) << map;
    std::string t = dir_.Read("prog.tsk");
    ASSERT_GE(t.size(), 36u);
    auto word = [&](uint32_t a) {
        return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) | static_cast<uint8_t>(t[33 + 2 * a]) << 8);
    };
    // RESET holds two words; LEAF follows at 2, so f1 is word 3.
    EXPECT_EQ(binder::DecodeInstructionWord(word(0)).operand, "3H");
    EXPECT_EQ(binder::DecodeInstructionWord(word(3)).mnemonic, "RET");
    EXPECT_EQ(FilesIn(dir_ / "tmp"), std::vector<std::string>{});
}

} // namespace
