// The assemblers' outputs (object, listing, messages) for the examples and for generated sources,
// byte for byte against the files kept in tests/golden. BL_GOLDEN_UPDATE=1 rewrites those files
// from the built programs; do that only when an output is meant to change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "tool_fixture.h"

namespace {

const std::string kSource = BL_SOURCE_DIR;
const std::string kGolden = kSource + "/toolchain/asm/tests/golden/";

std::string ReadOrEmpty(const std::string& path) { return plat::ReadFileBytes(path).value_or(std::string()); }

// Every occurrence of the run's folder becomes "<dir>", so that messages compare across runs.
std::string Neutral(std::string text, const std::string& dir) {
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) text.replace(at, dir.size(), "<dir>");
    return text;
}

// The object with the run's folder made "<dir>" inside each record (a debug record names the
// source by its full path): the name's length byte, the record's length and checksum follow.
std::string NeutralObject(const std::string& bytes, const std::string& dir) {
    std::vector<asmtest::ObjRecord> recs;
    std::string why;
    if (!asmtest::ReadObject(bytes, recs, why)) return "unreadable object: " + why;
    std::string out;
    for (asmtest::ObjRecord& r : recs) {
        for (size_t at = r.payload.find(dir); at != std::string::npos; at = r.payload.find(dir, at)) {
            if (at > 0) r.payload[at - 1] = static_cast<char>(r.payload[at - 1] - dir.size() + 5);
            r.payload.replace(at, dir.size(), "<dir>");
        }
        std::string rec(1, static_cast<char>(r.type));
        size_t length = r.payload.size() + 1;
        rec += static_cast<char>(length & 0xFF);
        rec += static_cast<char>(length >> 8);
        rec += r.payload;
        unsigned sum = 0;
        for (char c : rec) sum += static_cast<unsigned char>(c);
        rec += static_cast<char>(-sum & 0xFF);
        out += rec;
    }
    return out;
}

// Macros (with locals), EQUs (chained, over-long names), data with DUP, PUBLIC/EXTERN, IF/ELSE,
// PROC, an include and many labels in several sections: names differing in one character, in
// case only, by length, and names longer than the stored length.
std::string FeatureSource(int labels, bool foldCase) {
    std::string s =
        " EXTERN farLabel : NEAR\n"
        " EXTERN farByte : BYTE\n"
        "Kval EQU 12h\n"
        "Twice EQU Kval * 2\n"
        "ThisIsAVeryLongNameThatGoesBeyondThirtyOneCharacters EQU 3\n"
                "Step MACRO pa, pb\n"
        " LOCAL again\n"
        "again: NOP\n"
        " JMP again\n"
        " MOV A, pb\n"
        " ENDM\n"
        "D1 .SECTION 'DATA'\n"
        "buf DB 4 DUP (?)\n"
        "wbuf DW 2 DUP (?)\n"
        "cnt DB ?\n"
        "C1 .SECTION 'CODE'\n"
        " PUBLIC entry, buf\n"
        "entry: MOV A, Kval\n"
        "IF Kval - 10h\n"
        " MOV A, 1\n"
        "ELSE\n"
        " MOV A, 2\n"
        "ENDIF\n"
        " INCLUDE feature.inc\n"
        "sub1 PROC\n"
        " CALL farLabel\n"
        " MOV A, farByte\n"
        " RET\n"
        "sub1 ENDP\n"
        " JMP entry\n"
        " .LISTMACRO\n"
        " Step cnt, 3\n"
        " Step buf, Twice\n"
        " MOV A, ThisIsAVeryLongNameThatGoesBeyondThirtyOneCharacters\n";
    for (int i = 0; i < labels; ++i) {
        std::string n = std::to_string(i);
        if (i % 97 == 0) s += "S" + n + " .SECTION 'CODE'\n";
        if (i % 5 == 0) s += "e" + n + " EQU " + std::to_string(i % 256) + "\n";
        s += "Lab" + n + ": MOV A, " + (i % 5 == 0 ? (foldCase ? "E" : "e") + n : "Kval") + "\n";
        s += (i % 3 == 0 ? " JMP " : " CALL ") + std::string(foldCase ? (i % 2 ? "lab" : "LAB") : "Lab") +
             std::to_string(i / 2) + "\n";
        if (i % 11 == 0) s += " Step cnt, e" + std::to_string(i - i % 5) + "\n";
        if (i % 13 == 0) {
            s += "L" + n + "_With_A_Long_Name_Beyond_The_Stored_Length: NOP\n";
            if (foldCase) s += " JMP L" + n + "_WITH_A_LONG_NAME_BEYOND_THE_END\n";
        }
    }
    s += " JMP Lab1\n END\n";
    return s;
}

