#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mnemox/arena.h"
#include "mnemox/chipfmt.h"
#include "mnemox/names.h"
#include "unit_fixture.h"

namespace {

using namespace mnemox;

TEST(AsmNames, CaseSensitiveNamesKeepChipWordsCaseFree) {
    asmtest::AsmFixture f;
    NameStore& n = f.a().names;
    n.SetCaseSensitive(true);
    NameEntry* loop1 = n.Find("Loop", true);
    NameEntry* loop2 = n.Find("LOOP", true);
    ASSERT_TRUE(loop1 && loop2);
    EXPECT_NE(loop1, loop2);
    EXPECT_EQ(n.Find("Loop", false), loop1);
    EXPECT_EQ(n.Find("mov", false), n.Find("MOV", false));
    EXPECT_EQ(n.Find("mov", false)->kind, kNameMnemonic);
    n.SetCaseSensitive(false);
    EXPECT_EQ(n.Find("loop", false), loop2);
}

TEST(AsmNames, ManyNamesStayApartAndFoundAcrossTheTableGrowing) {
    for (size_t reserved : {size_t{0}, size_t{3000}}) {
        asmtest::AsmFixture f;
        NameStore& n = f.a().names;
        n.SetCaseSensitive(true);
        // Room made for names at once (with the chip's words in already), then outgrown.
        n.Reserve(reserved);
        // Names alike but for one character, or for case only, well past the table's first size.
        std::vector<NameEntry*> upper, lower;
        for (int i = 0; i < 5000; ++i) {
            std::string s = "L" + std::to_string(i);
            upper.push_back(n.Find(s, true));
            s[0] = 'l';
            lower.push_back(n.Find(s, true));
            ASSERT_TRUE(upper.back() && lower.back());
            ASSERT_NE(upper.back(), lower.back());
        }
        for (int i = 0; i < 5000; ++i) {
            std::string s = "L" + std::to_string(i);
            EXPECT_EQ(n.Find(s, false), upper[static_cast<size_t>(i)]);
            EXPECT_EQ(n.Find(s, false, true), upper[static_cast<size_t>(i)]);  // any kind: the upper-case spelling
            s[0] = 'l';
            EXPECT_EQ(n.Find(s, false), lower[static_cast<size_t>(i)]);
            EXPECT_EQ(lower[static_cast<size_t>(i)]->name, s);
        }
        EXPECT_EQ(n.Find("L5000", false), nullptr);
        EXPECT_EQ(n.Find("MOV", false)->kind, kNameMnemonic);
    }
}

TEST(AsmNames, ShortNamesOfEveryLengthFindTheirOwnEntryInAnyCase) {
    asmtest::AsmFixture f;
    NameStore& n = f.a().names;
    // Prefixes of one another from one to twelve characters, names apart only past the eighth
    // character, letters past 'z' and bytes from 0x80 (not folded), names alike but for zeros at
    // their end, among many other names alike in their first four characters that take the places
    // of the short names found last.
    const std::vector<std::string> names = {"A", "AB", "ABC", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH",
                                            "ABCDEFGHI", "ABCDEFGHIJKL", "ABCDEFGHJ", "B@_?Z", "X\xC3\xA9", "X\xC3\x89",
                                            "Z{", "Z[", "A1", "A10", "A100", std::string("AB\0", 3),
                                            std::string("\0", 1), std::string("A\0B", 3)};
    std::vector<NameEntry*> made;
    for (const std::string& s : names) made.push_back(n.Find(s, true));
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> others;
    for (char a : digits) {
        for (char b : digits) {
            others.push_back(std::string("QRST") + a + b);
            others.push_back(std::string("QRST") + a + b + a);
        }
    }
    std::vector<NameEntry*> otherMade;
    for (const std::string& s : others) otherMade.push_back(n.Find(s, true));
    for (int round = 0; round < 3; ++round) {
        for (size_t i = static_cast<size_t>(round); i < others.size(); i += 3) {
            ASSERT_EQ(n.Find(others[i], false), otherMade[i]) << others[i];
            ASSERT_EQ(n.Find(others[others.size() - 1 - i], false), otherMade[others.size() - 1 - i]);
        }
        for (size_t k = 0; k < names.size(); ++k) {
            std::string lower = names[k];
            for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            ASSERT_TRUE(made[k]);
            EXPECT_EQ(n.Find(names[k], false), made[k]) << names[k];
            EXPECT_EQ(n.Find(lower, false), made[k]) << lower;
            EXPECT_EQ(n.Find(lower, true, true), made[k]) << lower;
            EXPECT_EQ(made[k]->name, names[k]);
        }
    }
    for (size_t k = 0; k < names.size(); ++k) {
        for (size_t j = k + 1; j < names.size(); ++j) EXPECT_NE(made[k], made[j]) << names[k] << " " << names[j];
    }
    EXPECT_EQ(n.Find("ABCDEFGHIJ", false), nullptr);
    EXPECT_EQ(n.Find("x\xC3\xA9", false), made[12]);
}

TEST(AsmNames, NamesFoundMissingAndEnteredLaterStayApart) {
    // Between a name found missing and its entry being made (in other case letters): nothing,
    // other names entered, the table grown, or another name found missing.
    enum Between { kNothing, kOthersEntered, kGrown, kOtherMissing };
    for (Between between : {kNothing, kOthersEntered, kGrown, kOtherMissing}) {
        asmtest::AsmFixture f;
        NameStore& n = f.a().names;
        std::vector<std::pair<std::string, NameEntry*>> made;
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "M" + std::to_string(i);
            const std::string written = "m" + std::to_string(i);
            ASSERT_EQ(n.Find(written, false), nullptr) << name;
            switch (between) {
            case kOthersEntered:
                for (int k = 0; k < 6; ++k) {
                    std::string other = "N" + std::to_string(i) + "_" + std::to_string(k);
                    made.emplace_back(other, n.Find(other, true));
                }
                break;
            case kGrown: n.Reserve(static_cast<size_t>(1000 + 50 * i)); break;
            case kOtherMissing: ASSERT_EQ(n.Find("N" + std::to_string(i), false), nullptr); break;
            case kNothing: break;
            }
            ASSERT_EQ(n.Find(written, false), nullptr) << name;
            made.emplace_back(name, n.Find(name, true));
            ASSERT_EQ(n.Find(written, false), made.back().second) << name;
        }
        std::set<const NameEntry*> distinct;
        for (const auto& [name, e] : made) {
            ASSERT_TRUE(e) << name;
            EXPECT_EQ(n.Find(name, false), e) << name;
            EXPECT_EQ(e->name, name);
            distinct.insert(e);
        }
        EXPECT_EQ(distinct.size(), made.size());
    }
}

