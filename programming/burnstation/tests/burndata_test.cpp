// The programming image and its rules (file kinds, ownership, writes), the checksum and verify
// code, the programmer's record kinds and the CRC and colour services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "burnstation/burndata.h"
#include "burnstation/records.h"
#include "burnstation/uiservices.h"

namespace {

using namespace burnstation;

// The extension has to belong to the last part of the path: "/d.otp/f" gives 255 because its dot
// is in a folder name, and "ends." because nothing follows the dot.
TEST(FileKinds, ByExtensionInAnyCase) {
    const struct {
        const char* path;
        int kind;
    } cases[] = {{"a.otp", 0},   {"A.MtP", 1},   {"x.BTP", 2},      {"v.voc", 3},
                 {"d.Dat", 4},   {"r.V58", 5},   {"p.pnd", 7},      {"noext", 255},
                 {"ends.", 255}, {"x.hex", 255}, {"/d.otp/f", 255}, {"C:\\p\\f.Otp", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetFileKind(c.path), c.kind) << c.path;
    EXPECT_EQ(KindExtension(7), ".PND");
    EXPECT_EQ(KindExtension(5), "");
    // Chip kinds are numbered apart from file kinds: ".otp" is file kind 0 but chip kind 1. The
    // pnd flag gives ".PND" for chip kinds 1 and 2 and leaves ".MEM" for kind 5.
    const struct {
        int chipKind;
        bool pnd;
        const char* ext;
    } saves[] = {{1, false, ".OTP"}, {1, true, ".PND"}, {3, false, ".MTP"},
                 {2, true, ".PND"},  {5, true, ".MEM"}, {6, false, ".ROP"},
                 {7, false, ".OPN"}, {0, false, ""},    {8, true, ""}};
    for (const auto& s : saves)
        EXPECT_EQ(DefaultSaveExtension(s.chipKind, s.pnd), s.ext) << s.chipKind;
}

// Each area's buffer is null exactly when its size is 0, through every operation.
void ExpectInvariant(const CBurnData& d) {
    for (Area a : {Area::Program, Area::Option, Area::Voice, Area::Data})
        EXPECT_EQ(d.area(a) == nullptr, d.areaSize(a) == 0);
    EXPECT_EQ(d.headEntries() == nullptr, d.headEntriesSize() == 0);
}

TEST(BurnData, OwnsItsAreasAndSharesItsComments) {
    CBurnData full;
    full.SetArea(Area::Program, 8, 0x11);
    full.SetArea(Area::Data, 4, 0xFF);
    const uint8_t head[8] = {0x10, 0, 0, 0, 0xFF, 0x3F, 0x34, 0x12};
    full.SetHeadEntries(head, 8);
    full.fileWord = 0x55AA;
    full.comment9 = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2});
    ExpectInvariant(full);
    EXPECT_EQ(CommentLength(full.comment9), 5u);

    CBurnData copy;
    copy.SetArea(Area::Voice, 16); // replaced by the copy's empty voice area
    copy.CopyFrom(full);
    ExpectInvariant(copy);
    EXPECT_EQ(copy.areaSize(Area::Voice), 0u);
    EXPECT_NE(copy.area(Area::Program), full.area(Area::Program));
    EXPECT_EQ(std::memcmp(copy.area(Area::Program), full.area(Area::Program), 8), 0);
    EXPECT_EQ(std::memcmp(copy.headEntries(), head, 8), 0);
    EXPECT_EQ(copy.comment9, full.comment9); // shared, not copied
    EXPECT_EQ(copy.fileWord, 0x55AA);

    // Copying an object onto itself must keep its areas; freeing the destination before reading
    // the source would lose the 8 program bytes.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.areaSize(Area::Program), 8u);
    const auto comment = full.comment9;
    full.Clear();
    ExpectInvariant(full);
    EXPECT_EQ(full.comment9, nullptr);
    EXPECT_EQ(copy.comment9->size(), 2u); // the copy still holds the bytes
    copy.SetArea(Area::Program, 0);
    ExpectInvariant(copy);

    // The block receives the areas' addresses, not copies, so it must be filled again whenever an
    // area is replaced.
    programming::ProgrammerStateBlock block;
    copy.ToStateBlock(block);
    EXPECT_EQ(block.dataBuffer, copy.area(Area::Data));
    EXPECT_EQ(block.dataSize, 4);
    EXPECT_EQ(block.codeBuffer, nullptr);
}

