#include "progrecords/records.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/bytes.h"
#include "testing/tempdir.h"

namespace {

using progrec::CBinRecord;
using progrec::CComentRecord;
using progrec::CHeadRecord;
using progrec::CHexWriter;
using progrec::CMemRecord;
using progrec::MemoryArchive;

std::string Bytes(const CMemRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.Data()), r.GetSize());
}

std::string Stored(CMemRecord& r) {
    std::string out;
    MemoryArchive ar(&out);
    EXPECT_EQ(r.Serialize(ar), 1);
    return out;
}

TEST(ProgRecords, StoredFormsOfTheDerivedRecords) {
    CBinRecord bin;
    const unsigned char data[] = {0x12, 0x34};
    ASSERT_EQ(bin.SetAddressData(0x10, data, 2), 1);
    EXPECT_EQ(bltest::Hex(Stored(bin)), "65 07 00 10 00 00 00 12 34 3E");
    EXPECT_EQ(bin.GetPayloadSize(), 2u);
    EXPECT_EQ(bin.GetPayload()[1], 0x34);
    EXPECT_EQ(bin.GetAddress(), 0x10u);

    CComentRecord c;
    const unsigned char cdata[] = {0x05, 0x00};
    ASSERT_EQ(c.SetRecord(2, 2, cdata), 1);
    EXPECT_EQ(bltest::Hex(Stored(c)), "88 05 00 00 02 05 00 6C");
    EXPECT_EQ(c.GetPayloadSize(), 2u);
    EXPECT_EQ(c.GetClass(), 2);

    CMemRecord m;
    const char text[] = "abc";
    ASSERT_EQ(m.SetRecord(0x4E, 3, text), 1);
    EXPECT_EQ(bltest::Hex(Bytes(m)),
              "4E 04 00 61 62 63 " + bltest::Hex(std::string(1, char(-(0x4E + 4 + 0x61 + 0x62 + 0x63)))));
    EXPECT_EQ(m.GetPayloadSize(), 3u);
}

TEST(ProgRecords, ChecksumTestCatchesEveryChangedByte) {
    CMemRecord empty;
    EXPECT_EQ(empty.GetSize(), 4u);
    EXPECT_EQ(empty.TestChecksum(), 1);
    EXPECT_EQ(empty.GetPayloadSize(), 0u);

    CBinRecord bin;
    const unsigned char data[] = {1, 2, 3, 4, 5};
    bin.SetAddressData(0x6000, data, sizeof data);
    std::string stored = Stored(bin);
    for (size_t i = 0; i < stored.size(); ++i) {
        std::string bad = stored;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        MemoryArchive in(bad);
        CMemRecord r;
        // A changed length byte may make the record run past the bytes: it then reads short.
        if (r.Serialize(in)) {
            EXPECT_EQ(r.TestChecksum(), 0) << "byte " << i;
        }
    }
}

TEST(ProgRecords, OversizedDataIsRefusedNotCut) {
    std::vector<unsigned char> big(progrec::kMaxBinData + 1, 0xAA);
    CBinRecord bin;
    EXPECT_EQ(bin.SetAddressData(0, big.data(), big.size()), 0);
    EXPECT_EQ(bin.GetSize(), 4u); // unchanged
    ASSERT_EQ(bin.SetAddressData(0, big.data(), progrec::kMaxBinData), 1);
    EXPECT_EQ(bin.GetLength(), 0xFFFF);
    EXPECT_EQ(bin.GetPayloadSize(), 65530u);
    EXPECT_EQ(bin.TestChecksum(), 1);
    EXPECT_EQ(bin.SetPayloadSize(progrec::kMaxBinData + 1), 0);

    CComentRecord c;
    EXPECT_EQ(c.SetRecord(19, progrec::kMaxCommentData + 1, big.data()), 0);
    CMemRecord m;
    EXPECT_EQ(m.SetRecord(1, progrec::kMaxPayload + 1, big.data()), 0);
    EXPECT_EQ(m.SetPayloadSize(progrec::kMaxPayload + 1), 0);
}