// Short pages (PAGE 10) whose ends fall inside the listing lines of data with one to twelve
// values, DUP groups, code tables and macro expansions, between forward jumps redone in pass 2,
// undefined names reported in pass 2 (every missingEvery-th routine, none for 0: with many of them
// pass 2 stops after the thirtieth error), listing switched off and on, and an included file
// listed and not listed.
std::string PagesSource(int missingEvery) {
    std::string s = " PAGE 10\nKc EQU 3\nPair EQU Kc + 1\nShow MACRO v\n MOV A, v\n MOV A, v + 1\n ENDM\n"
                    "D1 .SECTION 'DATA'\nb0 DB ?\n";
    for (int i = 0; i < 20; ++i) {
        std::string n = std::to_string(i);
        s += "v" + n + " DB ";
        for (int k = 0; k <= i % 12; ++k) s += (k ? ", " : "") + std::to_string((i * 7 + k) & 0xFF);
        s += "\n";
        if (i % 9 == 0) s += "w" + n + " DB " + std::to_string(1 + i % 4) + " DUP (?)\n";
        if (i % 13 == 0) s += "x" + n + " DW " + n + ", " + std::to_string(i * 3) + ", " + std::to_string(i * 5) + "\n";
    }
    s += "C1 .SECTION 'CODE'\n";
    for (int i = 0; i < 200; ++i) {
        std::string n = std::to_string(i);
        s += "L" + n + ": MOV A, Kc\n";
        if (i % 3 == 0) s += " JMP L" + std::to_string((i + 5) % 200) + "\n";
        if (missingEvery && i % missingEvery == 5 % missingEvery) s += " CALL Missing" + n + "\n";
        if (i % 11 == 0) s += " MOV A, Pair\n";
        if (i % 23 == 0) s += " .NOLIST\n";
        if (i % 23 == 2) s += " .LIST\n";
        if (i % 29 == 0) s += " .LISTMACRO\n Show L" + n + "\n .NOLISTMACRO\n Show Kc\n";
        if (i % 31 == 0) s += " INCLUDE pages.inc\n";
        if (i % 37 == 0) s += " .LISTINCLUDE\n";
        if (i % 37 == 3) s += " .NOLISTINCLUDE\n";
        if (i % 19 == 0) s += " DC " + n + ", " + std::to_string(i + 1) + ", " + std::to_string(i + 2) + ", " +
                              std::to_string(i + 3) + ", " + std::to_string(i + 4) + "\n";
    }
    s += " JMP L0\n END\n";
    return s;
}

struct Case {
    const char* name;     // golden files: <name>.obj, .lst, .out
    const char* program;  // mnemox or mnemoxg
    const char* chip;
    const char* example;  // an example folder, or null for the generated sources
    bool debug;           // /z
    const char* option = nullptr;  // one more option
};

const Case kCases[] = {
    {"qx48c10", "mnemox", "QX48C10", "QX48C10", true},
    {"qx48r30", "mnemox", "QX48R30", "QX48R30", false},
    {"qx66x50", "mnemox", "QX66X50", "QX66X50", true},
    {"qx66x50g", "mnemoxg", "QX66X50", "QX66X50", true},
    {"bench", "mnemox", "QX66X50", nullptr, false},
    {"benchz", "mnemox", "QX66X50", nullptr, true},
    {"benchg", "mnemoxg", "QX66X50", nullptr, false},
    {"feature", "mnemox", "QX66X50", nullptr, true},
    {"featureg", "mnemoxg", "QX66X50", nullptr, true},
    {"featurec", "mnemoxg", "QX66X50", nullptr, false},  // names written in other cases: not found
    {"features", "mnemox", "QX66X50", nullptr, true, "/case"},  // case-sensitive names, written in other cases
    {"pages", "mnemox", "QX66X50", nullptr, true},
    {"pagesg", "mnemoxg", "QX66X50", nullptr, true},
    {"pagese", "mnemox", "QX66X50", nullptr, false},  // undefined names reported in pass 2
    {"pagesx", "mnemox", "QX66X50", nullptr, false},  // over thirty errors: pass 2 stops
    {"pagesr", "mnemox", "QX66X50", nullptr, false},  // CR LF line ends, a last line without one
};