TEST(BurnData, WritesOnlyInsideTheArea) {
    CBurnData d;
    d.SetArea(Area::Program, 8);
    d.SetArea(Area::Voice, 4);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Addresses count words and lengths count bytes: word 2 with 4 bytes covers bytes 4 to 7 of
    // the 8. Word 3 would cover 6 to 9, and such a write is refused whole, not cut short.
    EXPECT_TRUE(d.WriteProgram(2, bytes, 4)); // exactly to the end
    EXPECT_EQ(d.area(Area::Program)[4], 1);
    EXPECT_FALSE(d.WriteProgram(3, bytes, 4)); // one word past
    EXPECT_EQ(d.area(Area::Program)[6], 3);    // nothing copied
    // A word address whose double wraps in 32 bits stays outside.
    EXPECT_FALSE(d.WriteProgram(0x80000000u, bytes, 4));
    // 0xFFFFFFFF plus 4 wraps to 3 in 32 bits, which looks inside the 4-byte area, so the bounds
    // test can't rest on a 32-bit sum.
    EXPECT_FALSE(d.WriteVoice(0xFFFFFFFFu, bytes, 4));
    EXPECT_TRUE(d.WriteVoice(1, bytes, 2));
    CBurnData empty;
    EXPECT_TRUE(empty.WriteProgram(0, nullptr, 0));
    EXPECT_FALSE(empty.WriteProgram(0, bytes, 1));
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words, size_t count) {
    std::vector<uint8_t> out(2 * count, 0);
    size_t i = 0;
    for (uint16_t w : words) {
        out[2 * i] = uint8_t(w);
        out[2 * i + 1] = uint8_t(w >> 8);
        ++i;
    }
    return out;
}

TEST(Checksums, OptionSumPadsToSixtyFourBytesAndMasks) {
    ChecksumRules rules; // class 0: words 0-15 lose 0x3F00, words 16-30 are cleared
    uint16_t crc8 = 0, crc32 = 0;
    const auto eight = Words({0xFFFF, 0x1234}, 8), thirtyTwo = Words({0xFFFF, 0x1234}, 32);
    ImageView a, b;
    a.option = eight;
    b.option = thirtyTwo;
    EXPECT_EQ(OptionSum(a, rules, true, crc8), 0xFFu + 0xC0 + 0x34);
    EXPECT_EQ(OptionSum(b, rules, true, crc32), 0xFFu + 0xC0 + 0x34);
    // Padding zeros add nothing to the sum, so only the equal CRCs show that the 16-byte option
    // area was extended to 64 bytes.
    EXPECT_EQ(crc8, crc32);

    // Words 0 and 20 both hold 0xFFFF. In class 0 word 0 becomes 0xC0FF and word 20 drops out. The
    // ignore mask 0x00F0 cuts word 0 further, to 0xC00F, while the trim mask 0x0100 gives a bit
    // back, 0xC1FF. Class 21 leaves word 0 whole and masks word 20 to 0xC0FF.
    const struct {
        const char* what;
        uint8_t bodyClass;
        std::vector<drvtable::IgnoreMask> ignore;
        int trimWord;
        uint16_t trimMask;
        uint16_t word0, word20;
        uint32_t sum;
    } cases[] = {
        {"class 0", 0, {}, -1, 0, 0xFFFF, 0xFFFF, 0xFF + 0xC0},
        {"ignore list", 0, {{0, 0x00F0}}, -1, 0, 0xFFFF, 0xFFFF, 0x0F + 0xC0},
        {"trim bits kept", 0, {}, 0, 0x0100, 0xFFFF, 0xFFFF, 0xFF + 0xC1},
        {"class 21", 21, {}, -1, 0, 0xFFFF, 0xFFFF, 0xFF + 0xFF + 0xFF + 0xC0},
        {"class 29", 29, {}, -1, 0, 0xFFFF, 0xFFFF, 0xFF + 0xFF},
    };
    for (const auto& c : cases) {
        ChecksumRules r;
        r.bodyClass = c.bodyClass;
        r.ignore = c.ignore;
        r.trimWord = c.trimWord;
        r.trimMask = c.trimMask;
        const auto option = Words({c.word0}, 32);
        std::vector<uint8_t> o = option;
        o[40] = uint8_t(c.word20);
        o[41] = uint8_t(c.word20 >> 8);
        ImageView v;
        v.option = o;
        uint16_t crc = 0;
        EXPECT_EQ(OptionSum(v, r, true, crc), c.sum) << c.what;
    }
}