TEST(AsmNames, LongNamesCompareByTheirFirst31Characters) {
    asmtest::AsmFixture f;
    NameStore& n = f.a().names;
    std::string a(40, 'A');
    std::string b = std::string(31, 'A') + "XYZ";
    NameEntry* e = n.Find(a, true);
    EXPECT_EQ(n.Find(b, false), e);
    EXPECT_EQ(e->name.size(), 31u);
}

TEST(AsmNames, SectionsReopenOrClash) {
    ModuleTables t;
    NameEntry s1, s2;
    uint32_t msg = 0;
    uint8_t common = MakeAttr(kAlignByte, kCombCommon);
    EXPECT_EQ(t.OpenSection(&s1, "S1", 6, kClassCode, common, 0, &msg), 1u);
    EXPECT_EQ(t.OpenSection(&s1, "S1", 6, kClassCode, common, 0, &msg), 1u);
    EXPECT_EQ(msg, 0u);
    // The same name as an absolute section.
    EXPECT_EQ(t.OpenSection(&s1, "S1", 6, kClassCode, MakeAttr(kAlignAbsolute, kCombPrivate), 0x100, &msg), 0u);
    EXPECT_EQ(msg, 20u);
    // Another class is another section.
    msg = 0;
    EXPECT_EQ(t.OpenSection(&s1, "S1", 6, kClassData, common, 0, &msg), 2u);
    // A private section beside a COM_L one of the same name is passed over: a new entry.
    uint8_t priv = MakeAttr(kAlignByte, kCombPrivate);
    EXPECT_EQ(t.OpenSection(&s2, "S2", 7, kClassCode, MakeAttr(kAlignByte, kCombComL), 0, &msg), 3u);
    EXPECT_EQ(t.OpenSection(&s2, "S2", 7, kClassCode, priv, 0, &msg), 4u);
    EXPECT_EQ(msg, 0u);
}

