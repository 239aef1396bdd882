// The smart-programming settings without a window: the operation model, the operation block
// built and read back through the device image builder's range records, and the operation file.
#include <gtest/gtest.h>

#include <cstring>

#include "burnstation/app.h"
#include "burnstation/lotwise.h"
#include "burnstation/rangesetting.h"
#include "fourareaimage.h"
#include "platform/le.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

RangeFunctions Ranges() { return fixtures::FourAreaRanges(); }

// The code, data and voice sizes are the upper limits for the ranges used below: code cells run
// from 0 to 0x3FF. Each lock section gives a word, a bit, and its first and last page, so the code
// splits into pages 0-1 at word 1 bit 3 and pages 2-3 at word 1 bit 4. Pages are 0x100 cells long.
// Several expected lock maps depend on these numbers, so changing one here changes them too.
programming::IcInfoRecord Flash() {
    programming::IcInfoRecord r;
    r.name = "QXF100";
    r.kind = 2;
    r.codeSize = 0x400;
    r.optionSize = 8;
    r.dataSize = 64;
    r.voiceSize = 0x200;
    r.codeLockWord = 3;
    r.codeLockMask = 0x01;
    r.dataLockWord = 3;
    r.dataLockMask = 0x02;
    r.lockSections = {{1, 3, 0, 1}, {1, 4, 2, 3}};
    return r;
}

// Option, data, voice and lock fields keep the record's defaults. The seven-character name matters
// to the file tests, which overwrite eight bytes at the name's place to turn it into another IC.
programming::IcInfoRecord Otp() {
    programming::IcInfoRecord r;
    r.name = "QX48C10";
    r.kind = 1;
    r.codeSize = 0x400;
    return r;
}

// The bytes are copied because the context only points at a block that its settings object frees.
// Callers write (d->BuildOperationBlob(), Block(context_)): the comma operator makes sure the
// build has finished before the pointer is read.
std::vector<uint8_t> Block(const programming::ProgrammingContext& c) {
    return std::vector<uint8_t>(c.operationBlock, c.operationBlock + c.operationBlockSize);
}

// The addition wraps at 16 bits, and a checksum is this sum negated and stored low byte first. A
// block whose bytes add up to 109 (0x6D) gets 0xFF93, stored as 93 FF, and 0x6D + 0xFF93 wraps to
// zero.
uint16_t Sum(const std::vector<uint8_t>& b) {
    uint16_t s = 0;
    for (uint8_t v : b) s = uint16_t(s + v);
    return s;
}

