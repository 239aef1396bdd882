// The viewer's body identification: which body list a folder gives, the body lines it enters, and
// the body name a program file's head record leads to.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/cfgcodec.h"
#include "fusesheet/bodyid.h"
#include "testing/tempdir.h"

namespace {

using fusesheet::BodyLookup;

std::string BodyList(const std::string& lines) { return "[Body]\n" + lines; }

// A record of the program-file form with its checksum.
std::string Record(uint8_t type, const std::string& payload, int checksumError = 0) {
    std::string r;
    r += static_cast<char>(type);
    size_t n = payload.size() + 1;
    r += static_cast<char>(n & 0xFF);
    r += static_cast<char>(n >> 8);
    r += payload;
    unsigned sum = 0;
    for (unsigned char c : r) sum += c;
    r += static_cast<char>((0x100 - (sum & 0xFF) + checksumError) & 0xFF);
    return r;
}

// A head payload: four bytes, then an 8-byte entry per (tag, value).
std::string Head(std::initializer_list<std::pair<int, int>> entries) {
    std::string p("\x00\x00\x01\x00", 4);
    for (auto [tag, value] : entries) {
        std::string e(8, '\0');
        e[0] = static_cast<char>(tag);
        e[6] = static_cast<char>(value & 0xFF);
        e[7] = static_cast<char>(value >> 8);
        p += e;
    }
    return p;
}

TEST(BodyId, NumbersTokensAndKinds) {
    for (const char* t : {"1AH", "0x1a", "1A H", "26", " 26 "}) EXPECT_EQ(fusesheet::ParseIniNumber(t), 26u) << t;
    EXPECT_EQ(fusesheet::ParseIniNumber("12.DRV"), 12u);
    EXPECT_EQ(fusesheet::ParseIniNumber("x"), 0u);

    std::string text = "  ABC ,  X, 5 ";
    EXPECT_EQ(fusesheet::CutFirstToken(text, ','), "ABC");
    EXPECT_EQ(text, "X, 5");
    std::string last = "5";
    EXPECT_EQ(fusesheet::CutFirstToken(last, ','), "5");
    EXPECT_EQ(last, "");

    struct Kind {
        const char* path;
        int kind;
    } kinds[] = {{"a/x.OTP", 1}, {"x.otp", 1}, {"x.mtp", 2}, {"x.Btp", 2}, {"x.pnd", 3}, {"x.cod", 6},
                 {"x.opt", 0},   {"x", 0},     {"d.otp/x", 0}};
    for (const Kind& k : kinds) EXPECT_EQ(fusesheet::GetProgramFileKind(k.path), k.kind) << k.path;
}

TEST(BodyId, TheNewestDriverFileIsChosen) {
    struct Case {
        std::vector<const char*> files;
        const char* chosen;  // "" none
    } cases[] = {
        {{"DriverMCU_1_9.DRV", "DriverMCU_1_10.DRV", "DriverMCU_2_0.DRV"}, "DriverMCU_2_0.DRV"},
        {{"DriverMCU_1_9.DRV", "DriverMCU_1_10.DRV"}, "DriverMCU_1_10.DRV"},
        {{"drivermcu_1_1.drv"}, "drivermcu_1_1.drv"},
        {{"DriverMCUX_5_0.DRV", "Other_9_9.DRV", "DriverMCU_1_2.DRV"}, "DriverMCU_1_2.DRV"},
        {{"DriverMCU_0_0.DRV"}, ""},
        {{"DriverMCU_3_1.txt"}, ""},
    };
    for (const Case& c : cases) {
        bltest::TempDir dir;
        for (const char* f : c.files) dir.Write(f, "x");
        std::string want = *c.chosen ? dir / c.chosen : "";
        EXPECT_EQ(fusesheet::FindNewestDriverFile(dir.path()), want) << c.files[0];
    }
}

TEST(BodyId, BodyListSourcesAndLines) {
    const std::string lines = BodyList("count=0x3\nbody1=ABC, X, 0x1F, 2\nbody2=ABC, Y, 5, 6\n"
                                       "body3=QX00000B, Z, 7, 8\n");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int code;  // 0: loads
        std::map<std::string, std::pair<int, int>> table;
    } cases[] = {
        {"plain list", {{"PROGSPEC.ini", lines}}, 0, {{"ABC", {31, 2}}}},
        {"decimal count", {{"PROGSPEC.ini", BodyList("count=3\nbody1=A,,1,2\nbody2=\nbody3=B,,3,4,9\n")}}, 0,
         {{"A", {1, 2}}, {"B", {3, 4}}}},
        {"no count", {{"PROGSPEC.ini", BodyList("body1=A,,1,2\n")}}, 0, {}},
        {"a damaged count beyond 32 bits reads the bodies there are and ends",
         {{"PROGSPEC.ini", BodyList("count=99999999999\nbody3=B,,3,4\n")}}, 0, {{"B", {3, 4}}}},
        {"driver file first", {{"PROGSPEC.ini", lines}, {"DriverMCU_1_0.DRV", chipdata::EncodeCfgBytes(
                                                             BodyList("count=1\nbody1=DRV, 0, 7, 9\n"))}},
         0, {{"DRV", {7, 9}}}},
        {"undecodable driver file", {{"PROGSPEC.ini", lines}, {"DriverMCU_1_0.DRV", "plain text"}}, 130, {}},
        {"a 0.0 driver file is no driver file", {{"PROGSPEC.ini", lines}, {"DriverMCU_0_0.DRV", "x"}}, 0,
         {{"ABC", {31, 2}}}},
        {"nothing", {{"DriverMCU_0_0.DRV", "x"}}, 129, {}},
    };
    for (const Case& c : cases) {
        bltest::TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        BodyLookup lookup;
        EXPECT_EQ(lookup.LoadBodyTable(dir.path()), c.code == 0) << c.name;
        EXPECT_EQ(lookup.messageCode(), c.code) << c.name;
        std::map<std::string, std::pair<int, int>> got;
        for (const auto& [name, ids] : lookup.table()) got[name] = {ids.first, ids.second};
        EXPECT_EQ(got, c.table) << c.name;
        // The decoded copy of a driver file is gone once the table is read.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                  static_cast<long>(c.files.size()))
            << c.name;
    }
}

