// The option file's records: the header, the records in order, and where a file's records end.
#include "optfile/optfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record.h"

namespace {

std::string Record(uint8_t type, const std::string& payload) {
    std::string out;
    chipdata::AppendRecord(out, type, payload);
    return out;
}

// The header's verdict, then the types of the records after it.
std::pair<bool, std::vector<int>> ReadAll(const std::string& bytes) {
    optfile::Reader reader(bytes);
    std::pair<bool, std::vector<int>> out;
    out.first = reader.ReadHeader();
    optfile::Record r;
    while (reader.Next(&r)) out.second.push_back(r.type);
    return out;
}

TEST(OptionFile, HeaderAndRecordsUpToTheFirstThatIsCutShort) {
    const std::string header = Record(0x48, "\x07QCONFIG");
    const std::string body = Record(0x88, std::string("\0\x01\x07QX48C10", 10)) + Record(0x50, "123456ab");
    std::string badSum = Record(0x62, "x");
    badSum.back() = static_cast<char>(badSum.back() + 1);
    struct Case {
        const char* what;
        std::string bytes;
        bool header;
        std::vector<int> types;
    } cases[] = {
        {"a file", header + body + Record(0x8A, ""), true, {0x88, 0x50, 0x8A}},
        {"the name in another case", Record(0x48, "\x07qconfig") + body, true, {0x88, 0x50}},
        {"a header of seven bytes", Record(0x48, "\x07QCONFI") + body, false, {0x88, 0x50}},
        {"another first record", Record(0x49, "\x07QCONFIG") + body, false, {0x88, 0x50}},
        {"an empty file", "", false, {}},
        {"sums are not checked", header + badSum + body, true, {0x62, 0x88, 0x50}},
        {"a record of length 0 ends the file", header + std::string("\x50\0\0", 3) + body, true, {}},
        {"so does a record cut short", header + body.substr(0, body.size() - 1), true, {0x88}},
        {"and a length cut off", header + body + "\x8A\x01", true, {0x88, 0x50}},
        {"a type of FFh is a record", header + Record(0xFF, "") + body, true, {0xFF, 0x88, 0x50}},
    };
    for (const Case& c : cases) {
        auto [head, types] = ReadAll(c.bytes);
        EXPECT_EQ(head, c.header) << c.what;
        EXPECT_EQ(types, c.types) << c.what;
    }
    const std::string file = header + body;
    optfile::Reader reader(file);
    ASSERT_TRUE(reader.ReadHeader());
    optfile::Record r;
    ASSERT_TRUE(reader.Next(&r));
    ASSERT_TRUE(reader.Next(&r));
    EXPECT_EQ(r.payload.substr(optfile::kOptionBytesHead), "ab");
    EXPECT_FALSE(reader.Next(&r));
    EXPECT_FALSE(reader.Next(&r));
}

// What each reader takes: the sums checked or not, the empty type-0 record, why the records ended
// and the bytes of each record as stored.
TEST(OptionFile, SumsAndWhyTheRecordsEnd) {
    const std::string header = Record(0x48, "\x07QCONFIG");
    const std::string chip = Record(0x88, std::string("\0\x01\x07QX48C10", 10));
    std::string badSum = Record(0x62, "x");
    badSum.back() = static_cast<char>(badSum.back() + 1);
    const std::string empty("\0\0\0", 3);
    using optfile::Stop;
    using optfile::Sums;
    using chipdata::EmptyRecord;
    struct Case {
        const char* what;
        std::string bytes;
        Sums sums;
        EmptyRecord empty;
        std::vector<int> types;
        Stop stop;
    } cases[] = {
        {"the end between records", header + chip, Sums::Ignore, EmptyRecord::Refuse, {0x48, 0x88}, Stop::End},
        {"an empty file", "", Sums::Check, EmptyRecord::Refuse, {}, Stop::End},
        {"a record cut short", header + chip.substr(0, 5), Sums::Ignore, EmptyRecord::Refuse, {0x48}, Stop::Short},
        {"two bytes left", header + "\x88\x01", Sums::Check, EmptyRecord::Refuse, {0x48}, Stop::Short},
        {"a sum ignored", header + badSum + chip, Sums::Ignore, EmptyRecord::Refuse, {0x48, 0x62, 0x88}, Stop::End},
        {"a sum checked", header + badSum + chip, Sums::Check, EmptyRecord::Refuse, {0x48}, Stop::BadSum},
        {"the empty record refused", header + empty + chip, Sums::Check, EmptyRecord::Refuse, {0x48}, Stop::Short},
        {"the empty record taken", header + empty + chip, Sums::Check, EmptyRecord::Take, {0x48, 0, 0x88}, Stop::End},
        {"only of type 0", header + std::string("\x50\0\0", 3) + chip, Sums::Check, EmptyRecord::Take, {0x48}, Stop::Short},
        {"and only with the sums checked", header + empty + chip, Sums::Ignore, EmptyRecord::Take, {0x48}, Stop::Short},
    };
    for (const Case& c : cases) {
        optfile::Reader reader(c.bytes, c.sums, c.empty);
        std::vector<int> types;
        std::string stored;
        optfile::Record r;
        EXPECT_EQ(reader.stop(), Stop::None) << c.what;
        while (reader.Next(&r)) types.push_back(r.type), stored += r.stored;
        EXPECT_EQ(types, c.types) << c.what;
        EXPECT_EQ(reader.stop(), c.stop) << c.what;
        EXPECT_EQ(c.bytes.substr(0, stored.size()), stored) << c.what;
        EXPECT_FALSE(reader.Next(&r)) << c.what;
        EXPECT_EQ(reader.stop(), c.stop) << c.what;
    }
}

} // namespace