TEST(Checksums, ScopesLockedPagesAndVerifyCode) {
    std::vector<uint8_t> program(2 * 512, 1); // two pages of 256 words
    const auto option = Words({0x0008}, 32);  // bit 3 of word 0
    const std::vector<uint8_t> data = {5, 6}, voice = {100};
    ImageView v;
    v.program = program;
    v.option = option;
    v.data = data;
    v.voice = voice;
    ChecksumRules rules;
    rules.bodyClass = 21;
    rules.partialLock = {{0, 3, 1, 1}}; // page 1 when bit 3 of word 0 is set
    uint16_t crc = 0;
    // Each program byte is 1, so the sum is a byte count: two pages make 1024, and leaving out
    // locked page 1 makes 512. The bool turns the lock rule on; Checksum applies it by itself.
    EXPECT_EQ(ProgramSum(v, rules, false, crc), 1024u);
    EXPECT_EQ(ProgramSum(v, rules, true, crc), 512u);
    EXPECT_EQ(Checksum(v, rules, kScopeProgram), 512);
    EXPECT_EQ(Checksum(v, rules, kScopeProgramOption), 512 + 8);
    EXPECT_EQ(Checksum(v, rules, kScopeAll), 512 + 8 + 11); // the data area, not the voice
    EXPECT_EQ(Checksum(v, rules, 1204), 0);
    v.data = {};
    EXPECT_EQ(Checksum(v, rules, kScopeAll), 512 + 8 + 100);

    // The locked page enters the CRC as 512 zero bytes and is not skipped: zeros don't alter a
    // sum, but the length alters a CRC.
    std::vector<uint8_t> cleared = program;
    std::fill(cleared.begin() + 512, cleared.end(), 0);
    const uint16_t programCrc = Crc16(cleared.data(), cleared.size(), 0);
    EXPECT_EQ(VerifyCode(v, rules, kScopeProgram), programCrc);
    std::vector<uint8_t> paddedOption = option; // already 64 bytes; class 21 masks words 16-31 only
    const uint16_t both = Crc16(paddedOption.data(), paddedOption.size(), programCrc);
    EXPECT_EQ(VerifyCode(v, rules, kScopeProgramOption), both);
    // The option CRC above starts from the program CRC, so the order of the areas matters. The
    // last area differs: its CRC, started from both, is added to both modulo 65536 instead of
    // replacing it.
    EXPECT_EQ(VerifyCode(v, rules, kScopeAll), uint16_t(both + Crc16(voice.data(), voice.size(), both)));
    EXPECT_EQ(VerifyCode(v, rules, 7), 0);

    // The boot-loader block stands in front of the program's first bytes.
    const std::vector<uint8_t> boot(4, 9);
    v.bootLoader = boot;
    // The four bytes of 9 take the place of four program bytes and are not added to them: 4 * 9 +
    // 1020 * 1 = 1056.
    EXPECT_EQ(ProgramSum(v, {}, false, crc), 36u + 1020u);
}

TEST(Services, CrcAndColours) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Crc16(abc, 3, 0), 0x9DD6);
    EXPECT_EQ(Crc16(abc, 3, 0xFFFF), 0x514A);
    // No input returns the start value unchanged, so an empty area in a chain of CRCs has no
    // effect.
    EXPECT_EQ(Crc16(abc, 0, 0x1234), 0x1234);
    EXPECT_EQ(GetSchemeColor(11), 0xFF00FFu);
    EXPECT_STREQ(GetSchemeColorName(11), "MANGENTA");
    EXPECT_EQ(GetSchemeColor(22), 0xF0CAA6u);
    EXPECT_EQ(GetSchemeColor(25), 0xFEE6CEu);
    EXPECT_STREQ(GetSchemeColorName(25), "");
    EXPECT_EQ(GetSchemeColor(27), 0x008000u);
    EXPECT_EQ(GetSchemeColor(-1), 0x008000u);
    EXPECT_EQ(GetWriterFirmwarePath("/opt/p", "InkpressPro_0001"), "/opt/p/WriterFW/InkpressPro_0001.HEX");
}