TEST(BodyId, BodyNamesFromHeadRecords) {
    BodyLookup lookup;
    lookup.ParseBodyLine("QXONE, 0, 0x10, 0x20");
    lookup.ParseBodyLine("QXNOSIXTEEN, 0, 0, 0x30");
    const std::string head = Record(0xC0, Head({{16, 0x10}, {17, 0x20}}));
    struct Case {
        const char* name;
        std::string file;
        bool ok;
        const char* body;
        int code;  // the code after the call (the last one set)
    } cases[] = {
        {"head record", Record(0x88, "xx") + head, true, "QXONE", 0},
        {"tags in the other order", Record(0xC0, Head({{17, 0x20}, {3, 0}, {16, 0x10}})), true, "QXONE", 0},
        {"no tag 16", Record(0xC0, Head({{17, 0x30}, {20, 5}})), true, "QXNOSIXTEEN", 0},
        {"ids of no body", Record(0xC0, Head({{16, 1}})), false, "", 130},
        {"head without entries", Record(0xC0, Head({})), false, "", 132},
        {"empty file", "", false, "", 135},
        {"bad first checksum", Record(0x88, "xx", 1) + head, false, "", 136},
        {"ends before a head record: the last code stands", Record(0x88, "xx"), false, "", 136},
        {"record cut short", head.substr(0, head.size() - 1), false, "", 136},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(lookup.ReadBodyName(c.file, &name), c.ok) << c.name;
        EXPECT_EQ(name, c.body) << c.name;
        EXPECT_EQ(lookup.messageCode(), c.code) << c.name;
    }
}

} // namespace
