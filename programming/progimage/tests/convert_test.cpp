// What converting and updating an image settle through progimage.so's exports: the guard bit and
// the five-volt flag by the programming voltages, flag 2 by the writer and its connector, and the
// flags of the body's trim data, checked CRC and identification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/text.h"
#include "progimage/bodydb.h"
#include "progimage/exports.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace progimage;

struct Body {
    const char* voltage = "5.3";  // time-table items 22 to 25
    int features = 0;
    bool rcTrim = false;
    int optionId = 1;
};

// One body of 0x400 program words and 32 option words (chip kind 1), whose guard bit is option
// word 2 bit 0.
std::string Configuration(const Body& b) {
    // Each field starts as "0" and the lines below set those that differ.
    std::vector<std::string> f(32, "0");
    f[0] = "QXC100";
    f[2] = "0x0481";
    // The id goes in as decimal text. 0x1320 becomes 4896, whose low twelve bits are 0x320, the
    // 800 that its case names.
    f[3] = std::to_string(b.optionId);
    f[5] = "0x400";
    f[6] = "0x8000";
    f[7] = "0x20";
    f[20] = "1";
    f[22] = "1";
    f[28] = std::to_string(b.features);
    f[31] = "T";
    std::string line, table;
    // The comma depends on what has been gathered so far, so the first field must not be empty.
    // The table below can start with any value because it goes by the index.
    for (auto& s : f) line += (line.empty() ? "" : ",") + s;
    for (int i = 0; i < 27; ++i) table += (i ? "," : "") + std::string(i >= 22 && i <= 25 ? b.voltage : "0");
    std::string text = "[Body]\ncount=1\nbody1=" + line + "\n[EEData]\n1=EE,1,2,3\n[Programming]\n1=4,4,0\n"
                       "[TimeTable]\n1=" + table + "\n[ConditionalCheck]\nQXC100=2,0x1,{0x10}\n"
                       "[BodyPinConfig]\nQXC100=1,1\n[PinConfigTable]\nconfig1=0,PDIP20,0x20\n";
    // Without this section the body has no RC trim data. The 11 that ends the line is the value
    // the cases with trim data expect in writer item 10.
    if (b.rcTrim)
        text += "[TRIM_RC]\nQXC100=0x10.0x2{1,2,3},0x11.3{1,2,7,4,5.1,6.2},1,5,2,3,4,5,6,7,8,9.9,0x1.0x2{abc},11\n";
    return text;
}

// Writes the text as UTF-16 code units, low byte first. It adds no terminating zero and checks no
// size, so the block needs room for the text and zeros after it.
void PutWide(uint8_t* block, size_t at, const std::string& text) {
    std::u16string wide = plat::Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        block[at + 2 * i] = uint8_t(wide[i]);
        block[at + 2 * i + 1] = uint8_t(wide[i] >> 8);
    }
}

// A bit of the host's converted option copy.
void SetOptionBit(ImageRecord& r, size_t word, int bit, bool on) {
    // Option words are stored low byte first: word 2 bit 0 is bit 0 of byte 4, and bit 8 of that
    // word would be bit 0 of byte 5.
    uint8_t& b = r.converted.optionCopy[2 * word + size_t(bit / 8)];
    b = uint8_t(on ? b | 1 << (bit % 8) : b & ~(1 << (bit % 8)));
}

