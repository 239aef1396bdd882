// binder's outputs (task, map and debug file, messages) for the three examples and for generated
// multi-module links, byte for byte against the files kept in tests/golden. BL_GOLDEN_UPDATE=1
// rewrites those files from the built programs; do that only when an output is meant to change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"

namespace {

const std::string kSource = BL_SOURCE_DIR;
const std::string kGolden = kSource + "/toolchain/link/tests/golden/";

std::string ReadOrEmpty(const std::string& path) { return plat::ReadFileBytes(path).value_or(std::string()); }

// Every occurrence of the run's folder becomes "<dir>", so that outputs compare across runs.
std::string Neutral(std::string text, const std::string& dir) {
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) text.replace(at, dir.size(), "<dir>");
    return text;
}

// The debug file with the run's folder made "<dir>" inside each record (the source files are
// named by full path): the name's length byte, the record's length and checksum follow. The
// four-byte marker after the first record stands outside any record.
std::string NeutralDebug(const std::string& bytes, const std::string& dir) {
    std::string out;
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    bool first = true;
    for (size_t i = 0; i < bytes.size();) {
        if (!first && i + 4 <= bytes.size() && at(i) == 0xCB && at(i + 1) == 0x55 && at(i + 2) == 0x55 && at(i + 3) == 0) {
            out += bytes.substr(i, 4);
            i += 4;
            continue;
        }
        first = false;
        if (i + 3 > bytes.size()) return out + "cut short";
        size_t length = at(i + 1) | at(i + 2) << 8;
        if (length == 0 || i + 3 + length > bytes.size()) return out + "cut short";
        std::string payload = bytes.substr(i + 3, length - 1);
        for (size_t p = payload.find(dir); p != std::string::npos; p = payload.find(dir, p)) {
            if (p > 0) payload[p - 1] = static_cast<char>(payload[p - 1] - dir.size() + 5);
            payload.replace(p, dir.size(), "<dir>");
        }
        std::string rec(1, bytes[i]);
        rec += static_cast<char>((payload.size() + 1) & 0xFF);
        rec += static_cast<char>((payload.size() + 1) >> 8);
        rec += payload;
        unsigned sum = 0;
        for (char c : rec) sum += static_cast<unsigned char>(c);
        rec += static_cast<char>(-sum & 0xFF);
        out += rec;
        i += 3 + length;
    }
    return out;
}

struct Module {
    std::string name;   // without ".asm"
    std::string text;
    std::string range;  // the quoted range text after the object in the batch, or empty
};

// A chain of modules in the shape of the link benchmark: each has a code section of its own with
// a public entry that calls the next module's through an external, and increments a byte of a
// common data section; every fourth has a variable in one of five data sections of the same name,
// every third outside the ranges a piece of a code section of the same name, and some are linked into ROM ranges
// (of equal and of different widths). Module 0 holds the reset jump at absolute address 0 and an
// absolute data section. With `duplicate`, the last module also makes F1 public.
std::vector<Module> Chain(int n, bool duplicate) {
    std::vector<Module> mods;
    for (int i = 0; i < n; ++i) {
        std::string s = "        PUBLIC F" + std::to_string(i) + "\n";
        bool own = i % 4 == 0;
        if (own) s += "        PUBLIC V" + std::to_string(i) + "\n";
        if (i + 1 < n) s += "        EXTERN F" + std::to_string(i + 1) + " : NEAR\n";
        if (i == 0) s += "RESET   .SECTION AT 0 'CODE'\n        JMP F0\nFIXED   .SECTION AT 60H 'DATA'\nFIXB    DB ?\n";
        s += "C" + std::to_string(i) + "     .SECTION 'CODE'\nF" + std::to_string(i) + ":\n";
        for (int k = 0; k < 3 + i % 5; ++k) s += "        MOV A, " + std::to_string((i * 7 + k) & 0x7F) + "\n";
        if (own) s += "        MOV V" + std::to_string(i) + ", A\n";
        s += "        INC SHARED\n";
        s += i + 1 < n ? "        CALL F" + std::to_string(i + 1) + "\n" : "        NOP\n";
        s += "        RET\n";
        if (i % 3 == 0 && i % 7 != 3 && i % 7 != 5) s += "JOINED  .SECTION 'CODE'\n        MOV A, " + std::to_string(i) + "\n        RET\n";
        if (duplicate && i + 1 == n) s += "        PUBLIC F1\nF1:     NOP\n";
        s += "SHARE   .SECTION COMMON 'DATA'\nSHARED  DB ?\n";
        if (own) s += "D" + std::to_string(i % 5) + "      .SECTION 'DATA'\nV" + std::to_string(i) + "      DB ?\n";
        std::string range;
        if (i % 7 == 3) range = "/start_addr=400 /end_addr=7FF";
        const char* const lows[] = {"800", "900", "0A00"};
        if (i % 7 == 5) range = std::string("/start_addr=") + lows[i % 3] + " /end_addr=0FFF";
        mods.push_back({"m" + std::to_string(i), s, range});
    }
    return mods;
}

