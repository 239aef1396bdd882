#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/record.h"
#include "mnemox/objrec.h"

namespace {

using namespace mnemox;

std::string Rec(uint8_t type, const std::string& payload) {
    std::string out;
    chipdata::AppendRecord(out, type, payload);
    return out;
}

std::string Fix(uint16_t offset, uint32_t method, uint8_t extraction, uint8_t kind, uint32_t index, uint16_t disp = 0) {
    std::string out;
    AppendFixup(out, FixupEntry{offset, method, extraction, kind, index, disp});
    return out;
}

// The copier hands over runs of records; what counts is the body they make together.
struct Body {
    std::string bytes;
    std::function<void(std::string_view)> Sink() {
        return [this](std::string_view r) { bytes.append(r); };
    }
};

std::string Words(std::initializer_list<uint16_t> w) {
    std::string s;
    for (uint16_t v : w) AppendWord(s, v);
    return s;
}

TEST(AsmRecords, BuilderWritesSummedRecordsAndDropsEmptyOnes) {
    RecordBuilder b;
    std::string out;
    b.Begin(kRecExtdef);
    EXPECT_EQ(b.Write(out), RecordBuilder::Status::Empty);
    EXPECT_TRUE(out.empty());
    b.Name("ABC");
    b.Index(4);
    EXPECT_EQ(b.Write(out), RecordBuilder::Status::Written);
    EXPECT_EQ(out, Rec(kRecExtdef, std::string("\x03" "ABC\x04", 5)));
    EXPECT_EQ(RecordSumIsZero(static_cast<int>(out.size()), reinterpret_cast<const unsigned char*>(out.data())), 1);
    // A data record that only got its head is dropped.
    out.clear();
    b.Begin(kRecLedata);
    b.Index(1);
    b.Word(0);
    EXPECT_EQ(b.WriteIfFilled(out), RecordBuilder::Status::Empty);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(b.begun());
    // A payload beyond the length field is refused, never written short.
    b.Begin(kRecLedata);
    b.Bytes(std::string(kMaxPayload + 1, 'x'));
    EXPECT_EQ(b.Write(out), RecordBuilder::Status::TooLong);
    EXPECT_TRUE(out.empty());
    b.Begin(kRecLedata);
    b.Bytes(std::string(kMaxPayload, 'x'));
    EXPECT_EQ(b.Write(out), RecordBuilder::Status::Written);
    EXPECT_EQ(out.size(), kMaxPayload + 4);
}

TEST(AsmRecords, CopierPlacesWordsAndMergesFixupsInOffsetOrder) {
    // Section 1: words at byte offsets 0..7, placeholders at 2 and 6; a pass-1 fix-up at 4.
    std::string tbn;
    tbn += Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0x1111, 0xAAAA, 0x3333, 0xBBBB}));
    tbn += Rec(kRecFixupp, Fix(4, 1, 0, 0, 1));
    tbn += Rec(kRecLidata, std::string("\x01\x08\x00", 3) + Words({2, 1, 1, 0}) + "\x01\x05");
    tbn += Rec(kRecLedata, std::string("\x02\x00\x00", 3) + Words({0xCCCC}));
    tbn += Rec(kRecModend, std::string(1, '\0'));
    Body out;
    bool tooLong = false;
    BodyCopier c(tbn, out.Sink(), [&] { tooLong = true; });
    ASSERT_TRUE(c.PlaceWord(1, 2, 0x2222));
    c.AddFixup(FixupEntry{2, 0, 4, 8, 1, 6});
    ASSERT_TRUE(c.PlaceWord(1, 6, 0x4444));
    c.AddFixup(FixupEntry{6, 1, 0, 1, 2});
    ASSERT_TRUE(c.PlaceWord(2, 0, 0x5555));  // the second section's record
    c.Finish();
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(out.bytes,
              Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0x1111, 0x2222, 0x3333, 0x4444})) +
                  Rec(kRecFixupp, Fix(2, 0, 4, 8, 1, 6) + Fix(4, 1, 0, 0, 1) + Fix(6, 1, 0, 1, 2)) +
                  // The repeated-data record passes unchanged.
                  Rec(kRecLidata, std::string("\x01\x08\x00", 3) + Words({2, 1, 1, 0}) + "\x01\x05") +
                  Rec(kRecLedata, std::string("\x02\x00\x00", 3) + Words({0x5555})) +
                  Rec(kRecModend, std::string(1, '\0')));
}