// Each case builds its own body, has the library make a new image from it and then plays the host:
// it writes into the shared image record and calls the exports that take the change over. Cases
// with writer 0 and no host changes show what NewFile settles alone.
TEST(ProgimageConvert, FlagsSettledByVoltagesWriterAndBody) {
    struct Case {
        const char* what;
        Body body;
        uint32_t writer;     // the host's writer flag, 0 for none
        bool hostGuard;      // the host sets the guard bit before updating
        bool hostItem35;     // ... and the gang writer's item 35
        // writer item 10: the RC trim's tail item 11 from the body, 1 when the body has no trim data
        int guard, fiveVolt, flag2, trimData, checkedCrc, item10;
    } cases[] = {
        {"a programming voltage below 880 sets the guard bit", {"3.3"}, 0, false, false, 1, 0, 0, 0, 1, 0},
        {"5.3 V leaves it clear", {"5.3"}, 0, false, false, 0, 0, 0, 0, 1, 0},
        {"five volts: supply, RC trim data, guard bit, an ICP connector", {"5.3", 4, true}, 0x1000, true, false,
         1, 1, 1, 1, 1, 11},
        {"without an ICP connector flag 2 goes", {"5.3", 4, true}, 0x200, true, false, 1, 1, 0, 1, 1, 11},
        {"without the supply bits no five volts", {"5.3", 0, true}, 0x1000, true, false, 1, 0, 0, 1, 1, 11},
        {"without RC trim data no five volts, and writer item 10 is set", {"5.3", 4, false}, 0x1000, true, false,
         1, 0, 0, 0, 1, 1},
        {"a gang writer's item 35 puts the guard bit into flag 2", {"3.3"}, 0x4, false, true, 1, 0, 1, 0, 1, 1},
        {"option id 800 has no checked CRC", {"5.3", 0, false, 0x1320}, 0, false, false, 0, 0, 0, 0, 0, 0},
        {"nor has 1048", {"5.3", 0, false, 1048}, 0, false, false, 0, 0, 0, 0, 0, 0},
    };
    // Declared before the environment and the module, so it is destroyed after them. The
    // configuration home lies inside it, which keeps the user's own settings out of the test.
    bltest::TempDir dir;
    bltest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
    bltest::ScopedEnv bin{"QXBIN", BL_BIN_DIR};
    plat::Module module;
    ASSERT_TRUE(module.Load("progimage.dll", {bltest::BinDir()})) << module.errorText();
    // The function types come from the exports header, so a changed signature there also changes
    // the calls made here.
    auto init = module.Symbol<decltype(&InitDll)>("InitDll");
    auto newFile = module.Symbol<decltype(&NewFile)>("NewFile");
    auto convert = module.Symbol<decltype(&CovertData)>("CovertData");
    auto update = module.Symbol<decltype(&UpdateCovertData)>("UpdateCovertData");
    auto release = module.Symbol<decltype(&ReleaseResource)>("ReleaseResource");
    ASSERT_TRUE(init && newFile && convert && update && release);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plain = dir.Write("chip.txt", Configuration(c.body)), encoded = dir / "chip.cfg";
        // The loop variable is a reference, so its distance from the array's start is the case
        // number: 0.db, 1.db and so on. Each case thus fills a database of its own.
        const std::string database = dir / (std::to_string(&c - cases) + ".db");
        ASSERT_EQ(chipdata::EncodeCfgFile(plain.c_str(), encoded.c_str()), 0);
        auto db = SQLiteDB::Open(database, "Body8", SQLiteDB::kBodies8, true);
        ASSERT_TRUE(db && db->FillTable("Body8", plain));
        // Drops the test's own handle before the library is pointed at the same file.
        db.reset();

        ImageHandle h{0, nullptr, nullptr};
        ASSERT_EQ(init(1, &h), 0);
        auto* settings = static_cast<uint8_t*>(h.pSettings);
        // The database, configuration and table have to be in the settings block before NewFile is
        // called, as the body is looked up through them.
        PutWide(settings, kDatabaseAt, database);
        PutWide(settings, kConfigurationAt, encoded);
        PutWide(settings, kTableAt, "Body8");
        int index = -1;
        // The ten remaining units are zero and end the name.
        char16_t name[16] = {u'Q', u'X', u'C', u'1', u'0', u'0'};
        ASSERT_EQ(newFile(0, &index, name, &h), 0);
        // This is the library's own record, not a copy: writes through it are the host's changes,
        // and it must not be used after the release below.
        auto& r = *static_cast<ImageRecord*>(h.pImage);
        if (c.writer) {
            r.writerFlag = c.writer;
            ASSERT_EQ(update(&h), 0);
            ASSERT_EQ(convert(&h), 0);
        }
        if (c.hostGuard || c.hostItem35) {
            // This also clears the bit. In the 3.3 V case hostGuard is false, yet the guard bit is
            // expected to be 1 after the update, because the voltage sets it again.
            SetOptionBit(r, 2, 0, c.hostGuard);
            // Set beforehand so that an expected 0, as with writer 0x200, shows that the update
            // took the flag away.
            r.facts.flag2 = 1;
            uint8_t one = 1;
            if (c.hostItem35) {
                EXPECT_EQ(r.writerParams.SetItem(35, &one, 1), 1u);
            }
            ASSERT_EQ(update(&h), 0);
        }
        EXPECT_EQ(r.facts.guardBit, c.guard);
        EXPECT_EQ(r.fiveVolt, c.fiveVolt);
        EXPECT_EQ(r.facts.flag2, c.flag2);
        EXPECT_EQ(r.trimData, c.trimData);
        EXPECT_EQ(r.checkedCrc, c.checkedCrc);
        EXPECT_EQ(r.identification, 1);
        // Stays 0 if the call delivers nothing, which is also what the cases without a writer
        // expect.
        uint8_t item10 = 0;
        r.writerParams.GetItem(10, &item10, 1);
        EXPECT_EQ(item10, c.item10);
        EXPECT_EQ(release(&h), 0);
    }
}

}  // namespace