TEST(ProgRecords, PayloadResizeKeepsBytesAndSetsTheLength) {
    CMemRecord m;
    const unsigned char data[] = {9, 8, 7};
    m.SetRecord(0x50, 3, data);
    ASSERT_EQ(m.SetPayloadSize(5), 1);
    EXPECT_EQ(m.GetLength(), 6);
    EXPECT_EQ(m.GetSize(), 9u);
    EXPECT_EQ(m.GetPayload()[2], 7);
    ASSERT_EQ(m.SetPayloadSize(1), 1);
    EXPECT_EQ(bltest::Hex(std::string(reinterpret_cast<const char*>(m.Data()), 4)), "50 02 00 09");

    CBinRecord bin;
    bin.SetAddressData(0x1234, data, 3);
    ASSERT_EQ(bin.SetPayloadSize(6), 1);
    EXPECT_EQ(bin.GetLength(), 11);
    EXPECT_EQ(bin.GetAddress(), 0x1234u);
    EXPECT_EQ(bin.GetPayload()[0], 9);
    EXPECT_EQ(bin.GetPayloadSize(), 6u);
}

TEST(ProgRecords, CopyFromMakesAnIndependentCopy) {
    CBinRecord a;
    const unsigned char data[] = {1, 2};
    a.SetAddressData(7, data, 2);
    CBinRecord b;
    ASSERT_EQ(b.CopyFrom(a), 1);
    EXPECT_EQ(Bytes(a), Bytes(b));
    b.GetPayload()[0] = 0x55;
    EXPECT_EQ(a.GetPayload()[0], 1);
    EXPECT_EQ(a.CopyFrom(a), 1);
    EXPECT_EQ(a.GetPayload()[0], 1);
}

TEST(ProgRecords, LoadingStopsAtTheEndAndReadsShortRecordsAsBad) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        int checksumOk;
    };
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"type only", std::string("\x65", 1), 0, 0},
        {"length cut", std::string("\x65\x07", 2), 0, 0},
        {"length zero", std::string("\x65\x00\x00\x01", 4), 0, 0},
        {"no payload", std::string("\x65\x07\x00", 3), 0, 0},
        {"payload cut", std::string("\x65\x07\x00\x10\x00", 5), 1, 0},
        {"whole", std::string("\x65\x07\x00\x10\x00\x00\x00\x12\x34\x3E", 10), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryArchive in(c.bytes);
        CMemRecord r;
        EXPECT_EQ(r.Serialize(in), c.result);
        if (c.result) {
            EXPECT_EQ(r.TestChecksum(), c.checksumOk);
        }
    }
}

TEST(ProgRecords, FileArchiveRoundTrip) {
    bltest::TempDir dir;
    std::string path = dir / "r.mtp";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        progrec::FileArchive ar(f, progrec::FileArchive::Store);
        CComentRecord c;
        c.SetRecord(11, 2, "\x08\x34");
        CBinRecord b;
        b.SetAddressData(0x300000, "xyz", 3);
        EXPECT_EQ(c.Serialize(ar), 1);
        EXPECT_EQ(b.Serialize(ar), 1);
        std::fclose(f);
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    progrec::FileArchive ar(f, progrec::FileArchive::Load);
    std::vector<int> types;
    CMemRecord r;
    while (r.Serialize(ar)) {
        EXPECT_EQ(r.TestChecksum(), 1);
        types.push_back(r.GetType());
    }
    std::fclose(f);
    EXPECT_EQ(types, (std::vector<int>{0x88, 0x65}));
}

std::string Item(uint32_t tag, uint32_t value) {
    std::string s;
    for (uint32_t w : {tag, value})
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((w >> (8 * i)) & 0xFF);
    return s;
}