struct Case {
    const char* name;     // golden files: <name>.tsk, .map, .dbg, .out
    const char* chip;
    const char* example;  // an example folder, or null for a generated chain
    int modules;
    bool duplicate;
};

const Case kCases[] = {
    {"qx48c10", "QX48C10", "QX48C10", 1, false},
    {"qx48r30", "QX48R30", "QX48R30", 1, false},
    {"qx66x50", "QX66X50", "QX66X50", 1, false},
    {"chain", "QX66X50", nullptr, 50, false},
    {"duppub", "QX66X50", nullptr, 6, true},  // a public defined twice: the error
};

class BinderGolden : public ::testing::TestWithParam<Case> {};

TEST_P(BinderGolden, OutputsAreThoseKept) {
    const Case& c = GetParam();
    bltest::TempDir work;
    const std::string dir = work.path();
    std::vector<Module> mods;
    if (c.example)
        mods.push_back({"demo", ReadOrEmpty(kSource + "/examples/" + c.example + "/demo.asm"), ""});
    else
        mods = Chain(c.modules, c.duplicate);
    const std::vector<std::pair<std::string, std::string>> env{
        {"QXCFG", kSource + "/chips"}, {"LC_ALL", "C"}, {"LANG", "C"}};
    plat::RunOptions o;
    o.spawn.workDir = dir;
    o.spawn.mergeStderr = false;
    o.spawn.env = env;
    o.timeoutMs = 60000;
    std::string batch;
    for (size_t i = 0; i < mods.size(); ++i) {
        work.Write(mods[i].name + ".asm", mods[i].text);
        plat::RunResult a = plat::Run({bltest::BinDir() + "/mnemox", "/nologo", "/z", std::string("/chip=") + c.chip,
                                       mods[i].name + ".asm"},
                                      o);
        ASSERT_EQ(a.exitCode, 0) << mods[i].name << "\n" << a.output << a.errorOutput;
        batch += "\"" + mods[i].name + ".obj\"";
        if (!mods[i].range.empty()) batch += " \"" + mods[i].range + "\"";
        batch += i + 1 < mods.size() ? "+\r\n" : ",\r\n";
    }
    batch += "\"prog.tsk\",\r\n\"prog.map\",\r\n\"prog.dbg\",\r\n;\r\n";
    work.Write("link.bat", batch);
    plat::RunResult r =
        plat::Run({bltest::BinDir() + "/binder", std::string("/MCU=") + c.chip, "/NOLOGO", "/MAP", "@link.bat"}, o);
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    struct Output {
        std::string ext, bytes;
    };
    std::vector<Output> outs{
        {".tsk", ReadOrEmpty(dir + "/prog.tsk")},
        {".map", Neutral(ReadOrEmpty(dir + "/prog.map"), dir)},
        {".dbg", NeutralDebug(ReadOrEmpty(dir + "/prog.dbg"), dir)},
        {".out", "exit " + std::to_string(r.exitCode) + "\n" + Neutral(r.output + r.errorOutput, dir)},
    };
    bool update = std::getenv("BL_GOLDEN_UPDATE") != nullptr;
    for (const Output& out : outs) {
        std::string path = kGolden + c.name + out.ext;
        if (update) {
            ASSERT_TRUE(plat::WriteFileAtomic(path, out.bytes)) << path;
            continue;
        }
        std::optional<std::string> kept = plat::ReadFileBytes(path);
        ASSERT_TRUE(kept) << path << " missing";
        EXPECT_EQ(out.bytes.size(), kept->size()) << path;
        if (out.bytes != *kept) {
            size_t at = 0;
            while (at < out.bytes.size() && at < kept->size() && out.bytes[at] == (*kept)[at]) ++at;
            ADD_FAILURE() << path << " differs from byte " << at << ": got \"" << out.bytes.substr(at, 60)
                          << "\", kept \"" << kept->substr(at, 60) << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BinderGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