namespace {

// The chip name and the version of the COMENT records, and what each accessor refuses.
TEST(OptionFile, TheChipNameAndTheVersionOfTheComentRecords) {
    auto coment = [](const std::string& payload) {
        optfile::Record r;
        r.type = optfile::kRecComent;
        r.payload = payload;
        return r;
    };
    using optfile::Count;
    const std::string chip = std::string("\x00\x01\x07", 3) + "QX48C10";
    const std::string cut = std::string("\x00\x01\x09", 3) + "QX48C10";  // the count runs past the end
    const std::string version = std::string("\x00\x02\x34\x12", 4);
    const std::string lead = std::string("\x05\x01\x02", 3) + "QX";     // a first byte other than 0
    EXPECT_EQ(optfile::ComentClass(coment(chip)), optfile::kComentChip);
    EXPECT_EQ(optfile::ComentClass(coment(lead)), std::nullopt);
    EXPECT_EQ(optfile::ComentClass(coment(lead), true), optfile::kComentChip);
    EXPECT_EQ(optfile::ComentClass(coment(std::string(1, '\0'))), std::nullopt);
    optfile::Record other = coment(chip);
    other.type = optfile::kRecMisc;
    EXPECT_EQ(optfile::ComentClass(other), std::nullopt);

    EXPECT_EQ(optfile::ComentChipName(coment(chip), Count::Whole), "QX48C10");
    EXPECT_EQ(optfile::ComentChipName(coment(cut), Count::CutAtEnd), "QX48C10");
    EXPECT_EQ(optfile::ComentChipName(coment(cut), Count::Whole), std::nullopt);
    EXPECT_EQ(optfile::ComentChipName(coment(std::string("\x00\x01", 2)), Count::CutAtEnd), std::nullopt);
    EXPECT_EQ(optfile::ComentChipName(coment(version), Count::CutAtEnd), std::nullopt);
    // Without its count the name runs to the payload's end; any first byte only when asked.
    EXPECT_EQ(optfile::ComentChipName(coment(std::string("\x00\x01\x02", 3) + "QX48C10"), Count::Ignored), "QX48C10");
    EXPECT_EQ(optfile::ComentChipName(coment(std::string("\x00\x01\x02", 3)), Count::Ignored), "");
    EXPECT_EQ(optfile::ComentChipName(coment(lead), Count::CutAtEnd), std::nullopt);
    EXPECT_EQ(optfile::ComentChipName(coment(lead), Count::CutAtEnd, true), "QX");

}

// The versions of the COMENT records by each reader's rules: the payload's first bytes, the class
// asked for, any first byte or 0 only, a record cut short refused or read with zeros.
TEST(OptionFile, TheVersionsOfTheComentRecords) {
    using optfile::Cut;
    struct Case {
        std::string payload;
        uint8_t cls;
        bool anyLead;
        Cut cut;
        int version;  // major * 256 + minor, -1 none
    };
    const std::string v2("\x00\x02\x01\x02", 4), v4("\x00\x04\x03\x04", 4);
    const Case cases[] = {
        {v2, optfile::kComentVersion, false, Cut::Refused, 0x0102},
        {v2 + "x", optfile::kComentVersion, false, Cut::Refused, 0x0102},
        {v4, optfile::kComentOptionVersion, false, Cut::Refused, 0x0304},
        {v4, optfile::kComentVersion, false, Cut::Refused, -1},
        {v2.substr(0, 3), optfile::kComentVersion, false, Cut::Refused, -1},
        {v2.substr(0, 3), optfile::kComentVersion, false, Cut::Zeros, 0x0100},
        {v2.substr(0, 2), optfile::kComentVersion, true, Cut::Zeros, 0},
        {v2.substr(0, 1), optfile::kComentVersion, true, Cut::Zeros, -1},
        {std::string("\x07\x02\x05\x06", 4), optfile::kComentVersion, false, Cut::Zeros, -1},
        {std::string("\x07\x02\x05\x06", 4), optfile::kComentVersion, true, Cut::Refused, 0x0506},
        {std::string("\x00\x01\x02QX", 5), optfile::kComentVersion, true, Cut::Zeros, -1},
    };
    for (const Case& c : cases) {
        optfile::Record r;
        r.type = optfile::kRecComent;
        r.payload = c.payload;
        std::optional<optfile::Version> v = optfile::ComentVersion(r, c.cls, c.anyLead, c.cut);
        EXPECT_EQ(v ? v->Number() : -1, c.version) << "case " << (&c - cases);
    }
    // The two 16-bit forms of the same two bytes.
    const optfile::Version v{1, 2};
    EXPECT_EQ(v.Number(), 0x0102);
    EXPECT_EQ(v.Field(), 0x0201);
    optfile::Record other;
    other.type = optfile::kRecMisc;
    other.payload = v2;
    EXPECT_EQ(optfile::ComentVersion(other, optfile::kComentVersion, true, Cut::Zeros), std::nullopt);
}

} // namespace