std::vector<uint8_t> Bytes(const progrec::CMemRecord& r) {
    return {r.Data(), r.Data() + r.GetSize()};
}

TEST(Records, TagAndBlockRecords) {
    CTagRecord tag;
    EXPECT_EQ(tag.GetSize(), 4u);
    EXPECT_EQ(tag.GetPayloadSize(), 0u);
    ASSERT_EQ(tag.Set(2, "QX"), 1);
    // The two length bytes count what follows them: count byte, payload and checksum make 4. The
    // bytes before the checksum sum to 247, so it is 9 and all seven bytes sum to 0 modulo 256.
    EXPECT_EQ(Bytes(tag),
              (std::vector<uint8_t>{0x48, 4, 0, 2, 'Q', 'X', uint8_t(-(0x48 + 4 + 2 + 'Q' + 'X'))}));
    EXPECT_EQ(tag.TestChecksum(), 1);
    EXPECT_EQ(tag.GetPayloadSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.GetPayload()), 2), "QX");
    EXPECT_EQ(tag.Set(256, std::string(256, 'x').data()), 0);

    CBlockRecord block;
    ASSERT_EQ(block.SetRecord(0, 3, "abc"), 1);
    EXPECT_EQ(block.GetSize(), 13u);
    EXPECT_EQ(block.GetLength(), 10);
    EXPECT_EQ(block.GetType(), 0x50);
    EXPECT_EQ(block.GetPayloadSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetPayload()), 3), "abc");
    EXPECT_EQ(block.TestChecksum(), 1);
    ASSERT_EQ(block.Set(0, nullptr), 1);
    EXPECT_EQ(block.GetPayloadSize(), 0u);

    // A read record whose count claims more than it holds gives only what it holds.
    std::string file = {char(0x50), 9, 0, 0, 0, 0, 0, char(0xFF), 0, 'a', 'b', 0};
    progrec::MemoryArchive in(file);
    CBlockRecord read;
    // The length announces 9 bytes: four zeros, the two-byte count of 255, "a", "b" and the
    // checksum, which leaves 9 - 4 - 2 - 1 = 2 for the payload. Serialize returns 1 although the
    // record's bytes don't sum to 0, so testing the checksum is a separate step.
    ASSERT_EQ(read.Serialize(in), 1);
    EXPECT_EQ(read.GetPayloadSize(), 2u);
    std::string tagFile = {char(0x48), 3, 0, char(200), 'a', 0};
    progrec::MemoryArchive tagIn(tagFile);
    CTagRecord readTag;
    ASSERT_EQ(readTag.Serialize(tagIn), 1);
    EXPECT_EQ(readTag.GetPayloadSize(), 1u);
}

TEST(Records, RewriteIdentityTouchesOnlyWholeIdentityEntries) {
    std::vector<uint8_t> entries;
    for (uint8_t type : {0x10, 0x12, 0x11, 0x14, 0x13, 0x10}) {
        const uint8_t e[8] = {type, 0x20, 0, 0, 0xFF, 0x3F, 0xEE, 0xEE};
        entries.insert(entries.end(), e, e + 8);
    }
    std::vector<uint8_t> out = entries;
    // An entry is 8 bytes, with the type first and the identity in the last two, low byte first.
    // Type 0x10 takes the first value and type 0x11 the second, so bytes 6-7 and 22-23 change; the
    // other types keep 0xEE.
    CHeadRecord::RewriteIdentity(out.data(), out.size(), 0x1234, 0xC567);
    std::vector<uint8_t> want = entries;
    want[6] = 0x34, want[7] = 0x12;   // identity A
    want[22] = 0x67, want[23] = 0xC5; // identity B
    EXPECT_EQ(out, want);             // the sixth entry is beyond the five read
    out = entries;
    // 20 bytes are 2 * 8 + 4. The third entry has type 0x11, but its identity would lie at bytes
    // 22 and 23, beyond the given size, so it must stay as it is.
    CHeadRecord::RewriteIdentity(out.data(), 20, 0x1234, 0xC567); // two whole entries and a piece
    want = entries;
    want[6] = 0x34, want[7] = 0x12;
    EXPECT_EQ(out, want);
}

} // namespace