TEST(AsmNames, BankAssignmentsBeforeAndAfterTheSection) {
    MachineDesc m;
    m.romBanks = 2;
    m.ram.push_back(RamRange{0x000, 0x0FF, 0});
    m.ram.push_back(RamRange{0x100, 0x1FF, 0});
    ModuleTables t;
    NameEntry a, b;
    uint32_t msg = 0;
    t.AssignBank(&a, "A", 6, kClassCode, 1, m, &msg);
    EXPECT_EQ(msg, 0u);
    ASSERT_EQ(t.sections.size(), 1u);
    EXPECT_FALSE(t.sections[0].defined);
    EXPECT_EQ(t.OpenSection(&a, "A", 6, kClassCode, MakeAttr(kAlignByte, kCombPrivate), 0, &msg), 1u);
    EXPECT_EQ(t.sections[0].bank, 1u);
    EXPECT_TRUE(t.sections[0].defined);
    // Once opened, a different bank comes too late.
    t.AssignBank(&a, "A", 6, kClassCode, 0, m, &msg);
    EXPECT_EQ(msg, 54u);
    msg = 0;
    t.AssignBank(&b, "B", 7, kClassCode, 2, m, &msg);
    EXPECT_EQ(msg, 50u);
    EXPECT_EQ(t.sections.back().bank, 0u);
    msg = 0;
    t.AssignBank(&b, "B", 7, kClassCode, 1, m, &msg);
    EXPECT_EQ(msg, 49u);
    msg = 0;
    t.AssignBank(&b, "B", 7, kClassData, 1, m, &msg);
    EXPECT_EQ(msg, 0u);
    t.AssignBank(&b, "B", 7, kClassData, 2, m, &msg);
    EXPECT_EQ(msg, 50u);
}

TEST(AsmNames, NamesListKeepsOneIndexPerEntry) {
    asmtest::AsmFixture f;
    NamesList& l = f.a().tables.names;
    NameEntry* code = f.a().names.Find("CODE", false);
    EXPECT_EQ(l.IndexOf(code), kClassCode);
    EXPECT_EQ(l.IndexOf(f.a().names.Find("EEPROM", false)), kClassEeprom);
    NameEntry* s = f.a().names.Find("SEC", true);
    EXPECT_EQ(l.IndexOf(s), 0u);
    EXPECT_EQ(l.Add(s), 6u);
    EXPECT_EQ(l.Add(s), 6u);
}

TEST(AsmNames, AddressChecks) {
    MachineDesc m;
    m.romStart = 0;
    m.romEnd = 0x2FFF;
    m.ram.push_back(RamRange{0x000, 0x07F, 0});
    m.ram.push_back(RamRange{0x100, 0x17F, 0});
    EXPECT_EQ(CheckCodeSpace(m, 0x1000, 0), 0u);
    EXPECT_EQ(CheckCodeSpace(m, 0x1000, 1), 0u);
    EXPECT_EQ(CheckCodeSpace(m, 0x1001, 1), 36u);
    EXPECT_EQ(CheckCodeSpace(m, 8193, 0), 36u);
    EXPECT_EQ(CheckDataSpace(m, 0x10, 0, false, 0), 0u);
    EXPECT_EQ(CheckDataSpace(m, 0x90, 0, false, 0), 35u);
    EXPECT_EQ(CheckDataSpace(m, 0x10, 1, true, 0x20), 0u);
    EXPECT_EQ(CheckDataSpace(m, 0x10, 2, false, 0), 35u);
}

TEST(AsmArena, RequestsThatNoBlockHoldsAreRefused) {
    StorageArena a;
    EXPECT_NE(a.Alloc(100), nullptr);
    EXPECT_NE(a.Alloc(StorageArena::kBlockRoom - 64), nullptr);
    EXPECT_EQ(a.blocks(), 2u);
    EXPECT_EQ(a.Alloc(StorageArena::kBlockSize), nullptr);
    EXPECT_EQ(a.Alloc(70000), nullptr);
    bool ok = true;
    std::string big(40000, 'x');
    EXPECT_TRUE(a.Copy(big, &ok).empty());
    EXPECT_FALSE(ok);
    std::string_view c = a.Copy("hello", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c, "hello");
}

} // namespace
