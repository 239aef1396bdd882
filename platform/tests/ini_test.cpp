/*
 * Exercises INI reading and writing against tables of exact bytes. Reads go through an IniFile
 * filled by Load or Parse, or through the ini:: functions, which take a path on each call; the
 * shared rules table is run through both. Writes go through ini::WriteString, WriteStrings and
 * WriteSection, and are mostly judged by comparing the whole file, so a stray change to a
 * neighbouring line shows. Tests that touch the disk work in their own temporary folder. One test
 * lowers a process-wide limit and has to restore it, and the last one forks writers and must wait
 * for them before it reads.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/text.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace plat;

namespace {

// Writes the byte order mark FF FE and then each 16-bit unit low byte first, so "A" becomes 41 00.
// Line ends are taken as they are; callers that want CR LF pass the text through CrLf first.
std::string Utf16LeFile(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t u : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Expects text with bare LF: a CR already in front of an LF would be doubled.
std::string CrLf(std::string_view lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A folder that cannot be opened gives an empty set, the same as an empty folder. A set makes
// comparisons independent of the order in which readdir returns names.
std::set<std::string> DirEntries(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.insert(n);
        }
        closedir(d);
    }
    return out;
}

// One file that exercises every reading rule; read in each encoding a file may have.
const char kRules[] =
    "orphan=before any section\n"
    "[General]\n"
    "  Name  =  Benchline  \n"
    "name=second wins never\n"
    "; Hidden=comment\n"
    "   ;Indented=comment too\n"
    "Quoted=\"  kept blanks  \"\n"
    "Single='single'\n"
    "Inner=\"\"doubled\"\"\n"
    "Lone=\"\n"
    "Mixed=\"open'\n"
    "Equals=a=b=c\n"
    "Semi=x ; not a comment\n"
    "NoEquals line\n"
    "Empty=\n"
    "Text=\xE6\x97\xA5\xE6\x9C\xAC\n"
    "\n"
    "[ spaced Section ]\n"
    "k = v\n"
    "[general]\n"
    "Later=in duplicate section\n"
    "[Broken\n"
    "Inside=still general2\n"
    "[General2]\n"
    "Inside=general2\n";

// A want of "dflt" means that the lookup must fail and hand back the caller's default.
struct ReadCase {
    const char* section;
    const char* key;
    const char* want;
};

// The rows follow the lines of kRules. "Later" stands under a second [general] header, which
// matches the first without regard to case, so its key stays invisible. "[Broken" lacks its
// bracket and opens no section, so the "Inside" below it belongs to that same duplicate and cannot
// shadow the one in [General2].
const ReadCase kReadCases[] = {
    {"general", "NAME", "Benchline"},         // case-insensitive, trimmed, first key wins
    {"General", "Hidden", "dflt"},            // comment line
    {"General", "Indented", "dflt"},
    {"General", "Quoted", "  kept blanks  "}, // one pair of quotes stripped, inner blanks kept
    {"General", "Single", "single"},
    {"General", "Inner", "\"doubled\""},      // only one pair
    {"General", "Lone", "\""},
    {"General", "Mixed", "\"open'"},          // quotes must match
    {"General", "Equals", "a=b=c"},
    {"General", "Semi", "x ; not a comment"},
    {"General", "NoEquals line", "dflt"},     // not a key
    {"General", "Empty", ""},
    {"General", "Text", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"General", "Later", "dflt"},             // the duplicate section is never read
    {"  Spaced section ", "K", "v"},          // names trimmed on both sides
    {"General2", "Inside", "general2"},       // "[Broken" is not a header
    {"", "orphan", "dflt"},                   // lines before the first section
    {"Missing", "Name", "dflt"},
};

// The parameter picks an encoding in Bytes and also indexes the names in EncodingName, so a new
// value needs an entry in both.
class IniEncodings : public ::testing::TestWithParam<int> {
protected:
    // Every form carries the same text, so one table of expected values serves them all. The
    // default branch is parameter 3, the UTF-16 form with CR LF.
    std::string Bytes() const {
        switch (GetParam()) {
        case 0: return kRules;
        case 1: return CrLf(kRules);
        case 2: return "\xEF\xBB\xBF" + std::string(kRules);
        default: return Utf16LeFile(CrLf(kRules));
        }
    }
};

TEST_P(IniEncodings, ReadRulesHoldInEveryEncoding) {
    bltest::TempDir dir;
    std::string file = dir.Write("rules.ini", Bytes());
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    for (const auto& c : kReadCases) {
        // The same row is read from the loaded object and straight from the path, so the two
        // routes cannot drift apart.
        EXPECT_EQ(ini.GetString(c.section, c.key, "dflt"), c.want) << c.section << "/" << c.key;
        EXPECT_EQ(ini::GetString(file, c.section, c.key, "dflt"), c.want) << c.section << "/" << c.key;
    }
    // Find returns the value trimmed but with its quotes, while GetString strips one matching
    // pair. It also tells a missing key (nullopt) from an empty value.
    EXPECT_EQ(ini.Find("General", "quoted"), "\"  kept blanks  \"");
    EXPECT_EQ(ini.Find("General", "Hidden"), std::nullopt);
    EXPECT_EQ(ini.SectionNames(),
              (std::vector<std::string>{"General", "spaced Section", "General2"}));
    // The repeated "name" is listed once, in its first spelling, and "NoEquals line" is left out
    // because it has no equals sign.
    EXPECT_EQ(ini.KeyNames("GENERAL"),
              (std::vector<std::string>{"Name", "Quoted", "Single", "Inner", "Lone", "Mixed", "Equals",
                                        "Semi", "Empty", "Text"}));
    EXPECT_EQ(ini.GetSection("general2"), (std::vector<std::string>{"Inside=general2"}));
    auto lines = ini.GetSection("General");
    // GetSection is less strict than KeyNames: it keeps the repeated key and the line without an
    // equals sign, and drops only comments and blank lines. That makes 10 distinct keys plus 2.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Name=Benchline");
    EXPECT_EQ(lines[1], "name=second wins never");
    EXPECT_EQ(lines[9], "NoEquals line");
}

// The names index straight from the parameter, and gtest requires them to be unique and free of
// blanks and punctuation.
std::string EncodingName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Lf", "CrLf", "Utf8Bom", "Utf16Le"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Ini, IniEncodings, ::testing::Values(0, 1, 2, 3), EncodingName);

// An absent or empty value gives the default, -1, but a value that does not start with a number
// gives 0. Digits count up to the first other character, so "12abc" is 12 and "0x10" is 0. Large
// numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and reads as 1.
TEST(Ini, GetIntReadsDecimalLikeThePlatform) {
    IniFile ini;
    ini.Parse("[N]\nhex=0x10\ntail=12abc\nempty=\nneg=-3\nplus=+7\nword=abc\nquoted=\"42\"\n"
              "wrap=4294967297\nsign=-\nbig=-2147483648\n");
    struct {
        const char* key;
        int32_t want;
    } cases[] = {
        {"hex", 0},   {"tail", 12}, {"empty", -1}, {"missing", -1}, {"neg", -3},       {"plus", 7},
        {"word", 0},  {"quoted", 42}, {"wrap", 1},  {"sign", 0},    {"big", INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.GetInt("n", c.key, -1), c.want) << c.key;
}

// A buffer of n bytes takes at most n - 1 bytes of value plus the NUL, and the return value leaves
// the NUL out. In "u" the middle character has two bytes: size 3 has room for two bytes, which
// would split it, so only "a" is stored and 1 returned; size 4 holds it whole and returns 3.
TEST(Ini, BufferReadsCutLikeTheWindowsFunction) {
    IniFile ini;
    ini.Parse("[S]\nv=abcdef\nu=a\xC3\xA9z\n");
    struct {
        const char* key;
        size_t size;
        const char* want;
        size_t ret;
    } cases[] = {
        {"v", 1, "", 0},      {"v", 4, "abc", 3},   {"v", 6, "abcde", 5},  {"v", 7, "abcdef", 6},
        {"v", 64, "abcdef", 6}, {"u", 3, "a", 1},   {"u", 4, "a\xC3\xA9", 3}, // never half a character
        {"none", 4, "def", 3},  // the default is cut the same way
    };
    for (const auto& c : cases) {
        char buf[64];
        // The fill makes a missing terminator visible, since the comparison would then run on into
        // the X bytes.
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(ini.GetString("S", c.key, "default  ", buf, c.size), c.ret) << c.key << " " << c.size;
        EXPECT_STREQ(buf, c.want) << c.key << " " << c.size;
    }
    char untouched = 'X';
    // With size 0 not even a terminator may be written, because there is no room for one.
    EXPECT_EQ(ini.GetString("S", "v", "", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'X');
    EXPECT_EQ(ini.GetString("S", "v", "", nullptr, 10), 0u);

    // The character-counted form: as a buffer of that many characters.
    ini.Parse("[S]\nj=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n");
    // The count includes the terminator's place, so 3 keeps two characters. Each of them takes
    // three bytes here, which makes six bytes in the result.
    EXPECT_EQ(ini.GetString("S", "j", "", 3), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(ini.GetString("S", "j", "", 0), "");
    EXPECT_EQ(ini.GetString("S", "j", "", 100), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(ini.GetString("S", "none", "dflt  "), "dflt");  // trailing spaces of a default go
}

// A null section asks for the section names and a null key for the key names. Each name ends in a
// NUL and one more NUL closes the list; the return value omits only that last one. "Alpha" and
// "Be" need 5 + 1 + 2 + 1 + 1 = 10 bytes and return 9. When the list is cut it still ends in two
// NULs and the return value is size - 2, so 9 bytes give 7.
TEST(Ini, ListsAreNulSeparatedBlocks) {
    IniFile ini;
    ini.Parse("[Alpha]\none=1\ntwo=2\n[Be]\n[alpha]\nthree=3\n");
    struct {
        const char* section;  // nullptr: the section list
        size_t size;
        std::string want;     // the bytes up to and including the final NUL(s)
        size_t ret;
    } cases[] = {
        {nullptr, 64, std::string("Alpha\0Be\0\0", 10), 9},
        {nullptr, 10, std::string("Alpha\0Be\0\0", 10), 9},   // exact fit
        {nullptr, 9, std::string("Alpha\0B\0\0", 9), 7},      // last name cut, two NULs, size - 2
        {nullptr, 7, std::string("Alpha\0\0", 7), 5},
        {nullptr, 2, std::string("\0\0", 2), 0},
        {nullptr, 1, std::string("\0", 1), 0},
        {"ALPHA", 64, std::string("one\0two\0\0", 9), 8},      // keys of the first section only
        {"Be", 64, std::string("\0\0", 2), 0},                // empty list
        {"Nope", 64, std::string("\0\0", 2), 0},
    };
    for (const auto& c : cases) {
        char buf[64];
        std::memset(buf, 'X', sizeof buf);
        size_t got = ini.GetString(c.section, nullptr, "ignored", buf, c.size);
        EXPECT_EQ(got, c.ret) << (c.section ? c.section : "(sections)") << " " << c.size;
        // The comparison uses an explicit length because the expected bytes contain NULs, at which
        // a C string comparison would stop.
        EXPECT_EQ(std::string(buf, c.want.size()), c.want) << (c.section ? c.section : "(sections)") << " " << c.size;
    }

    char buf[16];
    // The lines form the same kind of list: "one=1" and "two=2" with a NUL each make 12. With 10
    // bytes the second line is cut to "tw" and 8 is returned.
    EXPECT_EQ(ini.GetSection("alpha", buf, sizeof buf), 12u);
    EXPECT_EQ(std::string(buf, 13), std::string("one=1\0two=2\0\0", 13));
    EXPECT_EQ(ini.GetSection("alpha", buf, 10), 8u);
    EXPECT_EQ(std::string(buf, 10), std::string("one=1\0tw\0\0", 10));
}

TEST(Ini, MissingFileAndJunkReadAsEmpty) {
    bltest::TempDir dir;
    IniFile ini;
    // Content is loaded first so that the failed Load has something to clear; otherwise HasSection
    // would be false in any case.
    ini.Parse("[S]\nk=v\n");
    EXPECT_FALSE(ini.Load(dir / "missing.ini"));  // also empties a loaded object
    EXPECT_FALSE(ini.HasSection("S"));
    EXPECT_EQ(ini::GetString(dir / "missing.ini", "S", "k", "d"), "d");
    EXPECT_EQ(ini::GetInt(dir / "missing.ini", "S", "k", 5), 5);
    EXPECT_TRUE(ini::SectionNames(dir / "missing.ini").empty());
    EXPECT_EQ(ini::GetString(dir.path(), "S", "k", "d"), "d");  // a folder is no file

    // A very long line and value, and random bytes: parsed without a limit and without a crash.
    std::string big(1 << 20, 'x');
    ini.Parse("[S]\nbig=" + big + "\n");
    EXPECT_EQ(ini.GetString("S", "big"), big);
    EXPECT_EQ(ini.GetString("S", "big", "", 5), "xxxx");
    // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string junk(rng() % 300, '\0');
        // The literal has 18 characters and the modulus is 19, so the terminating NUL is drawn
        // too. The set is made of brackets, quotes, line ends and byte order mark bytes, to hit
        // the parser's special cases often.
        for (auto& c : junk) c = "[]=;\"'\r\n \t\xFF\xFE\xEF\xBB\xBF\0ab"[rng() % 19];
        ini.Parse(junk);
        char b[8];
        for (const auto& s : ini.SectionNames()) {
            // Results are ignored here, as only surviving the input counts. The 8-byte buffer
            // forces the cutting code to run as well.
            ini.GetString(s.c_str(), nullptr, nullptr, b, sizeof b);
            for (const auto& k : ini.KeyNames(s)) ini.GetInt(s, k, 0);
            ini.GetSection(s, b, sizeof b);
        }
        ini.GetString(nullptr, nullptr, nullptr, b, sizeof b);
    }
}

// A null value deletes the key, and a null key deletes the whole section. An empty value is
// different: it keeps the key and writes nothing after the equals sign.
struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;   // nullptr: still no file
};

// Lookups ignore case, and a replacement changes only the value, keeping the key's spelling, its
// indentation and the blanks around the equals sign. A new key goes after the section's last line,
// before the blank lines and comments that lead up to the next header. A new section is set off by
// a blank line unless one is already there. Added lines use the file's own line ending. Deleting a
// section removes its duplicates too, but leaves the comment above the following header.
const WriteCase kWriteCases[] = {
    {"replace keeps every other byte", "; top\r\n[A]\r\n  x = 1\r\n\r\ny=2\r\n[B]\r\nx=3\r\n", "a", "X", "42",
     "; top\r\n[A]\r\n  x = 42\r\n\r\ny=2\r\n[B]\r\nx=3\r\n"},
    {"replace first of duplicates", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "k", "9", "[A]\nk=9\nk=2\n[a]\nk=3\n"},
    {"empty value", "[A]\nk = 1\n", "A", "k", "", "[A]\nk =\n"},
    {"add key before closing comments", "[A]\nx=1\n\n; about B\n[B]\n", "A", "new", "v",
     "[A]\nx=1\nnew=v\n\n; about B\n[B]\n"},
    {"add key to empty section", "[A]\n[B]\n", "a", "k", "v", "[A]\nk=v\n[B]\n"},
    {"add section, no final newline", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"add section after blank", "[A]\nx=1\n\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"new file", nullptr, "Sec", "Key", "Val", "[Sec]\nKey=Val\n"},
    {"delete key, all copies", "[A]\nk=1\nj=2\nK=3\n[B]\nk=4\n", "A", "k", nullptr, "[A]\nj=2\n[B]\nk=4\n"},
    {"delete section keeps what follows", "[A]\nx=1\n; about B\n[B]\ny=2\n[a]\nz=3\n", "A", nullptr, nullptr,
     "; about B\n[B]\ny=2\n"},
    {"delete missing key", "[A]\nx=1", "A", "nope", nullptr, "[A]\nx=1"},
    {"delete in missing file", nullptr, "A", "x", nullptr, nullptr},
    {"utf-8 mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"8-bit bytes handed through", "[A]\nname=\xA4\xA4\n", "A", "other", "\xB5\xD8", "[A]\nname=\xA4\xA4\nother=\xB5\xD8\n"},
};

TEST(Ini, WritesChangeOnlyWhatTheyMust) {
    for (const auto& c : kWriteCases) {
        bltest::TempDir dir;
        std::string file = dir / "t.ini";
        if (c.before) dir.Write("t.ini", c.before);
        // Success is expected in every row, so deleting a key that does not exist, or from a file
        // that does not exist, is no error.
        EXPECT_TRUE(ini::WriteString(file, c.section, c.key, c.value)) << c.name;
        if (c.after) {
            EXPECT_EQ(dir.Read("t.ini"), c.after) << c.name;
        } else {
            EXPECT_FALSE(FileExists(file)) << c.name;
        }
        auto entries = DirEntries(dir.path());
        // Erasing a name that is absent does nothing, so these lines allow the file and a lock
        // beside it without requiring either.
        entries.erase("t.ini");
        entries.erase(".t.ini.lock");
        EXPECT_TRUE(entries.empty()) << c.name << ": a temporary file was left";
    }
}

// A write leaves nothing but the file in its folder (a tool or project folder gains no lock file):
// the writers' lock lies in the user's runtime folder, one for every path that names the file.
TEST(Ini, TheWritersLockLiesInTheRuntimeFolder) {
    bltest::TempDir dir;
    // The runtime folder is made before the first write, because the locks are looked for beneath
    // it at the end of the test.
    ASSERT_TRUE(MakeDirectories(dir / "run", 0700));
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").c_str());
    ASSERT_TRUE(MakeDirectories(dir / "tools"));
    ASSERT_EQ(::symlink((dir / "tools").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(ini::WriteString(dir / "tools/t.ini", "A", "x", "1"));
    // The second write reaches the same file through a symbolic link. Were the lock chosen by the
    // path as given, there would be two locks, and writers using different paths could overwrite
    // each other's changes.
    EXPECT_TRUE(ini::WriteString(dir / "link/t.ini", "A", "y", "2"));
    EXPECT_EQ(DirEntries(dir / "tools"), std::set<std::string>{"t.ini"});
    EXPECT_EQ(dir.Read("tools/t.ini"), "[A]\nx=1\ny=2\n");
    std::set<std::string> locks;
    for (const std::string& e : DirEntries(dir / "run/benchline"))
        if (e.starts_with("ini-") && e.ends_with(".lock")) locks.insert(e);
    EXPECT_EQ(locks.size(), 1u);
}

// Several keys in one write give the file that the same keys written one by one give.
TEST(Ini, WriteStringsIsTheWritesOneByOneInOneGo) {
    for (const auto& c : kWriteCases) {
        // Rows that delete something are skipped, because WriteStrings takes strings and has no
        // way to express a null.
        if (!c.key || !c.value) continue;
        SCOPED_TRACE(c.name);
        bltest::TempDir one, all;
        if (c.before) {
            one.Write("t.ini", c.before);
            all.Write("t.ini", c.before);
        }
        // The list is chosen to be awkward: the first key comes back with a longer value, so the
        // order of the pairs matters, and the last key has blanks around it and an empty value.
        const std::vector<std::pair<std::string, std::string>> values{
            {c.key, c.value}, {"second", "2"}, {c.key, std::string(c.value) + "x"}, {" third ", ""}};
        for (const auto& [k, v] : values) ASSERT_TRUE(ini::WriteString(one / "t.ini", c.section, k.c_str(), v.c_str()));
        ASSERT_TRUE(ini::WriteStrings(all / "t.ini", c.section, values));
        EXPECT_EQ(all.Read("t.ini"), one.Read("t.ini"));
    }
    // One refused key refuses them all.
    bltest::TempDir dir;
    std::string file = dir.Write("t.ini", "[A]\nk=v\n");
    // The valid pair comes first on purpose: if pairs were written as they were checked, k would
    // already be 1 when the second is refused.
    EXPECT_FALSE(ini::WriteStrings(file, "A", {{"k", "1"}, {"a=b", "2"}}));
    EXPECT_FALSE(ini::WriteStrings(file, "A", {{"k", "1"}, {"j", "2\n[B]"}}));
    EXPECT_FALSE(ini::WriteStrings(file, "", {{"k", "1"}}));
    EXPECT_EQ(dir.Read("t.ini"), "[A]\nk=v\n");
}

TEST(Ini, UnchangedWriteLeavesTheFileAlone) {
    bltest::TempDir dir;
    std::string file = dir.Write("t.ini", "[A]\nk=v\n");
    struct stat before{}, after{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_TRUE(ini::WriteString(file, "a", "K", "v"));
    EXPECT_TRUE(ini::WriteSection(file, "A", {"k=v"}));
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // A file swapped for a newly written one would have another inode number, so an equal number
    // shows that no replacement took place even though the calls used another letter case.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(Ini, WriteSectionReplacesTheLines) {
    bltest::TempDir dir;
    std::string file = dir.Write("t.ini", "[A]\nold=1\nother\n\n; B\n[B]\nb=1\n");
    // The section's lines are replaced as a block and the new ones stored as given, blanks and
    // quotes included. The blank line and comment before [B] are not part of that block and stay.
    EXPECT_TRUE(ini::WriteSection(file, "a", {"n1=x", "n2 = \"y\""}));
    EXPECT_EQ(dir.Read("t.ini"), "[A]\nn1=x\nn2 = \"y\"\n\n; B\n[B]\nb=1\n");
    EXPECT_EQ(ini::GetString(file, "A", "n2"), "y");
    EXPECT_TRUE(ini::WriteSection(file, "C", {"c=1"}));
    EXPECT_EQ(ini::GetSection(file, "c"), (std::vector<std::string>{"c=1"}));
    EXPECT_TRUE(ini::WriteSection(file, "B", {}));
    EXPECT_TRUE(ini::KeyNames(file, "B").empty());
    // A line that looks like a header, or that carries a line break, would change the structure of
    // the file, so the write is refused.
    EXPECT_FALSE(ini::WriteSection(file, "A", {"[Evil]"}));
    EXPECT_FALSE(ini::WriteSection(file, "A", {"a=1\nb=2"}));
}

TEST(Ini, Utf16FilesStayUtf16) {
    bltest::TempDir dir;
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    // A new file on request.
    std::string file = dir / "w.ini";
    // The encoding argument counts only when there is no content to go by: a missing file here,
    // and a zero-byte one at the end of this test.
    ASSERT_TRUE(ini::WriteString(file, "Lang", "name", chinese.c_str(), IniEncoding::Utf16Le));
    EXPECT_EQ(dir.Read("w.ini"), Utf16LeFile("[Lang]\nname=" + chinese + "\n"));
    EXPECT_EQ(ini::GetString(file, "lang", "NAME"), chinese);

    // A file holding only the mark, as the set-up creates it, keeps UTF-16 whatever is asked.
    std::string bom = dir.Write("bom.ini", "\xFF\xFE");
    // UTF-8 is asked for and must be overruled: the two mark bytes alone are enough to settle the
    // encoding.
    ASSERT_TRUE(ini::WriteString(bom, "A", "k", "v", IniEncoding::Utf8));
    EXPECT_EQ(dir.Read("bom.ini"), Utf16LeFile("[A]\nk=v\n"));

    // An existing UTF-16 file with CR LF: other lines kept, new lines take CR LF.
    std::string crlf = dir.Write("crlf.ini", Utf16LeFile("; \xC3\xA9t\xC3\xA9\r\n[A]\r\nk=1\r\n"));
    // The first call replaces a value and the second adds a line, so both paths are checked for
    // keeping UTF-16 and CR LF.
    ASSERT_TRUE(ini::WriteString(crlf, "A", "k", chinese.c_str()));
    ASSERT_TRUE(ini::WriteString(crlf, "A", "j", "2"));
    EXPECT_EQ(dir.Read("crlf.ini"), Utf16LeFile("; \xC3\xA9t\xC3\xA9\r\n[A]\r\nk=" + chinese + "\r\nj=2\r\n"));

    // An empty (zero-byte) file is written as a new one.
    std::string empty = dir.Write("empty.ini", "");
    ASSERT_TRUE(ini::WriteString(empty, "A", "k", "v", IniEncoding::Utf16Le));
    EXPECT_EQ(dir.Read("empty.ini"), Utf16LeFile("[A]\nk=v\n"));
}

// Refused are section names that are null, blank or hold a line break, keys that would read back
// as a comment, a header or a different key, and values with a line break. A value such as
// "1\n[B]" would otherwise start a section of its own.
TEST(Ini, BadWritesAreRefused) {
    bltest::TempDir dir;
    const std::string before = "[A]\nk=v\n";
    std::string file = dir.Write("t.ini", before);
    struct {
        const char *section, *key, *value;
    } cases[] = {
        {nullptr, "k", "v"}, {"", "k", "v"},     {"  ", "k", "v"},      {"A\n[B]", "k", "v"},
        {"A", "", "v"},      {"A", "a=b", "v"}, {"A", ";k", "v"},      {"A", "[k]", "v"},
        {"A", "k", "1\n[B]"}, {"A", "k", "1\r2"}, {"A", "k\nx", "v"},
    };
    for (const auto& c : cases) {
        // Only section can be null in this table, and streaming a null char pointer is undefined,
        // hence the test for it alone.
        EXPECT_FALSE(ini::WriteString(file, c.section, c.key, c.value))
            << (c.section ? c.section : "null") << "/" << c.key << "/" << c.value;
    }
    EXPECT_EQ(dir.Read("t.ini"), before);
}

TEST(Ini, FailedWriteLeavesTheFileUnchanged) {
    bltest::TempDir dir;
    // The folder is a file: nothing can be created there.
    dir.Write("plain", "x");
    // A path component that is a regular file makes every attempt to create something under it
    // fail, for root as well.
    EXPECT_FALSE(ini::WriteString(dir / "plain/t.ini", "A", "k", "v"));
    // The destination is a folder.
    ASSERT_TRUE(MakeDirectories(dir / "folder.ini"));
    EXPECT_FALSE(ini::WriteString(dir / "folder.ini", "A", "k", "v"));
    EXPECT_TRUE(DirectoryExists(dir / "folder.ini"));

    // The new content cannot be written out (file size limit): the old file stays as it was and no
    // temporary file is left behind.
    const std::string before = "[A]\nk=v\n";
    std::string file = dir.Write("t.ini", before);
    ASSERT_TRUE(ini::WriteString(file, "A", "k", "v"));  // makes the lock file beforehand
    // The snapshot is taken after the write above, so that a lock file it may have made is not
    // mistaken for a leftover.
    auto entries = DirEntries(dir.path());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
    // the write fail with an error instead, so this must come before the limit is lowered.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard
    // limit again. The old content is 8 bytes and fits in 12; the new content would take 46.
    small.rlim_cur = 12;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = ini::WriteString(file, "A", "long", "a value well beyond twelve bytes");
    // The result is kept in ok and the limit and handler are put back before any check runs, since
    // a failing check's own output could hit the limit if it goes to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir.Read("t.ini"), before);
    EXPECT_EQ(DirEntries(dir.path()), entries);

    if (geteuid() != 0) {
        // A read-only folder (meaningless for root, who may write anyway).
        std::string ro = dir / "ro";
        ASSERT_TRUE(MakeDirectories(ro));
        std::string f = dir.Write("ro/t.ini", before);
        ASSERT_TRUE(ini::WriteString(f, "A", "k", "w"));  // creates the lock file while allowed
        // Without write permission on the folder no file can be created or renamed in it, although
        // t.ini itself stays writable.
        chmod(ro.c_str(), 0555);
        EXPECT_FALSE(ini::WriteString(f, "A", "k", "x"));
        // Permission is restored before the check, so that the folder's content can be removed
        // again afterwards.
        chmod(ro.c_str(), 0755);
        EXPECT_EQ(ini::GetString(f, "A", "k"), "w");
    }
}

// Four processes make 25 writes each to one file. A write reads the file, changes it and stores
// the result, so two overlapping writers without a common lock would lose keys. Odd k go to the
// shared section, 12 per process, which makes them compete within the same lines; the 13 even k go
// to a section of the process's own, which makes them compete in adding sections.
TEST(Ini, ConcurrentWritersLoseNothing) {
    bltest::TempDir dir;
    std::string file = dir.Write("shared.ini", "; shared\n[Common]\nseed=1\n");
    constexpr int kProcs = 4, kKeys = 25;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
                std::string sec = k % 2 ? "Common" : "Proc" + std::to_string(p);
                // The write stands on the left of &&, so it still runs after an earlier failure.
                ok = ini::WriteString(file, sec.c_str(), key.c_str(), std::to_string(k).c_str()) && ok;
            }
            // _exit ends the child on the spot, without returning into the test runner or
            // destroying its copy of dir, which the parent and the other children still use.
            _exit(ok ? 0 : 1);
        }
        kids.push_back(pid);
    }
    // All children must have finished before the file is loaded, and the exit status carries each
    // child's own result back.
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    EXPECT_EQ(ini.GetInt("Common", "seed", 0), 1);
    for (int p = 0; p < kProcs; ++p) {
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
            std::string sec = k % 2 ? "Common" : "Proc" + std::to_string(p);
            // The default of -1 differs from every k written, 0 included, so a lost key cannot
            // pass for a stored one.
            EXPECT_EQ(ini.GetInt(sec, key, -1), k) << sec << "/" << key;
        }
    }
    // Common plus one section per process, so 5.
    EXPECT_EQ(ini.SectionNames().size(), 1u + kProcs);
}

} // namespace