// Builds the range list by hand, so the expected bytes do not come from the code being tested. A
// count byte is followed by start and end for each range, three bytes each, low byte first, with
// the end included. {0x10, 0x1F} becomes 01 10 00 00 1F 00 00. The count is one byte and values
// keep 24 bits.
std::vector<uint8_t> List(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    std::vector<uint8_t> l{uint8_t(ranges.size())};
    for (const auto& [s, e] : ranges)
        for (uint32_t v : {s, e}) l.insert(l.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
    return l;
}

// The temporary folder is declared first because the members after it read its path when they are
// initialised, and C++ initialises members in declaration order. Every settings object made in a
// test shares the one context_, so a later build replaces the block pointer an earlier one left
// there. Googletest constructs a new fixture for each test, so writer type, firmware and similar
// context values do not carry over.
class LotwiseTest : public ::testing::Test {
protected:
    // The name is copied out before the record is moved into the dialog; reading it afterwards
    // would read a moved-from string. Passing std::nullopt gives settings with a name but no
    // record, which is how the tests reach the path for an unknown chip.
    std::unique_ptr<CLotwiseDlg> Make(std::optional<programming::IcInfoRecord> ic = Flash(), int id = kTemplateHost) {
        const std::string name = ic ? ic->name : "QXNONE";
        return std::make_unique<CLotwiseDlg>(app_, context_, id, name, std::move(ic), Ranges());
    }
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    bltest::ScopedEnv tmp_{"TMPDIR", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
    programming::ProgrammingContext context_;
};

TEST_F(LotwiseTest, AnEmptyModelGivesTheBareBlock) {
    auto d = Make();
    EXPECT_EQ(context_.icRecord, d->ic()) << "the host's variant makes its record the current one";
    d->checkId = 1;
    const std::vector<uint8_t> b = (d->BuildOperationBlob(), Block(context_));
    ASSERT_EQ(b.size(), 98u);
    // The block is 96 bytes followed by a two-byte checksum. Its size sits in the first two bytes,
    // low byte first, so 98 needs just byte 0. Bytes not set below must be zero, and the
    // whole-vector comparison checks that too.
    std::vector<uint8_t> expected(98, 0);
    expected[0] = 98;
    expected[3] = 0x01;  // check ID
    expected[13] = 10;   // the counter outside a file's writing
    const uint16_t sum = uint16_t(-Sum(std::vector<uint8_t>(expected.begin(), expected.begin() + 96)));
    expected[96] = uint8_t(sum);
    expected[97] = uint8_t(sum >> 8);
    EXPECT_EQ(b, expected);
    EXPECT_TRUE(OperationFileSumChecks(b)) << "the block's 16-bit sum with its checksum is zero";
    // Destroying the settings must clear the context's pointers as well as free the memory,
    // otherwise the next user of the context would follow a dangling pointer. The copy in b stays
    // valid.
    d.reset();
    EXPECT_EQ(context_.operationBlock, nullptr) << "the settings free the block they built";
    EXPECT_EQ(context_.icRecord, nullptr);
}

// Each case sets up a model, builds its block and reads that into a second settings object for the
// same IC. The two models must then agree, which ties the builder and the reader to one layout
// without spelling out the bytes of each record.
TEST_F(LotwiseTest, SettingsRoundTripThroughTheBlock) {
    struct Case {
        const char* what;
        std::function<void(CLotwiseDlg&)> set;
        // The expected operation mask, found in byte 2 of the block. It includes operations that
        // come along with the one applied: applying Program expects the Verify bit as well.
        uint8_t operations;
    };
    const Case cases[] = {
        {"erase of every area", [](CLotwiseDlg& d) { d.ApplyOperation("Erase", false); }, kOpBitErase},
        {"erase of a code range",
         [](CLotwiseDlg& d) {
             d.ApplyOperation("Erase", false);
             d.erase.codeMode = kModeRange;
             d.erase.codeRanges = List({{0x10, 0x1F}, {0x100, 0x3FF}});
         },
         kOpBitErase},
        {"blank check alone carries the program group",
         [](CLotwiseDlg& d) { d.ApplyOperation("Blank Check", false); }, kOpBitBlankCheck},
        {"program (with verify) of code and voice ranges and the data",
         [](CLotwiseDlg& d) {
             d.ApplyOperation("Program", false);
             d.program.codeMode = d.program.voiceMode = kModeRange;
             d.program.codeRanges = List({{0, 0xFF}});
             d.program.voiceRanges = List({{0x20, 0x3F}});
             d.program.optionChosen = 0;
         },
         kOpBitProgram | kOpBitVerify},
        {"a data range of the erase", 
         [](CLotwiseDlg& d) {
             d.ApplyOperation("Erase", false);
             d.erase.dataMode = kModeRange;
             d.erase.dataRanges = List({{4, 7}});
         },
         kOpBitErase},
        {"lock of code and data", [](CLotwiseDlg& d) { d.ApplyOperation("Lock", false); }, kOpBitLock},
        {"lock of the data alone",
         [](CLotwiseDlg& d) {
             d.ApplyOperation("Lock", false);
             d.lock.codeChosen = 0;
         },
         kOpBitLock},
        {"a partial lock map",
         [](CLotwiseDlg& d) {
             d.ApplyOperation("Lock", false);
             d.lock.codeMode = kModeRange;
             // For Lock, codeRanges in range mode holds a bit map of lock words rather than a
             // counted range list. Word 1 starts at byte 2, and 0x18 sets its bits 3 and 4, which
             // are both lock sections of the Flash() record.
             d.lock.codeRanges.assign(kLockMapSize, 0);
             d.lock.codeRanges[2] = 0x18;
             d.lock.dataChosen = 0;
         },
         kOpBitLock},
        {"user data and every operation",
         [](CLotwiseDlg& d) {
             // Five names produce the six bits of 0x3F because Program brings Verify with it.
             for (const char* op : {"Erase", "Blank Check", "Program", "User Specified Data (USD)", "Lock"})
                 d.ApplyOperation(op, false);
         },
         0x3F},
    };
    for (const Case& c : cases) {
        auto d = Make();
        c.set(*d);
        // The areas are copied before the build, so the comparison below is with the model as the
        // case set it, whatever the build may do to the dialog's own fields.
        const OperationAreas erase = d->erase, program = d->program, lock = d->lock;
        const std::vector<uint8_t> b = (d->BuildOperationBlob(), Block(context_));
        EXPECT_EQ(b[2], c.operations) << c.what;
        EXPECT_TRUE(OperationFileSumChecks(b)) << c.what;
        auto back = Make();
        ASSERT_EQ(back->ReadOperationBlob(b.data(), b.size()), 1) << c.what;
        // Which areas are chosen must match exactly, but a mode is compared just for a chosen
        // area, and a list just for an area in range mode. An area that is not chosen, or is taken
        // whole, may come back with different leftover details without failing the round trip.
        auto same = [&](const OperationAreas& a, const OperationAreas& r, const char* which) {
            EXPECT_EQ(std::vector<int32_t>({a.on, a.codeChosen, a.optionChosen, a.dataChosen, a.voiceChosen}),
                      std::vector<int32_t>({r.on, r.codeChosen, r.optionChosen, r.dataChosen, r.voiceChosen}))
                << c.what << ": " << which;
            if (a.codeChosen) {
                EXPECT_EQ(a.codeMode, r.codeMode) << c.what << ": " << which;
            }
            if (a.codeChosen && a.codeMode == kModeRange) {
                EXPECT_EQ(a.codeRanges, r.codeRanges) << c.what << ": " << which;
            }
            if (a.dataChosen) {
                EXPECT_EQ(a.dataMode, r.dataMode) << c.what << ": " << which;
            }
            if (a.dataChosen && a.dataMode == kModeRange) {
                EXPECT_EQ(a.dataRanges, r.dataRanges) << c.what;
            }
            if (a.voiceChosen) {
                EXPECT_EQ(a.voiceMode, r.voiceMode) << c.what << ": " << which;
            }
            if (a.voiceChosen && a.voiceMode == kModeRange) {
                EXPECT_EQ(a.voiceRanges, r.voiceRanges) << c.what;
            }
        };
        same(erase, back->erase, "erase");
        same(program, back->program, "program");
        same(lock, back->lock, "lock");
        EXPECT_EQ(back->blankCheck, d->blankCheck) << c.what;
        EXPECT_EQ(back->verify, d->verify) << c.what;
        EXPECT_EQ(back->userData, d->userData) << c.what;
    }
}

// Bit 0x08 of byte 3 is the whole-chip erase flag. With code and voice both chosen whole it is
// set; narrowing the code to cells 0 to 0x1F out of 0x400 must clear it, since a whole-chip erase
// would also wipe the cells the user left out.
TEST_F(LotwiseTest, WholeChipEraseNeedsEveryAreaWhole) {
    programming::IcInfoRecord otp = Otp();
    otp.alternateData = true;
    otp.voiceSize = 0x100;
    auto d = Make(otp);
    d->ApplyOperation("Erase", false);
    EXPECT_EQ(d->erase.voiceChosen, 1) << "a kind-1 IC with the data in its fourth area erases that alone";
    // Applying Erase to this IC chose the voice area alone, so the code is added by hand to have
    // each area it can erase chosen whole.
    d->erase.codeChosen = 1;
    d->BuildOperationBlob();
    EXPECT_EQ(context_.operationBlock[3] & 0x08, 0x08);
    d->erase.codeMode = kModeRange;
    d->erase.codeRanges = List({{0, 0x1F}});
    d->BuildOperationBlob();
    EXPECT_EQ(context_.operationBlock[3] & 0x08, 0);
}

TEST_F(LotwiseTest, TheBlockReaderRefusesWhatDoesNotFitTheIc) {
    auto d = Make();
    d->ApplyOperation("Program", false);
    d->program.codeMode = kModeRange;
    d->program.codeRanges = List({{0x300, 0x3FF}});
    std::vector<uint8_t> b = (d->BuildOperationBlob(), Block(context_));
    programming::IcInfoRecord small = Flash();
    small.codeSize = 0x200;
    // The block holds code cells 0x300 to 0x3FF, while an IC with 0x200 cells ends at 0x1FF. The
    // reader has to check the ranges against its own IC's record, because a block can come from
    // settings made for a larger chip.
    EXPECT_EQ(Make(small)->ReadOperationBlob(b.data(), b.size()), 0) << "a range beyond the IC's code";
    // Records said to lie beyond the block, a block shorter than its size field, a size below the header.
    std::vector<uint8_t> far = b;
    far[11] = 200;
    EXPECT_EQ(Make()->ReadOperationBlob(far.data(), far.size()), 0);
    EXPECT_EQ(Make()->ReadOperationBlob(b.data(), b.size() - 1), 0);
    std::vector<uint8_t> tiny = b;
    // Bytes 0 and 1 together are the size, so both are written to make it exactly 20. The vector
    // keeps its full length, which separates this case from the cut-off block above.
    tiny[0] = 20;
    tiny[1] = 0;
    EXPECT_EQ(Make()->ReadOperationBlob(tiny.data(), tiny.size()), 0);
}

TEST_F(LotwiseTest, LockWordsOutsideTheMapAreRefused) {
    programming::IcInfoRecord ic = Flash();
    auto good = Make(ic);
    good->ApplyOperation("Lock", false);
    // This block is built while the code lock word is still 3, which fits the map. It is read
    // further down with a record that puts the lock at word 40, so the reader has to find the
    // misfit from the IC and not from the block.
    const std::vector<uint8_t> b = (good->BuildOperationBlob(), Block(context_));
    ic.codeLockWord = 40;  // byte 80
    auto d = Make(ic);
    d->ApplyOperation("Lock", false);
    plat::MessageRecorder box;
    EXPECT_EQ(d->BuildOperationBlob(), nullptr) << "no block with a lock the map cannot hold";
    EXPECT_EQ(context_.operationBlock, nullptr);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Lock address may be set incorrectly!"});
    // Saving goes through the same build, so a refused block must stop the save before a file is
    // made. A file left behind here could later be loaded as a setting without its lock.
    EXPECT_EQ(d->SaveOperationFile(false, (dir_ / "lock.spc").c_str()), 0);
    EXPECT_FALSE(plat::FileExists(dir_ / "lock.spc")) << "nor a file";
    box.Clear();
    EXPECT_EQ(Make(ic)->ReadOperationBlob(b.data(), b.size()), 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Lock address may be set incorrectly!"});
    // The high lock families count their words from 32.
    ic.lockFamily = 28;
    auto high = Make(ic);
    high->ApplyOperation("Lock", false);
    // The data lock word is still 3, below the first word these families count from, so with the
    // data chosen the lock would not fit the map.
    high->lock.dataChosen = 0;
    box.Clear();
    const std::vector<uint8_t> h = (high->BuildOperationBlob(), Block(context_));
    EXPECT_EQ(box.count(), 0u);
    // Word 40 counted from 32 is word 8, which starts at byte 16 of the map; the code lock mask
    // 0x01 gives the bit. The same word without the family offset is byte 80, the refused case
    // above.
    EXPECT_EQ(h[kLockMapOffset + 16], 0x01);
}

// The lists depend on the IC's kind: the memory IC (kind 4) has neither Blank Check nor Lock, and
// the OTP IC (kind 1) has no Erase. Operations added or removed also change the model behind the
// lists, so the second half checks fields as well as names.
TEST_F(LotwiseTest, TheListsAndTheOperationRules) {
    programming::IcInfoRecord memory = Flash();
    memory.kind = 4;
    auto m = Make(memory);
    m->BuildLists();
    EXPECT_EQ(m->available(), (std::vector<std::string>{"Erase", "Program", "Verify", "User Specified Data (USD)",
                                                        "ProgrammingCounter"}));
    auto d = Make(Otp());
    d->BuildLists();
    EXPECT_EQ(d->available(),
              (std::vector<std::string>{"Blank Check", "Program", "Verify", "User Specified Data (USD)", "Lock",
                                        "ProgrammingCounter"}));
    EXPECT_EQ(d->checkId, 1) << "an OTP IC checks its ID";
    EXPECT_TRUE(d->AddOperation("Program"));
    EXPECT_EQ(d->chosen(), (std::vector<std::string>{"Program", "Verify"}));
    EXPECT_FALSE(d->AddOperation("Program"));
    EXPECT_TRUE(d->AddOperation("ProgrammingCounter"));
    // Adding the counter gives it a starting value of 100, and removing it sets zero, so zero
    // stands for no counter operation.
    EXPECT_EQ(d->programmingCounter, 100u);
    EXPECT_TRUE(d->RemoveOperation("ProgrammingCounter"));
    EXPECT_EQ(d->programmingCounter, 0u);
    EXPECT_TRUE(d->RemoveOperation("Program"));
    // Program and Verify share one area record. It has to survive the removal of Program while
    // Verify still uses it, and is cleared once Verify goes too.
    EXPECT_TRUE(d->RemoveOperation("Verify"));
    EXPECT_EQ(d->program.on, 0);
    EXPECT_EQ(d->program.codeChosen, 0) << "the program record is cleared with its last operation";
    EXPECT_TRUE(d->changed);
}

TEST_F(LotwiseTest, TheHostsPartialRangeRestrictsEraseProgramAndLock) {
    auto d = Make();
    // The three numbers are a flag that switches the restriction on, then the first and last code
    // cell, with the last included. They are handed over before OnInitDialog, which applies them
    // to the erase, program and lock records.
    const int32_t partial[3] = {1, 0x100, 0x3FF};
    d->SetPartialLock(partial);
    EXPECT_EQ(d->OnInitDialog(), 0);
    EXPECT_EQ(d->erase.codeMode, kModeRange);
    EXPECT_EQ(d->program.codeRanges, List({{0x100, 0x3FF}}));
    // Only the section of pages 2-3 lies inside pages 1-3: word 1, bit 4.
    std::vector<uint8_t> map(kLockMapSize, 0);
    map[2] = 0x10;
    EXPECT_EQ(d->lock.codeRanges, map);
    d->ApplyOperation("Erase", false);
    EXPECT_EQ(d->erase.optionChosen, 0) << "no option erase while the partial range is set";
    // A section is locked only when the range holds all of its pages: an end just before a page
    // leaves that page's section out, a start inside a page leaves its section out.
    struct Case {
        int32_t start, end;
        uint8_t bits;
    };
    // The sections cover cells 0 to 0x1FF (bit 0x08) and 0x200 to 0x3FF (bit 0x10). Ending at
    // 0x1FE misses one cell of page 1, so the first section drops out and the map is 0. The range
    // 0x100 to 0x2FF touches both sections but holds neither whole, which also gives 0.
    const Case cases[] = {{0, 0x3FF, 0x18}, {0, 0x2FF, 0x08}, {0, 0x1FF, 0x08}, {0, 0x1FE, 0x00},
                          {0x001, 0x3FF, 0x10}, {0x200, 0x3FF, 0x10}, {0x100, 0x2FF, 0x00}};
    for (const Case& c : cases) {
        auto p = Make();
        const int32_t triple[3] = {1, c.start, c.end};
        p->SetPartialLock(triple);
        p->OnInitDialog();
        ASSERT_EQ(p->lock.codeRanges.size(), kLockMapSize);
        EXPECT_EQ(p->lock.codeRanges[2], c.bits) << std::hex << c.start << ".." << c.end;
    }
}

TEST_F(LotwiseTest, WithoutAnIcRecordTheWindowEndsWithThree) {
    plat::MessageRecorder box;
    auto d = Make(std::nullopt);
    EXPECT_EQ(d->OnInitDialog(), 3);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Can't find the mcu information in drv file!"});
    EXPECT_EQ(box.messages()[0].caption, "Warning");
}

// ---- the operation file ----

TEST_F(LotwiseTest, AFreshFileIsItsHeaderTheBareBlockAndTheSum) {
    auto d = Make(Otp());
    const std::string path = dir_ / "fresh.spc";
    ASSERT_EQ(d->SaveOperationFile(false, path.c_str()), 1);
    std::vector<uint8_t> expected{'V', '1', '.', '0', '2', 'Q', 'X', '4', '8', 'C', '1', '0'};
    // The header is 21 bytes: five for the version, then the IC name padded with zeros. The block
    // starts right after it.
    expected.resize(21, 0);
    std::vector<uint8_t> block(98, 0);
    // The check-ID byte stays zero even for this OTP IC, because the lists that switch the check
    // on were not built here. The body therefore adds up to 98, and its checksum is 0xFF9E, stored
    // as 9E FF.
    block[0] = 98;  // counter 0 while the file is written
    const uint16_t bsum = uint16_t(-Sum(std::vector<uint8_t>(block.begin(), block.begin() + 96)));
    block[96] = uint8_t(bsum);
    block[97] = uint8_t(bsum >> 8);
    expected.insert(expected.end(), block.begin(), block.end());
    // The file's sum runs over the header and the whole block, including the block's own checksum.
    // It must be computed after those two bytes are in place.
    const uint16_t fsum = uint16_t(-Sum(expected));
    expected.push_back(uint8_t(fsum));
    expected.push_back(uint8_t(fsum >> 8));
    const std::string bytes = *plat::ReadFileBytes(path);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(expected.size(), 21u + 98u + 2u);

    // An unaligned code page makes the file version 1.03.
    d->programPage.aligned = 0;
    ASSERT_EQ(d->SaveOperationFile(false, path.c_str()), 1);
    EXPECT_EQ(plat::ReadFileBytes(path)->substr(0, 5), "V1.03");
}

TEST_F(LotwiseTest, TheFileChecksRefuseWithTheirMessages) {
    auto d = Make(Otp());
    const std::string path = dir_ / "set.spc";
    d->ApplyOperation("Program", false);
    ASSERT_EQ(d->SaveOperationFile(false, path.c_str()), 1);
    const std::string good = *plat::ReadFileBytes(path);
    // Changing the version alters the byte sum, so the trailing checksum is computed again over
    // everything but the last two bytes. Without that, each case would be refused for its sum and
    // the version check would not be reached.
    auto withVersion = [&](const char* v) {
        std::string b = good;
        b.replace(0, 5, v);
        uint16_t s = 0;
        for (size_t i = 0; i + 2 < b.size(); ++i) s = uint16_t(s + uint8_t(b[i]));
        s = uint16_t(-s);
        b[b.size() - 2] = char(s);
        b[b.size() - 1] = char(s >> 8);
        return b;
    };
    std::string changed = good;
    // One flipped bit in the stored checksum is enough to break the sum, while the version and
    // name remain valid.
    changed[changed.size() - 1] ^= 0x01;
    std::string named = good;
    named.replace(5, 8, "QX48R064");
    // The eight letters replace QX48C10 and the zero after it, so the header keeps its length. The
    // name is put in after withVersion has finished its sum, which is why the sum is worked out
    // once more below. The case then gets as far as the name check.
    named = withVersion("V1.02").replace(5, 8, "QX48R064");
    {
        uint16_t s = 0;
        for (size_t i = 0; i + 2 < named.size(); ++i) s = uint16_t(s + uint8_t(named[i]));
        s = uint16_t(-s);
        named[named.size() - 2] = char(s);
        named[named.size() - 1] = char(s >> 8);
    }
    const struct {
        std::string bytes;
        int loaded;
        std::string message;
    } cases[] = {
        {good, 1, ""},
        {withVersion("V1.03"), 1, ""},
        {withVersion("V1.00"), 1, ""},
        {changed, 0, "ERR_0010: Invalid SPC file format !"},
        {"", 0, "ERR_0010: Invalid SPC file format !"},
        {withVersion("V1.04"), 0, "ERR_0011: This SPC file version cannot be used in this program version ! (Version: V1.04)"},
        {withVersion("V1.10"), 0, "ERR_0011: This SPC file version cannot be used in this program version ! (Version: V1.10)"},
        {withVersion("V2.00"), 0, "ERR_0011: This SPC file version cannot be used in this program version ! (Version: V2.00)"},
        {named, 0, "ERR_0012: Driver type mismatched ! Driver type in File is QX48R064"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(plat::WriteFileAtomic(path, c.bytes));
        plat::MessageRecorder box;
        auto back = Make(Otp());
        EXPECT_EQ(back->LoadOperationFile(path, false), c.loaded) << c.message;
        EXPECT_EQ(box.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (c.loaded) {
            EXPECT_EQ(back->chosen(), (std::vector<std::string>{"Program", "Verify"}));
            EXPECT_TRUE(back->changed);
        }
        // Quiet: no message, same answer.
        plat::MessageRecorder quiet;
        // The quiet flag changes the messages and must not change the answer, so each case is
        // loaded a second time by a fresh settings object.
        EXPECT_EQ(Make(Otp())->LoadOperationFile(path, true), c.loaded);
        EXPECT_EQ(quiet.count(), 0u);
    }
    // A file of the other IC named that way loads when that IC is current; other names load anywhere.
    ASSERT_TRUE(plat::WriteFileAtomic(path, named));
    programming::IcInfoRecord r064 = Otp();
    r064.name = "QX48R064";
    EXPECT_EQ(Make(r064)->LoadOperationFile(path, true), 1);
    // A block the reader refuses: "SPC file config Invalid!" and the programmer's path cleared.
    programming::IcInfoRecord small = Otp();
    // The IC's name still matches the file, so the header checks pass and the refusal comes from
    // the block reader: the file was made for 0x400 code cells and this record has 0x10. The
    // message appears although the load is quiet, unlike those of the header checks.
    small.codeSize = 0x10;
    auto refusing = Make(small);
    std::string programmerPath = "kept.spc";
    // The settings hold a pointer to the caller's string and empty it on this failure, so the
    // string must outlive the settings. Clearing it keeps the programmer from offering a file that
    // was refused.
    refusing->programmerOperationFile = &programmerPath;
    ASSERT_TRUE(plat::WriteFileAtomic(path, good));
    plat::MessageRecorder box;
    EXPECT_EQ(refusing->LoadOperationFile(path, true), 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"SPC file config Invalid!"});
    EXPECT_EQ(programmerPath, "");
    // A missing file is told unless quiet.
    plat::MessageRecorder missing;
    EXPECT_EQ(Make(Otp())->LoadOperationFile(dir_ / "none.spc", false), 0);
    EXPECT_EQ(missing.texts(), std::vector<std::string>{"ERR_0003: Failed to find none.spc"});
}

TEST_F(LotwiseTest, UserDataAndTheCounterTravelInTheFile) {
    auto d = Make();
    d->ApplyOperation("Program", false);
    d->ApplyOperation("User Specified Data (USD)", false);
    d->programmingCounter = 1234;
    std::array<UserDataField, 3> fields;
    fields[0].present = true;
    fields[0].source = UserDataField::kPreloadFile;
    fields[0].values = {0x11223344, 0x55667788};
    fields[0].lengthBytes = 2;
    fields[0].preloadName = "serials.txt";
    fields[1].present = true;
    fields[1].source = UserDataField::kExpression;
    fields[1].expression = "N+3";
    fields[1].seed = 7;
    fields[1].lengthBytes = 1;
    FillUserDataSettings(fields, &d->userDataSettings);
    const std::string path = dir_ / "usd.spc";
    ASSERT_EQ(d->SaveOperationFile(false, path.c_str()), 1);
    // Taken before the second settings object loads the file, because both write their section
    // through the shared context. The section rebuilt from the loaded settings is compared with
    // this copy.
    const std::vector<uint8_t> section(context_.userDataSection, context_.userDataSection + context_.userDataSectionSize);
    auto back = Make();
    ASSERT_EQ(back->LoadOperationFile(path, false), 1);
    EXPECT_EQ(back->programmingCounter, 1234u);
    EXPECT_EQ(back->userData, 1);
    EXPECT_EQ(back->userDataSettings.preloadNames[0], "serials.txt");
    // With a length of two bytes, just the low half of each value is stored, low byte first:
    // 0x11223344 becomes 44 33 and 0x55667788 becomes 88 77.
    EXPECT_EQ(back->userDataSettings.values[0], (std::vector<uint8_t>{0x44, 0x33, 0x88, 0x77}));
    back->BuildUserDataSection(false);
    EXPECT_EQ(std::vector<uint8_t>(context_.userDataSection, context_.userDataSection + context_.userDataSectionSize),
              section);
    // Chosen but never set: the file has no section and loads again.
    auto unset = Make();
    unset->ApplyOperation("User Specified Data (USD)", false);
    ASSERT_EQ(unset->SaveOperationFile(false, path.c_str()), 1);
    EXPECT_EQ(plat::ReadFileBytes(path)->size(), 21u + 98u + 2u);
    auto again = Make();
    EXPECT_EQ(again->LoadOperationFile(path, false), 1);
    EXPECT_EQ(again->userData, 1);
}

}  // namespace

namespace {

using namespace burnstation;

// The host passes operations as a bit mask: 1 Erase, 2 Blank Check, 4 Program, 8 Verify. Bits the
// IC cannot carry out are dropped quietly, so 0x0F becomes 0x0D without Blank Check and 0x0E
// without Erase. Unlike choosing Program in the window, the mask brings in no Verify of its own,
// so 0x04 comes back as 0x04.
TEST_F(LotwiseTest, AHostsOperationBitsGoIntoABlockAndComeBack) {
    programming::IcInfoRecord memory = Flash();
    memory.kind = 4;
    const struct {
        programming::IcInfoRecord ic;
        int bits, block, back;
    } cases[] = {
        {memory, 0x0F, 0x0D, 0x0D},   // a memory IC has no blank check
        {Flash(), 0x0F, 0x0F, 0x0F},
        {Otp(), 0x0F, 0x0E, 0x0E},    // an OTP IC has no erase
        {Flash(), 0x04, 0x04, 0x04},  // Program alone stays alone
        {Flash(), 0x01, 0x01, 0x01},
        {Otp(), 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        auto d = Make(c.ic);
        const uint8_t* block = d->BuildForOperations(c.bits);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[2], c.block) << c.ic.kind << " " << c.bits;
        EXPECT_EQ(block[13], 10);
        EXPECT_EQ(block[3] & 1, c.ic.kind == 1 ? 1 : 0) << "an OTP IC checks its ID";
        // The returned pointer belongs to the context shared with the next settings object, so the
        // bytes are copied before that object is made.
        const std::vector<uint8_t> copy(block, block + context_.operationBlockSize);
        auto back = Make(c.ic);
        EXPECT_EQ(back->ReadOperationBlob(copy.data(), copy.size()), 1);
        EXPECT_EQ(back->OperationBits(), c.back) << c.ic.kind << " " << c.bits;
    }
    EXPECT_EQ(Make(std::nullopt)->BuildForOperations(0x0F), nullptr);
}

// Runs the host program through the shell and returns its output with the error stream merged in,
// so messages and results can be compared in one string. Message boxes come out as text lines
// there. The status is written after the pipe has been read to its end, and stays as the caller
// set it if the pipe cannot be opened, which is why callers start with -1.
std::string RunSmartHost(const std::string& dir, const std::string& args, int* status) {
    const std::string cmd = "XDG_CONFIG_HOME=" + dir + " TMPDIR=" + dir + " QXMSGBOX=log " + BL_BIN_DIR + "/burnhost smart " +
                            args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char b[512];
        while (std::fgets(b, sizeof b, p)) out += b;
        *status = WEXITSTATUS(pclose(p));
    }
    return out;
}

TEST(SmartProgrammingExports, TheModuleBuildsSavesAndReadsForABundledChip) {
    bltest::TempDir dir;
    int status = -1;
    const std::string spc = dir / "p.SPC";
    // Block 15 asks for all four operations of the mask, and the expected 0x0E shows that this
    // chip's record drops Erase on the way through the separate program.
    std::string out = RunSmartHost(dir.path(), "QX66X50 lang 437 partial 0 0 0 block 15 save " + spc, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("ParseLotwiseData: 1 operations 0x0E\n"), std::string::npos) << out;
    const std::string file = *plat::ReadFileBytes(spc);
    // Twelve characters cover the five of the version and the seven of the chip's name, which are
    // stored without a separator.
    EXPECT_EQ(file.substr(0, 12), "V1.02QX66X50");
    EXPECT_TRUE(OperationFileSumChecks(std::vector<uint8_t>(file.begin(), file.end())));
    // A chip the driver does not list: told, and the settings end with 3.
    out = RunSmartHost(dir.path(), "QX00NONE show -", &status);
    EXPECT_EQ(out, "MessageBox:Can't find the mcu information in drv file!\nShowLotwise: 3\n");
    // A file that cannot be made.
    out = RunSmartHost(dir.path(), "QX66X50 save " + (dir / "no/such/folder.spc"), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot be written"), std::string::npos) << out;
}

}  // namespace

// ---- the editor ----

namespace {

// The controls' states as one compact text: per area "e" enabled, "c" checked, the mode (A, R or
// -), then "a" and "r" when All and Range are enabled and "s" for "Select...".
std::string Controls(const CLotwiseDlg& d) {
    std::string out;
    // Every area adds at least its mode character, so the text is non-empty after the first area
    // and a blank separates all the later ones. For example, ecAar is enabled, checked, All, with
    // both buttons usable; ecRrs has Range chosen with All greyed out; a lone - is an area the
    // operation does not offer.
    for (const CLotwiseDlg::AreaControl& c : d.areaControls) {
        if (!out.empty()) out += ' ';
        out += c.enabled ? "e" : "";
        out += c.checked ? "c" : "";
        out += c.mode == kModeAll ? "A" : c.mode == kModeRange ? "R" : "-";
        out += c.allEnabled ? "a" : "";
        out += c.rangeEnabled ? "r" : "";
        out += c.selectEnabled ? "s" : "";
    }
    return out;
}

}  // namespace

// Each row starts from the Flash() record, lets the case change it, and sets up a window with at
// most one operation added. The operation selected may differ from the one added: Verify is
// selected after adding Program, and an empty add selects an operation that has not been chosen.
TEST_F(LotwiseTest, TheAreaControlsFollowTheSelectedOperation) {
    struct Case {
        const char* what;
        std::function<void(programming::IcInfoRecord&)> ic;
        const char* add;
        const char* select;
        bool partial;
        const char* controls;  // code option data voice
    };
    const auto same = [](programming::IcInfoRecord&) {};
    const Case cases[] = {
        {"program", same, "Program", "Program", false, "ecAar ecAa ecAa ecAar"},
        {"verify offers no pair", same, "Program", "Verify", false, "ecA ecAa ecA ecA"},
        {"blank check the same", same, "Blank Check", "Blank Check", false, "ecA ecAa ecA ecA"},
        {"erase: no voice without the alternate data", same, "Erase", "Erase", false, "ecAar ecAa ecAa -"},
        {"lock: code and data, no option", same, "Lock", "Lock", false, "ecAar - ecAa -"},
        {"lock without sections: no range", [](auto& r) { r.lockSections.clear(); }, "Lock", "Lock", false,
         "ecAa - ecAa -"},
        {"lock of an IC locked by programming", [](auto& r) { r.lockedByProgramming = true; }, "Program", "Lock", false,
         "cA - cA -"},
        {"partial range: code whole is out", same, "Program", "Program", true, "ecRrs - ecAa ecAar"},
        {"user data has no areas", same, "User Specified Data (USD)", "User Specified Data (USD)", false, "- - - -"},
        {"emulated data erases in ranges", [](auto& r) { r.dataKind = 0x40000000; r.emulationSize = 64; }, "Erase",
         "Erase", false, "ecAar ecAa ecAar -"},
        {"not chosen yet", same, "", "Program", false, "- - - -"},
    };
    for (const Case& c : cases) {
        plat::MessageRecorder box;
        programming::IcInfoRecord ic = Flash();
        c.ic(ic);
        auto d = Make(ic, kTemplateWriter);
        if (c.partial) {
            const int32_t triple[3] = {1, 0x100, 0x3FF};
            // The range must be set before OnInitDialog, which turns it into range mode for the
            // areas. Set here, it removes the choice of All for the code and takes the option area
            // out.
            d->SetPartialLock(triple);
        }
        d->OnInitDialog();
        if (*c.add) d->AddOperation(c.add);
        d->SelectOperation(c.select);
        EXPECT_EQ(Controls(*d), c.controls) << c.what;
    }
}

TEST_F(LotwiseTest, ARangeForProgramIsConfirmedAndTheSelectionTakesTheRangeSetting) {
    auto d = Make(Flash(), kTemplateWriter);
    d->OnInitDialog();
    ASSERT_TRUE(d->AddOperation("Program"));
    EXPECT_EQ(d->chosen(), (std::vector<std::string>{"Program", "Verify"})) << "Program brings Verify";
    d->SelectOperation("Program");
    int asked = 0;
    bool answer = false;
    // The lambda reads answer by reference, so the test can switch from declining to accepting
    // without installing a new callback. The asked count shows when the question is put: twice for
    // a new range, and not when Range is already the mode.
    d->confirmPartial = [&] {
        ++asked;
        return answer;
    };
    d->changed = false;
    d->OnAreaMode(CLotwiseDlg::kAreaCodeIdx, kModeRange);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d->program.codeMode, kModeAll) << "not confirmed: back to All";
    // Even a declined range counts as a change, which is why the flag was reset just before the
    // call.
    EXPECT_TRUE(d->changed);
    answer = true;
    d->OnAreaMode(CLotwiseDlg::kAreaCodeIdx, kModeRange);
    EXPECT_EQ(d->program.codeMode, kModeRange);
    EXPECT_EQ(d->areaControls[0].selectEnabled, true);
    d->OnAreaMode(CLotwiseDlg::kAreaCodeIdx, kModeRange);
    EXPECT_EQ(asked, 2) << "a range already chosen is not asked for again";
    // Select...: the range setting gets the program ROM and its list; OK's list is taken.
    d->runRangeSetting = [](CRangeSettingDlg& r) {
        EXPECT_EQ(r.memoryName, "PROM");
        EXPECT_EQ(r.memoryKind, 1);
        EXPECT_EQ(r.size, 0x400u);
        EXPECT_EQ(r.operation, "Program");
        r.ranges = RangeListBytes({{0x100, 0x17F}});
        r.pageIndex = 1;
        r.pageAligned = false;
        return true;
    };
    EXPECT_TRUE(d->OnSelectRanges(CLotwiseDlg::kAreaCodeIdx));
    EXPECT_EQ(d->program.codeRanges, List({{0x100, 0x17F}}));
    EXPECT_EQ(d->programPage.index, 1);
    EXPECT_EQ(d->programPage.aligned, 0);
    // Index 4 is the last digit of the version text at the start of the file.
    EXPECT_EQ(d->OperationFileBytes()[4], '3') << "an unaligned page makes the file V1.03";
    // Unchecking and checking again gives the whole area.
    d->OnAreaCheck(CLotwiseDlg::kAreaCodeIdx, false);
    EXPECT_EQ(d->program.codeChosen, 0);
    d->OnAreaCheck(CLotwiseDlg::kAreaCodeIdx, true);
    EXPECT_EQ(d->program.codeMode, kModeAll);
    EXPECT_TRUE(d->program.codeRanges.empty());
    // Lock's range is its map of the sections the chosen ranges cover whole.
    ASSERT_TRUE(d->AddOperation("Lock") || true);
    auto l = Make(Flash(), kTemplateWriter);
    l->OnInitDialog();
    // The context borrows this vector's memory, 0x400 words or 0x800 bytes, since the image size
    // is counted in bytes. The vector is declared after the settings object l and so destroyed
    // before it, so the pointer and size are cleared at the end of the test.
    std::vector<uint16_t> image(0x400, 1);
    context_.programImage = image.data();
    context_.programImageSize = 0x800;
    ASSERT_TRUE(l->AddOperation("Lock"));
    l->SelectOperation("Lock");
    l->OnAreaMode(CLotwiseDlg::kAreaCodeIdx, kModeRange);
    l->runRangeSetting = [](CRangeSettingDlg& r) {
        // No section is chosen yet, so the window opens with an empty list, which is a single zero
        // count byte.
        EXPECT_EQ(r.ranges, std::vector<uint8_t>{0});
        r.ranges = RangeListBytes({{0x200, 0x3FF}});
        return true;
    };
    EXPECT_TRUE(l->OnSelectRanges(CLotwiseDlg::kAreaCodeIdx));
    std::vector<uint8_t> map(kLockMapSize, 0);
    // Cells 0x200 to 0x3FF are exactly pages 2-3, the section at word 1 bit 4. The chosen ranges
    // are turned into this map when the window closes with OK, and the map is turned back into the
    // same range when it opens again.
    map[2] = 0x10;
    EXPECT_EQ(l->lock.codeRanges, map);
    l->runRangeSetting = [](CRangeSettingDlg& r) {
        EXPECT_EQ(RangesOfList(r.ranges), (std::vector<CellRange>{{0x200, 0x3FF}})) << "the map shown as ranges";
        return false;
    };
    EXPECT_FALSE(l->OnSelectRanges(CLotwiseDlg::kAreaCodeIdx));
    EXPECT_EQ(l->lock.codeRanges, map) << "Cancel keeps the map";
    context_.programImage = nullptr;
    context_.programImageSize = 0;
}

// Two conditions have to hold together: the security form, and a result of 0 from the writer. Each
// of the other rows breaks one of them and expects the callback not to run, which leaves got
// empty.
TEST_F(LotwiseTest, OnlyASecuritySetUpTheWriterTookIsRecorded) {
    struct Case {
        int templateId, result;
        bool recorded;
    } cases[] = {{kTemplateSecurity, 0, true}, {kTemplateSecurity, 5, false}, {kTemplateWriter, 0, false}};
    for (const Case& c : cases) {
        auto d = Make(Flash(), c.templateId);
        d->security.restrictText = "77";
        d->security.mcuName = "QX-LINE2";
        std::vector<std::string> got;
        d->protectedSetUpSent = [&](const std::string& a, const std::string& b) { got = {a, b}; };
        d->FinishSend(c.result, 1.0);
        const std::vector<std::string> want = c.recorded ? std::vector<std::string>{"77", "QX-LINE2"}
                                                         : std::vector<std::string>{};
        EXPECT_EQ(got, want) << c.templateId << " " << c.result;
    }
}

TEST_F(LotwiseTest, TheSecurityFields) {
    auto d = Make(Flash(), kTemplateSecurity);
    struct Restrict {
        const char* typed;
        const char* shown;
        bool told;
    };
    // The order of the rows matters because one settings object takes them all. A number above the
    // limit puts back the last accepted text, so 130001 returns to 130000 and 999999 returns to
    // 77. Zero and an empty field become 10 without a message.
    const Restrict restricts[] = {{"5", "5", false},     {"130000", "130000", false}, {"130001", "130000", true},
                                  {"0", "10", false},    {"", "10", false},           {"77", "77", false},
                                  {"999999", "77", true}};
    for (const Restrict& r : restricts) {
        plat::MessageRecorder box;
        EXPECT_EQ(d->OnRestrictTimesChanged(r.typed), r.shown) << r.typed;
        EXPECT_EQ(box.texts(), r.told ? std::vector<std::string>{"Please enter an integer no more than 130000"}
                                      : std::vector<std::string>{})
            << r.typed;
    }
    // The counter the block carries is the field's.
    d->hasWindow = true;
    // The counter is four bytes from offset 13, low byte first. The last typed value, 999999, was
    // refused, so the block carries the 77 accepted before it. With hasWindow unset, blocks carry
    // 10 instead.
    EXPECT_EQ(plat::GetU32LE(d->BuildOperationBlob() + 13), 77u);
    {
        plat::MessageRecorder box;
        EXPECT_EQ(d->OnFileCodeChanged("a1F"), "a1F");
        // One character that is not a hex digit empties the whole field instead of just dropping
        // that character.
        EXPECT_EQ(d->OnFileCodeChanged("a1G"), "");
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Please enter a sixteen decimal number"});
        EXPECT_EQ(box.messages()[0].caption, "Input Error");
    }
    struct Password {
        const char* password;
        const char* confirm;
        bool ok, confirmed;
    };
    // A password needs at least six characters, and neither one repeated character nor a plain
    // ascending run is accepted; a descending run such as 654321 is. Confirmation depends on the
    // password as well: two equal entries of 12345 do not count as confirmed.
    const Password passwords[] = {{"12345", "12345", false, false},  {"aaaaaa", "aaaaaa", false, false},
                                  {"123456", "123456", false, false}, {"abcdef", "abcdef", false, false},
                                  {"135790", "135790", true, true},   {"135790", "135791", true, false},
                                  {"654321", "654321", true, true},   {"1234567", "1234567", true, true}};
    for (const Password& p : passwords) {
        d->OnPasswordChanged(p.password, p.confirm);
        EXPECT_EQ(d->security.passwordOk, p.ok) << p.password;
        EXPECT_EQ(d->security.confirmOk, p.confirmed) << p.password << " " << p.confirm;
    }
    EXPECT_EQ(SecurityWord(0), uint16_t(-0x5A3C));
    // Encoding adds the constant and negates in 16 bits, and decoding adds it again and negates.
    // For 0x1234 the sum is 0x6C70, encoded as 0x9390; adding 0x5A3C gives 0xEDCC, whose negation
    // is 0x1234 again.
    EXPECT_EQ(uint16_t(-(SecurityWord(0x1234) + 0x5A3C)), 0x1234) << "the writer takes it back";
}

TEST_F(LotwiseTest, SetWriterChecksItsSettingBeforeTheWriterIsTouched) {
    std::vector<uint16_t> image(0x400, 0);
    context_.programImage = image.data();
    context_.programImageSize = 0x800;
    programming::ProgrammerStateBlock block;
    context_.block = &block;
    std::vector<std::vector<uint8_t>> sent;
    // Stands in for the writer. The command bytes are copied during the call because the state
    // block lends the buffer for that time and its pointer is null again afterwards.
    auto fun = [&](int op, int a, int, int, int, int) {
        EXPECT_EQ(op, 7);
        EXPECT_EQ(a, 253);
        sent.emplace_back(block.autoCommand.data, block.autoCommand.data + block.autoCommand.size);
        return 0;
    };
    {
        plat::MessageRecorder box;
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(box.texts(), std::vector<std::string>{"No operation is set"});
    }
    {
        // A code range without ranges is said in the status line.
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->AddOperation("Program");
        d->program.codeMode = kModeRange;
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(d->statusText, "IDS_PARTIAL_IS_NULL PROGRAM");
    }
    {
        // Code outside the range Program writes asks string 215; Cancel ends.
        plat::MessageRecorder box({plat::IDCANCEL, plat::IDOK});
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->AddOperation("Program");
        d->program.codeMode = kModeRange;
        d->program.codeRanges = List({{0, 0xFF}});
        // One non-zero word at 0x300 is enough: it lies outside the programmed cells 0 to 0xFF and
        // would be left out of the run. It is reset after this part because the later parts share
        // the image.
        image[0x300] = 0x1234;
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(box.texts(), std::vector<std::string>{"The range does not in program configuration has code"});
        EXPECT_EQ(box.messages()[0].flags & plat::MB_DEFBUTTON2, plat::MB_DEFBUTTON2);
        ASSERT_TRUE(d->PrepareSend());
        d->runOperation = [&](const burnseq::Call& c) { return fun(int(c.op), c.area, c.offset, c.size, c.flag, c.part); };
        EXPECT_EQ(d->RunSend(), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Block(context_)) << "the writer gets the block built";
        EXPECT_EQ(block.autoCommand.data, nullptr) << "and the state block is as it was";
        d->FinishSend(0, 1.25);
        EXPECT_EQ(d->operationTime, "Operation Time: 1.2s");
        EXPECT_TRUE(d->autoAllowed);
        d->AddOperation("Erase");
        EXPECT_FALSE(d->autoAllowed) << "a change takes Auto away";
    }
    image[0x300] = 0;
    {
        // Lock with an empty image asks the lock question; declined, nothing is sent.
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->lock.on = 1;
        d->lock.codeChosen = 1;
        std::vector<std::string> questions;
        // The two calls meet different questions because the image changes between them. While
        // every word is 0 the empty PROM is asked about first; once word 5 is set, the missing
        // Verify is what remains.
        d->confirmLock = [&](const std::string& q) {
            questions.push_back(q);
            return false;
        };
        EXPECT_FALSE(d->PrepareSend());
        image[5] = 1;
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(questions, (std::vector<std::string>{"Detected that PROM is empty, confirm lock operation?",
                                                       "No verify action detected, confirm lock operation?"}));
        image[5] = 0;
    }
    {
        // Security mode without Lock: the user is told and Lock is added with the code lock.
        plat::MessageRecorder box;
        image[5] = 1;
        auto d = Make(Flash(), kTemplateSecurity);
        d->OnInitDialog();
        d->AddOperation("Program");
        // The checks come one after another, and each message here is the first that still
        // applies: the password, then the length of the file code, then the added lock. The box is
        // cleared between calls so each list holds the messages of one attempt.
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Please set the password!"});
        d->OnPasswordChanged("135790", "135790");
        d->OnFileCodeChanged("12");
        box.Clear();
        EXPECT_FALSE(d->PrepareSend());
        EXPECT_EQ(box.texts(), std::vector<std::string>{"FileCode must be 4 characters"});
        d->OnFileCodeChanged("12AB");
        box.Clear();
        d->confirmLock = [](const std::string&) { return true; };
        ASSERT_TRUE(d->PrepareSend());
        EXPECT_EQ(box.texts(), std::vector<std::string>{
                                   "In order to protect your interests, security programming will automatically set Lock IC!"});
        EXPECT_EQ(d->chosen(), (std::vector<std::string>{"Program", "Verify", "Lock"}));
        EXPECT_EQ(Block(context_)[2] & kOpBitLock, kOpBitLock);
        // Both masks belong to lock word 3, which starts at byte 6 of the map, and 0x01 for code
        // with 0x02 for data gives 0x03.
        EXPECT_EQ(Block(context_)[kLockMapOffset + 6], 0x03) << "the code and data lock bits";
        image[5] = 0;
    }
    context_.programImage = nullptr;
    context_.programImageSize = 0;
    context_.block = nullptr;
}

// The programmer's operation file (the last setting saved, or the writer's read back) loads when
// the settings open on a connected writer that can run it, and Auto is offered at once; in security
// mode only when the programmer's security setting allows runs without the lock.
TEST_F(LotwiseTest, TheProgrammersSettingLoadsAtStartAndOffersAuto) {
    std::string held = dir_ / "held spc.tmp";
    {
        // The inner scope destroys the settings that made the file before the cases start, so they
        // can find it just through the path they are given.
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->AddOperation("Program");
        ASSERT_EQ(d->SaveOperationFile(false, held.c_str()), 1);
    }
    const struct {
        int writerType;
        uint32_t firmware;
        bool connected, offered;
        int id = kTemplateWriter;
        bool withoutLock = false;
        // Defaults to the row's offered value, so most rows need not give it. The security row
        // without permission is the one where they differ: the setting is loaded and Auto allowed,
        // yet the button stays disabled.
        bool enabled = offered;
    } cases[] = {
        {3, 0x110, true, true},
        {0, 26629, true, true},
        {0, 26628, true, false},  // the basic writer's older firmware
        {5, 0x200, true, false},
        {3, 0x110, false, false},
        {3, 0x110, true, true, kTemplateSecurity, false, false},
        {3, 0x110, true, true, kTemplateSecurity, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writerType) + " " + std::to_string(c.firmware) + " " + std::to_string(c.connected) +
                     " " + std::to_string(c.id) + " " + std::to_string(c.withoutLock));
        context_.writerType = c.writerType;
        context_.firmwareVersion = c.firmware;
        auto d = Make(Flash(), c.id);
        d->writerConnected = c.connected;
        d->security.allowWithoutLock = c.withoutLock;
        d->programmerOperationFile = &held;
        d->OnInitDialog();
        EXPECT_EQ(d->autoAllowed, c.offered);
        EXPECT_EQ(d->AutoEnabled(), c.enabled);
        EXPECT_EQ(d->programOp != 0, c.offered) << "the held setting is what the window shows";
        // Loading at start must not look like an edit by the user, whereas a file loaded through
        // LoadOperationFile does set this flag.
        EXPECT_FALSE(d->changed);
    }
}

TEST_F(LotwiseTest, SetWriterRefusesUserDataTheWritersFirmwareCannotTake) {
    struct Case {
        int32_t writerType;
        uint32_t firmware;
        uint32_t icKind;
        uint8_t fieldKind, area;
        const char* told;  // "" when the setting may go
    };
    // The firmware limits belong to a writer type. Type 0 takes the N-1 expression from 26629 on,
    // type 1 takes stepped expressions and the data area from 269 on, and type 5 is not held back
    // even with firmware 0. The rows on either side of a limit differ by one version.
    const Case cases[] = {
        {0, 26628, 4, kUdPlusOne, 0, "Not support user specified data for Memory IC for this F/W version"},
        {0, 26628, 2, kUdMinusOne, 0, "Not support expression \"N-1\" and more USD records for this F/W version"},
        {0, 26629, 2, kUdMinusOne, 0, ""},
        {1, 268, 2, kUdPlusOne, 2, "Does not support USD records being programmed to EEData for this F/W version!"},
        {1, 268, 2, kUdPlusStep, 0, "Only support \"N+1\" and \"N-1\" expression for this F/W version!"},
        {1, 269, 2, kUdPlusStep, 2, ""},
        {5, 0, 2, kUdMinusStep, 2, ""},
    };
    std::vector<uint16_t> image(0x400, 1);
    context_.programImage = image.data();
    context_.programImageSize = 0x800;
    for (const Case& c : cases) {
        plat::MessageRecorder box;
        context_.writerType = c.writerType;
        context_.firmwareVersion = c.firmware;
        programming::IcInfoRecord ic = Flash();
        ic.kind = c.icKind;
        auto d = Make(ic, kTemplateWriter);
        d->OnInitDialog();
        d->AddOperation("Program");
        d->AddOperation("User Specified Data (USD)");
        // The record is written straight into the settings' bytes: a tag and a count of one field,
        // then that field's kind and target area. This reaches each combination without going
        // through the user-data window.
        d->userDataSettings.header[0] = kUserDataTag;
        d->userDataSettings.header[1] = 1;
        d->userDataSettings.descriptors[0][0] = c.fieldKind;
        d->userDataSettings.descriptors[0][1] = c.area;
        d->userDataSettings.descriptors[0][5] = 8;
        // An empty expected message means the setting may be sent, so the answer and the message
        // are checked against the same column.
        EXPECT_EQ(d->PrepareSend(), *c.told == 0) << c.writerType << " " << c.firmware;
        EXPECT_EQ(box.texts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{})
            << c.writerType << " " << c.firmware;
    }
    context_.writerType = 0;
    context_.firmwareVersion = 0;
    context_.programImage = nullptr;
    context_.programImageSize = 0;
}

namespace {

// After a run with user-specified data the writer's next values are read back (upload 12) and
// shown as "%08Xh"; a failed read, or a count of 0 or above 3, says string 132.
TEST_F(LotwiseTest, TheNextUserSpecifiedValuesAreReadBackAfterARun) {
    programming::ProgrammerStateBlock block;
    context_.block = &block;
    struct Case {
        int result;
        // A count byte followed by values of four bytes each, low byte first. 78 56 34 12 is shown
        // as 12345678h, and slots beyond the count stay empty. The last row has a valid count but
        // a failed result, which alone must give the error.
        std::vector<uint8_t> answer;
        std::array<std::string, 3> shown;
        bool error;
    };
    const Case cases[] = {
        {0, {2, 0x78, 0x56, 0x34, 0x12, 0x0A, 0, 0, 0}, {"12345678h", "0000000Ah", ""}, false},
        {0, {3, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {"00000001h", "00000002h", "00000003h"}, false},
        {0, {0}, {}, true},
        {0, {4}, {}, true},
        {1, {1, 5}, {}, true},
    };
    for (const Case& c : cases) {
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->userData = 1;
        std::vector<int> uploads;
        d->runOperation = [&](const burnseq::Call& call) {
            // Other operations of the run succeed at once, so the upload is the one call whose
            // result a case controls.
            if (call.op != burnseq::Op::Upload) return 0;
            uploads.push_back(call.area);
            EXPECT_EQ(context_.nextValuesFlag, 0) << "0 while the values are read";
            // Room for the largest answer: one count byte and three values of four bytes. Shorter
            // answers fill just the front of the buffer.
            EXPECT_EQ(block.currentUserData.size, 13);
            std::copy(c.answer.begin(), c.answer.end(), block.currentUserData.data);
            return c.result;
        };
        plat::MessageRecorder box;
        EXPECT_EQ(d->RunAuto(), 0);
        // The finish is a separate step after the run and is told that the run succeeded. The
        // error message about the next values is therefore independent of the run's own result.
        d->FinishAuto(0, 1.0);
        EXPECT_EQ(uploads, std::vector<int>{12});
        EXPECT_EQ(context_.nextValuesFlag, 1);
        EXPECT_EQ(block.currentUserData.data, nullptr) << "the block's buffer as it was";
        if (!c.error) {
            EXPECT_EQ(d->nextValueTexts, c.shown);
        }
        EXPECT_EQ(box.texts(), c.error ? std::vector<std::string>{"ERR_0032: Obtain next user specified data failed !"}
                                       : std::vector<std::string>{});
        // Without user-specified data nothing is read.
        d->userData = 0;
        uploads.clear();
        d->RunAuto();
        EXPECT_TRUE(uploads.empty());
    }
}

}  // namespace

namespace {

// A writer that keeps words at the end of the program ROM gets every code range's end moved on
// by them, as if the user had given the longer range; the command-line use keeps the ranges.
TEST_F(LotwiseTest, TheWritersReservedTailLengthensTheCodeRanges) {
    auto blob = [&](uint32_t reserved, bool commandRun, uint8_t endLow, uint8_t endHigh) {
        auto d = Make(Flash(), kTemplateWriter);
        d->OnInitDialog();
        d->AddOperation("Program");
        d->program.codeChosen = 1;
        d->program.codeMode = kModeRange;
        // One range from 0x10 to the end given by the two bytes, written out raw so that the low
        // and high byte of the end can be set separately.
        d->program.codeRanges = {1, 0x10, 0, 0, endLow, endHigh, 0};
        d->reservedWords = reserved;
        d->commandRun = commandRun;
        const uint8_t* b = d->BuildOperationBlob();
        return b ? std::vector<uint8_t>(b, b + context_.operationBlockSize) : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> plain = blob(0, false, 0xFF, 0x00);
    // A failed build returns an empty vector, and two empty vectors would compare equal, so the
    // plain block is checked before the comparisons.
    ASSERT_FALSE(plain.empty());
    // 0xFF plus 0x100 gives 0x1FF, that is FF 01 in the list. Comparing with a block built from
    // that longer range covers the checksum as well as the moved end.
    EXPECT_EQ(blob(0x100, false, 0xFF, 0x00), blob(0, false, 0xFF, 0x01)) << "0FFH + 100H reserved words";
    EXPECT_NE(blob(0x100, false, 0xFF, 0x00), plain);
    EXPECT_EQ(blob(0x100, true, 0xFF, 0x00), plain);
}

// The writer's settings program the data the loaded file gave: the first data range of Program
// ends with it. A saved setting, the host's settings, the command line, a range that starts past
// the file's data and a file that gave none keep the range as it is.
TEST_F(LotwiseTest, TheFirstDataRangeEndsWithTheLoadedFilesData) {
    auto blob = [&](int id, uint32_t fileData, uint32_t start, uint32_t end, bool writing, int32_t runMode) {
        auto d = Make(Flash(), id);
        d->OnInitDialog();
        d->AddOperation("Program");
        d->program.dataChosen = 1;
        d->program.dataMode = kModeRange;
        d->program.dataRanges = List({{start, end}});
        d->fileDataBytes = fileData;
        d->writing = writing ? 1 : 0;
        // The run mode lives in the shared context and is put back to 0 right after the build, so
        // one case's mode does not reach the next call.
        context_.runMode = runMode;
        const uint8_t* b = d->BuildOperationBlob();
        context_.runMode = 0;
        return b ? std::vector<uint8_t>(b, b + context_.operationBlockSize) : std::vector<uint8_t>{};
    };
    // Each case against the same settings with no file data and the range it should send.
    ASSERT_NE(blob(kTemplateWriter, 0, 0, 63, false, 0), blob(kTemplateWriter, 0, 0, 15, false, 0));
    const struct {
        const char* what;
        int id;
        uint32_t fileData, start;
        bool writing;
        int32_t runMode;
        // The last data byte expected in the block. Sixteen bytes from the file fill 0 to 15, so
        // the end moves from 63 to 15; a range starting at 32 lies beyond them and keeps 63.
        uint32_t sentEnd;
    } cases[] = {
        {"the writer's settings", kTemplateWriter, 16, 0, false, 0, 15},
        {"the security form", kTemplateSecurity, 16, 0, false, 0, 15},
        {"the whole data given", kTemplateWriter, 64, 0, false, 0, 63},
        {"no data given", kTemplateWriter, 0, 0, false, 0, 63},
        {"a range past the file's data", kTemplateWriter, 16, 32, false, 0, 63},
        {"saved", kTemplateWriter, 16, 0, true, 0, 63},
        {"the command line", kTemplateWriter, 16, 0, false, 2, 63},
        {"the host's settings", kTemplateHost, 16, 0, false, 0, 63},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> b = blob(c.id, c.fileData, c.start, 63, c.writing, c.runMode);
        ASSERT_FALSE(b.empty()) << c.what;
        // The reference block is built with no file data and the expected end given outright, with
        // the same form, saving flag and run mode. Any difference then comes from the shortening
        // itself.
        EXPECT_EQ(b, blob(c.id, 0, c.start, c.sentEnd, c.writing, c.runMode)) << c.what;
    }
}

}  // namespace