TEST(AsmRecords, APassTwoFixupReplacesThePassOneEntryAtItsOffset) {
    std::string tbn = Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0, 0}));
    tbn += Rec(kRecFixupp, Fix(0, 1, 0, 0, 1) + Fix(2, 1, 0, 0, 1));
    Body out;
    BodyCopier c(tbn, out.Sink(), nullptr);
    ASSERT_TRUE(c.PlaceWord(1, 0, 0x9999));
    c.AddFixup(FixupEntry{0, 2, 6, 1, 3});
    c.Finish();
    EXPECT_EQ(out.bytes, Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0x9999, 0})) +
                             Rec(kRecFixupp, Fix(0, 2, 6, 1, 3) + Fix(2, 1, 0, 0, 1)));
}

TEST(AsmRecords, RunsOfPassOneFixupsStayInPlaceAroundThePassTwoOnes) {
    // Pass-1 entries at every word of a 16-byte record (some with a displacement word, some with a
    // two-byte index); pass-2 entries before the first, between two, on one and after the last.
    std::string p1;
    std::vector<std::string> one;
    for (uint16_t off = 2; off <= 14; off += 2) {
        one.push_back(Fix(off, off, 0, off % 4 ? 8 : 0, off == 6 ? 300u : 1u, off));
        p1 += one.back();
    }
    std::string tbn = Rec(kRecLedata, std::string("\x01\x00\x00", 3) + std::string(16, '\0'));
    tbn += Rec(kRecFixupp, p1);
    Body out;
    BodyCopier c(tbn, out.Sink(), nullptr);
    const uint16_t placed[] = {0, 8, 16};
    for (uint16_t off : placed) {
        if (off < 16) {
            ASSERT_TRUE(c.PlaceWord(1, off, 0x7777));
        }
        c.AddFixup(FixupEntry{off, 9, 1, 8, 400, 0x55});
    }
    c.Finish();
    const std::string two0 = Fix(0, 9, 1, 8, 400, 0x55), two8 = Fix(8, 9, 1, 8, 400, 0x55),
                      two16 = Fix(16, 9, 1, 8, 400, 0x55);
    std::string data(16, '\0');
    data[0] = data[1] = data[8] = data[9] = '\x77';
    EXPECT_EQ(out.bytes, Rec(kRecLedata, std::string("\x01\x00\x00", 3) + data) +
                             Rec(kRecFixupp, two0 + one[0] + one[1] + one[2] + two8 + one[4] + one[5] + one[6] + two16));
}

TEST(AsmRecords, AMergedFixupRecordBeyondTheLengthFieldIsReportedNotWritten) {
    // Pass-1 entries of eight bytes, so many that one more fits the length field and two do not.
    std::string p1;
    for (uint16_t off = 2; p1.size() + 16 <= kMaxPayload; off += 2) p1 += Fix(off, 1, 0, 8, 1, 4);
    ASSERT_EQ(Fix(0, 0, 0, 8, 1, 1).size(), 8u);
    ASSERT_GT(p1.size() + 16, kMaxPayload);
    std::string data = Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0}));
    std::string end = Rec(kRecModend, std::string(1, '\0'));
    for (int extra : {1, 2}) {
        SCOPED_TRACE(extra);
        Body out;
        int tooLong = 0;
        BodyCopier c(data + Rec(kRecFixupp, p1) + end, out.Sink(), [&] { ++tooLong; });
        ASSERT_TRUE(c.PlaceWord(1, 0, 0x1234));
        for (int k = 0; k < extra; ++k) c.AddFixup(FixupEntry{0, 0, 0, 8, 1, static_cast<uint16_t>(k + 1)});
        c.Finish();
        const std::string placed = Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0x1234}));
        if (extra == 1) {
            // One more entry still fits.
            EXPECT_EQ(tooLong, 0);
            EXPECT_EQ(out.bytes == placed + Rec(kRecFixupp, Fix(0, 0, 0, 8, 1, 1) + p1) + end, true);
        } else {
            // The record is left out whole; what follows it is still copied.
            EXPECT_EQ(tooLong, 1);
            EXPECT_EQ(out.bytes == placed + end, true);
        }
    }
}

TEST(AsmRecords, PassTwoFixupsWithoutPassOneOnesGetARecordOfTheirOwn) {
    std::string tbn = Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({0}));
    tbn += Rec(kRecModend, std::string(1, '\0'));
    Body out;
    BodyCopier c(tbn, out.Sink(), nullptr);
    ASSERT_TRUE(c.PlaceWord(1, 0, 7));
    c.AddFixup(FixupEntry{0, 0, 0, 8, 1, 4});
    EXPECT_FALSE(c.PlaceWord(5, 0, 1));  // no record of that section
    c.Finish();
    EXPECT_EQ(out.bytes, Rec(kRecLedata, std::string("\x01\x00\x00", 3) + Words({7})) +
                             Rec(kRecFixupp, Fix(0, 0, 0, 8, 1, 4)) + Rec(kRecModend, std::string(1, '\0')));
}

} // namespace
