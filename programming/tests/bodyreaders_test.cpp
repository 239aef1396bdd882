// The six readings of a chip body (the IDE's body database and the option digest's build of it,
// the programmer's driver table, the in-circuit engine's body record, the MTP file library and the
// device image builder) over every body line of the bundled driver file, PROGSPEC.ini and the fuzz
// corpus. All but the MTP file library cut the line with drvbody::BodyLine; where two keep the same field of a line
// they must read the same value, except in the decided cases listed below, each read apart on
// purpose. fuzz/corpus/drvbody/readers.seed holds the lines that were once read apart (a brace
// group with a comma, a blank value written in hexadecimal, an empty field).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chipdata/drvtext.h"
#include "chipinfo/bodyinfo.h"
#include "ddfmaker/app.h"
#include "drvtable/drvtable.h"
#include "icpbody/icpbody.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "drvbody/trimrc.h"
#include "progimage/body.h"
#include "records/cfgcodec.h"
#include "testing/tempdir.h"

namespace {

namespace fs = std::filesystem;

// What one reader made of one body line: quantity -> value.
using Reading = std::map<std::string, std::string>;
// One body line and what each reader made of it. A reader that refuses the line gets no entry, and
// a quantity a reader does not keep is left out of its Reading, so an absence is not taken for a
// disagreement.
struct Body {
    std::string line;
    std::map<std::string, Reading> readers;
};

// Values are compared as text, so numbers have to share this one spelling: 255 is "0xFF" whatever
// integer type held it. The argument widens to 64 bits, so a negative int would come out with
// sixteen digits, unlike the same bits held in a uint32_t.
std::string N(uint64_t v) { return plat::StrPrintf("0x%llX", static_cast<unsigned long long>(v)); }

// The chipinfo and icpbody trim tables both pass as a drvbody::TrimRc, so a difference in this
// text comes from the values and not from the formatting.
std::string TrimHead(const drvbody::TrimRc& t) {
    return N(t.selectorWord) + "." + N(t.selectorMask) + "{" + N(t.head3) + "," + N(t.head4) + "}," + N(t.listWord) +
           "." + N(t.listMask);
}
std::string TrimEntry(const drvbody::TrimRcEntry& e) {
    return N(e.code) + "," + N(e.second) + "," + N(e.flatWord) + "." + N(e.flatMask) + "," + N(e.fineWord) + "." +
           N(e.fineMask);
}
std::string TrimTail(const drvbody::TrimRc& t) {
    // Each value is followed by a comma, so the number of values shows in the text too: an empty
    // tail gives "" and a single zero gives "0x0,".
    std::string tail;
    for (uint32_t v : t.tail) tail += N(v) + ",";
    return tail;
}

// The inputs: every driver text of the tree that has a [Body] section.
std::vector<std::string> Inputs() {
    std::vector<std::string> files = {std::string(BL_SOURCE_DIR) + "/chips/plain/DriverMCU_2026_1.drv.txt",
                                      std::string(BL_SOURCE_DIR) + "/chips/DriverMCU/PROGSPEC.ini"};
    std::vector<std::string> corpus;
    // The directory walk has no defined order, so the corpus paths are sorted further down to keep
    // the listing the same from run to run. The two fixed files stay in front of them.
    for (const auto& e : fs::recursive_directory_iterator(std::string(BL_SOURCE_DIR) + "/fuzz/corpus")) {
        // Larger files are passed over before they are read, so a corpus entry above 200000 bytes
        // takes no part in the test even when it holds body lines.
        if (!e.is_regular_file() || e.file_size() > 200000) continue;
        std::optional<std::string> text = plat::ReadFileBytes(e.path().string());
        if (!text) continue;
        // Upper-casing a copy lets "[Body]" and "[body]" match alike. The search finds the text
        // anywhere in the file, so a match does not promise a usable section; a file without body
        // lines simply adds no bodies.
        std::string upper = *text;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        if (upper.find("[BODY]") != std::string::npos) corpus.push_back(e.path().string());
    }
    std::sort(corpus.begin(), corpus.end());
    files.insert(files.end(), corpus.begin(), corpus.end());
    return files;
}

std::string Relative(const std::string& path) { return fs::relative(path, BL_SOURCE_DIR).string(); }

class BodyReaders : public ::testing::Test {
protected:
    // Code that asks the environment for a temporary folder now lands in the test's own one. tmp_
    // is built before SetUp runs, so its own place does not depend on this setting.
    void SetUp() override { ::setenv("TMPDIR", tmp_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Every reader over one file; line number -> reader -> reading.
    std::map<int, Body> ReadAll(const std::string& plainPath) {
        std::map<int, Body> out;
        // This one parsed file supplies the body lines and also serves the drvtable, progimage and
        // ddfmaker readers, which look up further sections in it. The two chipinfo readers load
        // the file for themselves, once for each build.
        plat::IniFile work;
        work.Load(plainPath);
        chipinfo::UnicodeIni ide, digest;
        chipinfo::LoadUnicodeIniFile(ide, plainPath, chipinfo::IniBuild::Ide);
        chipinfo::LoadUnicodeIniFile(digest, plainPath, chipinfo::IniBuild::Digest);
        chipinfo::BODYPATTERNS idePatterns = chipinfo::BuildBodyPatterns(ide);
        chipinfo::BODYPATTERNS digestPatterns = chipinfo::BuildBodyPatterns(digest);
        std::string driver = tmp_ / "driver.drv";
        // The test calls ReadAll once for each input with the same tmp_, so the previous input's
        // driver is removed first. Otherwise a failed encoding could leave the in-circuit reader
        // looking at the wrong file.
        fs::remove(driver);
        // The in-circuit reader works from an encoded driver file. When encoding fails, the other
        // readers still run and the bodies of this file just have no "icp" reading.
        bool encoded = chipdata::EncodeCfgFile(plainPath.c_str(), driver.c_str()) == chipdata::CFG_OK;
        drvtable::CDriverTable table(tmp_.path(), tmp_.path());

        // The file's own count decides how many keys are tried, with 64 as the upper limit: a
        // count of 200 in a fuzz file still means body1 to body64.
        uint32_t count = std::min<uint32_t>(chipdata::ParseIniCount(work.GetString("Body", "count", "", 2000)), 64);
        std::set<std::string> seen;
        for (uint32_t i = 1; i <= count; ++i) {
            std::string line = work.GetString("Body", "body" + std::to_string(i), "", 2000);
            // A gap in the numbering is skipped without ending the loop. The map is keyed by the
            // number in the file, so a message for body7 means the key body7 even when body6 is
            // absent.
            if (line.empty()) continue;
            // CutFirstToken shortens the string it is given, so the name is cut from a copy and
            // the readers still get the whole line.
            std::string rest = line;
            std::string name = chipdata::CutFirstToken(rest, ',');
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            // The readers that look a body up by name take the first line of a name.
            bool first = seen.insert(upper).second;
            out[int(i)].line = line;
            auto& r = out[int(i)].readers;

            // Both passes use the same parser; the ini object, the patterns and the build flag
            // must change together, or one build's rules would be applied to the other's data.
            for (bool isDigest : {false, true}) {
                auto b = chipinfo::ParseBodyRecord(isDigest ? digest : ide, isDigest ? digestPatterns : idePatterns,
                                                   line, isDigest ? chipinfo::IniBuild::Digest : chipinfo::IniBuild::Ide);
                Reading& m = r[isDigest ? "digest" : "ide"];
                m["name"] = b->name;
                m["id1"] = N(b->param3 & 0xFFFF);
                // The low byte is recorded as a quantity of its own because the image builder
                // keeps no more than that. Comparing it with the full id1 would report a
                // difference for an id such as 0x1234, which it can only show as 0x34.
                m["id1Byte"] = N(b->param3 & 0xFF);
                m["id2"] = N(b->param4 & 0xFFFF);
                m["romWords"] = N(b->romSize);
                m["field8"] = N(b->param8);
                m["field10"] = N(b->eepromSize);
                // This and timeTableKey are recorded for the IDE build alone, so the digest has no
                // say in either quantity.
                if (!isDigest) m["field10Brace"] = N(b->eepromBlank);
                m["programmingIndex"] = N(b->programmingIndex);
                if (!isDigest) m["timeTableKey"] = N(b->param23 & 0xFF);
                if (b->trimRc) {
                    const chipinfo::TRIMRCTABLE& t = *b->trimRc;
                    m["trimHead"] = TrimHead(t);
                    // The list word and mask are part of trimHead already. They are repeated alone
                    // because the progimage reader supplies only this pair and could not be
                    // compared through the longer text.
                    m["trimList"] = N(t.listWord) + "." + N(t.listMask);
                    m["trimEntries"] = N(t.entries.size());
                    if (!t.entries.empty()) m["trimFirstEntry"] = TrimEntry(t.entries[0]);
                    m["trimTail"] = TrimTail(t);
                }
            }

            if (auto b = table.ParseBody(line, work)) {
                Reading& m = r["drvtable"];
                m["name"] = b->name;
                m["kind"] = N(b->kind);
                m["id1"] = N(b->idWord1 & 0xFFFF);
                m["id1Byte"] = N(b->idWord1 & 0xFF);
                m["id2"] = N(b->idWord2 & 0xFFFF);
                m["romWords"] = N(b->romWords);
                m["field8"] = N(b->optionWords);
                m["field10"] = N(b->eepromSize);
                m["field10Brace"] = N(b->eepromBlank);
                m["field11"] = N(b->extraAddress);
                m["programmingIndex"] = N(b->bodyClass);
                m["programming"] = N(b->programming[0]) + "," + N(b->programming[1]) + "," + N(b->programming[2]);
                m["timeTableKey"] = N(b->timeTableKey & 0xFF);
                m["timeTableItem15Bit0"] = N(b->timeTableBit0);
                m["timeTableItem23"] = N(b->timeTableVersion);
                // Without a Trim_RC line for this body there is nothing in the file behind
                // trimValues, so they are recorded only when the line exists. The text has the
                // same layout as the icp reader's trimFirstEntry.values, which is what makes the
                // two comparable.
                if (!work.GetString("Trim_RC", b->name, "", 2000).empty())
                    m["trimFirstEntry.values"] = N(b->trimValues[0]) + "." + N(b->trimValues[1]) + "," +
                                                 N(b->trimValues[2]) + "." + N(b->trimValues[3]);
                m["field24"] = N(b->romWidth);
                m["field32"] = b->text;
            }

            // A lookup by name for the second line of a duplicated name would give the first
            // line's body, and the comparison would then set two different lines against each
            // other.
            if (encoded && first) {
                if (auto b = icpbody::ReadIcpBodyByName(name, driver, false)) {
                    Reading& m = r["icp"];
                    m["name"] = b->name;
                    m["kind"] = N(b->kind);
                    m["id1"] = N(b->idWord1 & 0xFFFF);
                m["id1Byte"] = N(b->idWord1 & 0xFF);
                    m["id2"] = N(b->idWord2 & 0xFFFF);
                    m["romWords"] = N(b->programWords);
                    m["field8"] = N(b->optionWords);
                    m["field10"] = N(b->extraWords);
                    m["field11"] = N(b->dataAddress);
                    m["programmingIndex"] = N(b->programmingIndex);
                    m["programming"] =
                        N(b->programming[0]) + "," + N(b->programming[1]) + "," + N(b->programming[2]);
                    m["timeTableKey"] = N(b->timeTableIndex);
                    m["timeTableItem15Bit0"] = N(b->timeTableFlag);
                    if (b->trimRc) {
                        const icpbody::IcpTrimRc& t = *b->trimRc;
                        m["trimHead"] = TrimHead(t);
                        m["trimList"] = N(t.listWord) + "." + N(t.listMask);
                    m["trimList"] = N(t.listWord) + "." + N(t.listMask);
                        m["trimEntries"] = N(t.entries.size());
                        if (!t.entries.empty()) {
                            const icpbody::TrimRcEntry& e = t.entries[0];
                            m["trimFirstEntry"] = TrimEntry(e);
                            m["trimFirstEntry.values"] =
                                N(e.flatWord) + "." + N(e.flatMask) + "," + N(e.fineWord) + "." + N(e.fineMask);
                        }
                        m["trimTail"] = TrimTail(t);
                    }
                    m["field24"] = N(b->romWidth);
                    m["field32"] = b->text;
                }
            }

            {
                // The handler fills the record it was given, here and in the later Parse calls, so
                // record must outlive h and is made afresh for each line to keep nothing from the
                // one before.
                progimage::BodyRecord record;
                progimage::CBody8Handler h(record);
                if (h.ParseBodyLine(line)) {
                    const progimage::BodyHead& head = record.head;
                    Reading& m = r["progimage"];
                    std::string n;
                    // The name is a fixed array of 16-bit characters; the zero ones are dropped,
                    // so unused places do not end up in the string. Each remaining character is
                    // narrowed to one byte.
                    for (char16_t c : head.name)
                        if (c) n.push_back(char(c));
                    m["name"] = n;
                    m["field2"] = N(head.type);
                    m["id1"] = N(head.productId & 0xFFFF);
                m["id1Byte"] = N(head.productId & 0xFF);
                    m["id2"] = N(head.optionId & 0xFFFF);
                    m["romWords"] = N(head.romWords);
                    m["field8"] = N(head.optionWords);
                    m["field10"] = N(head.eepromSize);
                    m["field10Brace"] = N(head.eepromBlank);
                    m["field11"] = N(head.extraAddress);
                    m["programmingIndex"] = N(head.chipKind);
                    m["timeTableKey"] = N(head.timeTableKey);
                    m["field24"] = N(head.romWidth);
                    m["field32"] = head.bodyText;
                    auto get = [&](const char* section, const std::string& key) {
                        return work.GetString(section, key, "", 1000);
                    };
                    // The body line holds only keys into other sections. The programming index
                    // from the line picks the Programming entry, and the time table key picks the
                    // TimeTable entry below; a refused entry leaves its quantity out.
                    if (h.ParseProgramming(get("Programming", std::to_string(head.chipKind)))) {
                        const auto& p = record.programming.bytes;
                        m["programming"] = N(p[0]) + "," + N(p[1]) + "," + N(p[2]);
                    }
                    // The entries count from zero, so item 23 of the time table is entries[22].
                    if (h.ParseTimeTable(get("TimeTable", std::to_string(head.timeTableKey))))
                        m["timeTableItem23"] = N(record.timeTable.entries[22]);
                    if (std::string rc = get("Trim_RC", n); !rc.empty() && h.ParseRcTrim(rc, {})) {
                        const progimage::RcTrimRecord& t = record.rcTrim;
                        m["trimList"] = N(t.second[0]) + "." + N(t.second[1]);
                    }
                }
            }

            {
                // Each body gets a folder of its own, removed at the end of the block, so nothing
                // written for one line can be picked up by the next.
                bltest::TempDir folder;
                ddfmaker::DeviceImageApp app(folder.path(), folder.path());
                // The application's messages are swallowed; otherwise a refused fuzz line could
                // report itself through show. Refusal is seen from a result other than 1.
                app.show = [](const std::string&) {};
                if (app.readBody(line, work, 0, 0, 0, {}) == 1) {
                    const ddfmaker::DeviceImageBuilder& b = app.builder;
                    Reading& m = r["ddfmaker"];
                    m["field2"] = N(uint32_t(b.getNumericParam(0, 0)));
                    m["id1Byte"] = N(b.fieldValue("PID", 0));  // the image keeps one byte
                    m["programmingIndex"] = N(b.fieldValue("PromIndx", 0) & 0xFF);
                    m["programming"] = N(b.fieldValue("DataCLK", 0)) + "," + N(b.fieldValue("AddrCLK", 0));
                    m["timeTableKey"] = N(uint32_t(b.getNumericParam(44, 0)) & 0xFF);
                }
            }
        }
        return out;
    }

    bltest::TempDir tmp_;
};

// The comma field n of a body line (1 is the name), trimmed and upper-cased.
std::string Field(const std::string& line, int n) {
    std::string rest = line, f;
    // Each pass cuts one token off the front and the last one stays in f. For "AB,2,34h" and n = 3
    // the tokens are "AB", "2" and "34h", and the upper-casing below gives "34H".
    for (int i = 0; i < n; ++i) f = chipdata::CutFirstToken(rest, ',');
    std::transform(f.begin(), f.end(), f.begin(), ::toupper);
    return f;
}

// Which comma field a quantity comes from, counted from 1 as Field counts. Only the number rule
// below uses it, so a quantity missing here can't be excused by that rule; id1 and id1Byte share
// field 3.
const std::map<std::string, int> kFieldOf = {{"id1", 3},  {"id1Byte", 3},          {"id2", 4},
                                             {"romWords", 6}, {"field8", 8},       {"field10", 10},
                                             {"field11", 11}, {"programmingIndex", 21}, {"timeTableKey", 23}};

using Values = std::map<std::string, std::string>;  // reader -> value

// Readers without a value are passed over, so the answer is also true when none or just one of the
// named readers has the quantity.
bool Agree(const Values& v, std::initializer_list<const char*> readers) {
    std::set<std::string> seen;
    for (const char* r : readers)
        if (auto it = v.find(r); it != v.end()) seen.insert(it->second);
    return seen.size() <= 1;
}

// The readers read these apart on purpose; each row names the case and why it stays.
struct Decided {
    // The rows hold plain function pointers, so a covers lambda can't capture anything and must
    // decide from its three arguments. A row's address serves as its identity in the test.
    const char* what;
    bool (*covers)(const std::string& quantity, const std::string& line, const Values& v);
};
const Decided kDecided[] = {
    {"a number written \"..H\" or with \"0x\" inside: the IDE reads only a leading 0x as hexadecimal and the "
     "option digest a 0x anywhere, the programmer's readers also an H (each reader's own number rule)",
     [](const std::string& q, const std::string& line, const Values& v) {
         auto f = kFieldOf.find(q);
         if (f == kFieldOf.end()) return false;
         std::string text = Field(line, f->second);
         // The text is upper-cased, so one spelling of each mark is enough. "12H" is marked by its
         // H; "0X12" is not marked, because rfind at position 0 finds the prefix at the very
         // start, where it is no special case.
         bool marked = text.find('H') != std::string::npos ||
                       (text.find("0X") != std::string::npos && text.rfind("0X", 0) != 0);
         // The mark alone is no excuse: the four programmer-side readers must still agree among
         // themselves, which leaves only the two chipinfo builds free to differ.
         return marked && Agree(v, {"drvtable", "icp", "progimage", "ddfmaker"});
     }},
    {"field 2 of 14, or above 255: the programmer's kind takes the low byte and maps 14 to 1, the in-circuit "
     "engine's the whole number and 14 to 0",
     [](const std::string& q, const std::string& line, const Values&) {
         if (q != "kind") return false;
         // Field 2 is parsed anew from the line and not taken from a reader's result. So 14 and
         // 300 are covered, while two readings of 13 that differ stay undecided.
         uint32_t type = chipdata::ParseIniNumber(Field(line, 2));
         return type == 14 || type > 0xFF;
     }},
    {"the in-circuit engine's record keeps the name upper-cased",
     [](const std::string& q, const std::string&, const Values& v) {
         if (q != "name" || !v.count("icp")) return false;
         for (const auto& [reader, value] : v)
             if (!plat::IEquals(value, v.at("icp"))) return false;
         return true;
     }},
    {"an empty field or a comma inside a brace group: the MTP file library turns the commas into blanks and "
     "counts a run of them as one separator, so its fields behind such a place move up (its own item rule)",
     [](const std::string&, const std::string& line, const Values& v) {
         // Blanks are removed first so that ", ," counts as an empty field just as ",," does.
         std::string packed;
         for (char c : line)
             if (c != ' ') packed += c;
         bool emptyField = packed.find(",,") != std::string::npos;
         size_t open = packed.find('{');
         // Only the first brace group is looked at. In "A,{1,2},3" the comma at 4 comes before the
         // brace at 6, so it counts; in "A,{1},2" the next comma, at 5, lies behind the brace at
         // 4.
         bool braceComma = open != std::string::npos && packed.find(',', open) < packed.find('}', open);
         if (!(emptyField || braceComma) || !v.count("progimage")) return false;
         // Taking progimage out and asking the rest for a single value keeps this row from hiding
         // a difference between any other two readers on the same line.
         Values others = v;
         others.erase("progimage");
         std::set<std::string> seen;
         for (const auto& [reader, value] : others) seen.insert(value);
         return seen.size() <= 1;
     }},
    {"field 32 is cut to its record's width: 9 characters in the programmer's, 10 in the engine's",
     [](const std::string& q, const std::string& line, const Values& v) {
         if (q != "field32") return false;
         // Field 32 is taken as everything behind the last comma. Each reading must be a prefix of
         // it: for "ABCDEFGHIJKL" both "ABCDEFGHI" (9) and "ABCDEFGHIJ" (10) pass, while a changed
         // character fails.
         std::string whole = line.substr(line.find_last_of(',') + 1);
         for (const auto& [reader, value] : v)
             if (whole.rfind(value, 0) != 0) return false;
         return v.count("drvtable") && v.at("drvtable").size() <= 9 && (!v.count("icp") || v.at("icp").size() <= 10);
     }},
};

// decided points at a row of kDecided, which lives as long as the program. A null pointer marks a
// difference that makes the test fail.
struct Disagreement {
    std::string text;
    const Decided* decided = nullptr;
};

// "<file> body<i> <quantity>: reader=value ..." for every quantity that readers read apart.
std::vector<Disagreement> Disagreements(const std::string& file, int index, const Body& body) {
    // The readings are turned round from reader -> quantity to quantity -> reader, so that the
    // values to be compared stand together.
    std::map<std::string, Values> byQuantity;
    for (const auto& [reader, reading] : body.readers)
        for (const auto& [quantity, value] : reading) byQuantity[quantity][reader] = value;
    std::vector<Disagreement> out;
    for (const auto& [quantity, values] : byQuantity) {
        std::set<std::string> distinct;
        for (const auto& [reader, value] : values) {
            // The image builder keeps only the first two programming numbers.
            std::string v = value;
            // Cutting at the last comma turns "0x1,0x2,0x3" into "0x1,0x2", the form the image
            // builder records. Only the comparison uses the shortened text; the message and the
            // decided rows get the full values.
            if (quantity == "programming" && reader != "ddfmaker") v = v.substr(0, v.rfind(','));
            distinct.insert(v);
        }
        if (distinct.size() < 2) continue;
        Disagreement d;
        d.text = Relative(file) + " body" + std::to_string(index) + " " + quantity + ":";
        for (const auto& [reader, value] : values) d.text += " " + reader + "=" + value;
        // The loop does not stop at a match, so where several rows cover a difference the last one
        // is kept and is the one marked as used. The order of the rows can therefore matter to the
        // final check.
        for (const Decided& c : kDecided)
            if (c.covers(quantity, body.line, values)) d.decided = &c;
        out.push_back(std::move(d));
    }
    return out;
}

TEST_F(BodyReaders, ReadEveryBodyAlikeSaveTheDecidedCases) {
    std::string undecided, listing;
    std::set<const Decided*> used;
    size_t bodies = 0;
    for (const std::string& file : Inputs()) {
        SCOPED_TRACE(file);
        for (const auto& [index, body] : ReadAll(file)) {
            ++bodies;
            for (const Disagreement& d : Disagreements(file, index, body)) {
                // The listing holds decided and undecided differences alike and is printed even
                // when the test passes, so a reader of the log can see what the rows excuse.
                listing += d.text + (d.decided ? "  (decided)\n" : "\n");
                if (d.decided)
                    used.insert(d.decided);
                else
                    undecided += d.text + "\n";
            }
        }
    }
    std::cout << listing;
    // Guards against passing on nothing, for instance when the inputs are not found under the
    // source folder.
    EXPECT_GT(bodies, 10u) << "the inputs hold body lines";
    EXPECT_EQ(undecided, "") << "readers that read a body apart";
    // A row that no input needs fails the test as well. Removing a corpus file or making two
    // readers agree may thus call for removing a row here.
    for (const Decided& c : kDecided) EXPECT_TRUE(used.count(&c)) << "no input shows the decided case: " << c.what;
}

} // namespace