TEST(ProgRecords, BuildHeadMakesFiveItemsAndKeepsOldOnes) {
    CHeadRecord h;
    EXPECT_EQ(h.GetType(), 0xC0);
    ASSERT_EQ(h.BuildHead(nullptr, 0, 0x1234, 0x0056, (3u << 14) | 0x0100, 0x0004, 0x7700), 1);
    EXPECT_EQ(h.GetPayloadSize(), 44u);
    const unsigned char* p = h.GetPayload();
    std::string payload(reinterpret_cast<const char*>(p), 44);
    EXPECT_EQ(payload.substr(0, 4), std::string("\x34\x12\x01\x00", 4));
    EXPECT_EQ(payload.substr(4, 8), Item(0x7710, 0x12343FFF));
    EXPECT_EQ(payload.substr(20, 8), Item(0x7712, 0x01003FFF));
    EXPECT_EQ(payload.substr(28, 8), Item(0x7713, 0x00033FFF));
    EXPECT_EQ(payload.substr(36, 8), Item(0x7714, 0x00043FFF));

    // Items of kinds 16 and 17 read from a file survive byte for byte; the others are new.
    std::string old = Item(0xAB000010, 0x99990001) + Item(0xAB000011, 0x88880002);
    CHeadRecord h2;
    ASSERT_EQ(h2.BuildHead(reinterpret_cast<const unsigned char*>(old.data()), old.size(), 1, 2, 3, 4, 0x100),
              1);
    std::string p2(reinterpret_cast<const char*>(h2.GetPayload()), h2.GetPayloadSize());
    ASSERT_EQ(p2.size(), 44u); // a short old list still gets room for all five items
    EXPECT_EQ(p2.substr(0, 4), std::string("\x99\x99\x01\x00", 4));
    EXPECT_EQ(p2.substr(4, 16), old);
    EXPECT_EQ(p2.substr(20, 8), Item(0x112, 0x00033FFF));

    // Reading it back.
    Stored(h2);
    std::vector<unsigned char> items;
    ASSERT_EQ(h2.ReadHead(&items), 1);
    EXPECT_EQ(items.size(), 40u);
    EXPECT_EQ(h2.m_wKind16, 0x9999);
    EXPECT_EQ(h2.m_wKind17, 0x8888);
    EXPECT_EQ(h2.m_wKind18And19, 3);
    EXPECT_EQ(h2.m_wKind20, 4);
}

TEST(ProgRecords, ParseItemsAndReadHeadLimits) {
    CHeadRecord h;
    std::string items =
        Item(0x12, 0x00050000) + Item(0x13, 0x00020000) + Item(0x10, 0xBEEF0000) + Item(0x99, 1);
    ASSERT_EQ(items.size(), 32u);
    h.ParseItems(reinterpret_cast<const unsigned char*>(items.data()), items.size());
    EXPECT_EQ(h.m_bItemPresent[3], 1u);
    EXPECT_EQ(h.m_bItemPresent[4], 0u);
    EXPECT_EQ(h.m_wKind18And19, 5 | (2 << 14));
    EXPECT_EQ(h.m_wKind16, 0xBEEF);

    // Wrong format or type: refused.
    CHeadRecord bad;
    bad.SetRecord(0xC0, 4, "\x01\x00\x02\x00");
    EXPECT_EQ(bad.ReadHead(nullptr), 0);
    bad.SetRecord(0xC1, 4, "\x01\x00\x01\x00");
    EXPECT_EQ(bad.ReadHead(nullptr), 0);
    bad.SetRecord(0xC0, 4, "\x01\x00\x01\x00");
    std::vector<unsigned char> none;
    EXPECT_EQ(bad.ReadHead(&none), 1);
    EXPECT_TRUE(none.empty());
}

TEST(ProgRecords, HexAreasSplitAtSegmentsAndLongLines) {
    std::vector<unsigned char> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    std::string out;
    ASSERT_EQ(CHexWriter::WriteArea(out, 0x1FF80, data.data(), data.size()), 1);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < out.size();) {
        size_t e = out.find("\r\n", pos);
        ASSERT_NE(e, std::string::npos);
        lines.push_back(out.substr(pos, e - pos));
        pos = e + 2;
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], ":020000040001F9");
    EXPECT_EQ(lines[1].substr(0, 9), ":80FF8000");
    EXPECT_EQ(lines[1].size(), 1 + 8 + 2 * 128 + 2u);
    EXPECT_EQ(lines[2], ":020000040002F8");
    EXPECT_EQ(lines[3].substr(0, 9), ":AC000000");
    EXPECT_EQ(lines[3].substr(9, 2), "80"); // byte 128 of the area

    std::string zero;
    CHexWriter::WriteArea(zero, 0x10, nullptr, 0);
    EXPECT_EQ(zero, ":020000040000FA\r\n");

    // Lines carry up to 255 bytes.
    std::vector<unsigned char> big(600, 0xFF);
    std::string b;
    CHexWriter::WriteArea(b, 0, big.data(), big.size());
    EXPECT_EQ(b.find(":FF000000"), 17u);
    EXPECT_NE(b.find(":FF00FF00"), std::string::npos);
    EXPECT_NE(b.find(":5A01FE00"), std::string::npos);

    std::string end;
    CHexWriter::WriteEnd(end);
    EXPECT_EQ(end, ":00000001FF\r\n");
    EXPECT_EQ(CHexWriter::LineChecksum(0, 0x0100, "\x01\x02", 2), static_cast<uint8_t>(-(2 + 1 + 1 + 2)));
}

} // namespace