// Every other line ended by CR LF, and the last line without its line feed.
std::string WithCarriageReturns(const std::string& text) {
    std::string out;
    bool cr = false;
    for (char c : text) {
        if (c == '\n' && (cr = !cr)) out += '\r';
        out += c;
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class AsmGolden : public ::testing::TestWithParam<Case> {};

TEST_P(AsmGolden, OutputsAreThoseKept) {
    const Case& c = GetParam();
    asmtest::ToolRun run(bltest::BinDir() + "/" + c.program);
    std::string stem = std::string(c.name).substr(0, 5);
    std::string src;
    if (c.example) {
        stem = "demo";
        run.Write("demo.asm", ReadOrEmpty(kSource + "/examples/" + c.example + "/demo.asm"));
    } else if (stem == "bench") {
        plat::RunOptions o;
        o.timeoutMs = 60000;
        plat::RunResult g = plat::Run({"/bin/sh", kSource + "/bench/asm/gensrc", "mnemox", "1500"}, o);
        ASSERT_EQ(g.exitCode, 0) << g.errorOutput;
        run.Write("bench.asm", g.output);
    } else if (stem == "pages") {
        const std::string name = c.name;
        const bool cr = name == "pagesr";
        std::string inc = "; included\n MOV A, Kc\n NOP\n";
        std::string text = PagesSource(name == "pagesx" ? 5 : name == "pagese" ? 17 : 0);
        run.Write("pages.inc", cr ? WithCarriageReturns(inc) : inc);
        run.Write("pages.asm", cr ? WithCarriageReturns(text) : text);
    } else {
        stem = "feature";
        run.Write("feature.inc", "; included\nIncK EQU 5\nIncLabel: NOP\n MOV A, IncK\n");
        run.Write("feature.asm", FeatureSource(400, std::string(c.name) != "featureg"));
    }
    std::vector<std::string> args{"/nologo", std::string("/chip=") + c.chip};
    if (c.debug) args.push_back("/z");
    if (c.option) args.push_back(c.option);
    args.push_back(stem + ".asm," + stem + ".obj," + stem + ".lst");
    plat::RunResult r = run.Run(args, {{"QXCFG", kSource + "/chips"}});
    std::string dir = run.dir().path();
    struct Output {
        std::string ext, bytes;
    };
    std::vector<Output> outs{
        {".obj", NeutralObject(ReadOrEmpty(dir + "/" + stem + ".obj"), dir)},
        {".lst", Neutral(ReadOrEmpty(dir + "/" + stem + ".lst"), dir)},
        {".out", "exit " + std::to_string(r.exitCode) + "\n" + Neutral(r.output + r.errorOutput, dir)},
    };
    bool update = std::getenv("BL_GOLDEN_UPDATE") != nullptr;
    for (const Output& o : outs) {
        std::string path = kGolden + c.name + o.ext;
        if (update) {
            ASSERT_TRUE(plat::WriteFileAtomic(path, o.bytes)) << path;
            continue;
        }
        std::optional<std::string> kept = plat::ReadFileBytes(path);
        ASSERT_TRUE(kept) << path << " missing";
        EXPECT_EQ(o.bytes.size(), kept->size()) << path;
        if (o.bytes != *kept) {
            size_t at = 0;
            while (at < o.bytes.size() && at < kept->size() && o.bytes[at] == (*kept)[at]) ++at;
            ADD_FAILURE() << path << " differs from byte " << at << ": got \"" << o.bytes.substr(at, 60)
                          << "\", kept \"" << kept->substr(at, 60) << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AsmGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
