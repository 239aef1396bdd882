#include "records/record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/tempdir.h"

namespace {

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// Reads every record of the file with ReadRecord; returns the results in order, stopping at a non-zero one.
std::vector<int> ReadAll(const std::string& path, std::vector<std::string>* records) {
    int fd = open(path.c_str(), O_RDONLY);
    std::vector<int> results;
    for (;;) {
        unsigned char* buf = reinterpret_cast<unsigned char*>(1);
        int r = ReadRecord(fd, &buf);
        results.push_back(r);
        if (r != 0) {
            EXPECT_EQ(buf, nullptr);
            break;
        }
        unsigned len = buf[1] | (buf[2] << 8);
        records->emplace_back(reinterpret_cast<char*>(buf), len + 3);
        FreeRecord(buf);
    }
    close(fd);
    return results;
}

} // namespace

TEST(Record, ChecksumHelpers) {
    const unsigned char b[] = {0x88, 0x03, 0x00, 0x41, 0x42};
    EXPECT_EQ(RecordChecksum(5, b), 0xF2);
    const unsigned char full[] = {0x88, 0x03, 0x00, 0x41, 0x42, 0xF2};
    EXPECT_EQ(RecordSumIsZero(6, full), 1);
    EXPECT_EQ(RecordSumIsZero(5, full), 0);
    EXPECT_EQ(RecordSumIsZero(0, full), 1);
    EXPECT_EQ(RecordSumIsZero(-3, full), 1);
}

TEST(Record, WriteThenReadBack) {
    bltest::TempDir t;
    std::string path = t / "r.bin";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(WriteRecord(fd, 0x88, 3, reinterpret_cast<const unsigned char*>("AB")), 0);
    ASSERT_EQ(WriteRecord(fd, 0x65, 1, nullptr), 0);
    std::string big(RECORD_MAX_PAYLOAD, 'z');
    ASSERT_EQ(WriteRecord(fd, 0x50, 65535, reinterpret_cast<const unsigned char*>(big.data())), 0);
    EXPECT_EQ(WriteRecord(fd, 0x50, 0, nullptr), 2);  // no room for a checksum: refused, nothing written
    close(fd);

    std::string file = t.Read("r.bin");
    EXPECT_EQ(file.substr(0, 6), Bytes({0x88, 0x03, 0x00, 0x41, 0x42, 0xF2}));
    EXPECT_EQ(file.substr(6, 4), Bytes({0x65, 0x01, 0x00, 0x9A}));
    EXPECT_EQ(file.size(), 6u + 4u + 65538u);

    std::vector<std::string> recs;
    auto results = ReadAll(path, &recs);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));  // a file that ends after a record gives 1 next
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], file.substr(0, 6));
    EXPECT_EQ(recs[2].size(), 65538u);
}

TEST(Record, DamagedRecords) {
    const std::string good = Bytes({0x88, 0x03, 0x00, 0x41, 0x42, 0xF2});
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"type changed", Bytes({0x89, 0x03, 0x00, 0x41, 0x42, 0xF2}), 4},
        {"payload changed", Bytes({0x88, 0x03, 0x00, 0x41, 0x43, 0xF2}), 4},
        {"checksum changed", Bytes({0x88, 0x03, 0x00, 0x41, 0x42, 0xF3}), 4},
        {"length grown past the end", Bytes({0x88, 0x04, 0x00, 0x41, 0x42, 0xF2}), 1},
        {"length shrunk", Bytes({0x88, 0x02, 0x00, 0x41, 0x42, 0xF2}), 4},
        {"ends inside the payload", good.substr(0, 4), 1},
        {"ends inside the length", good.substr(0, 2), 1},
        {"empty file", "", 1},
        {"zero length", Bytes({0x00, 0x00, 0x00}), 4},
    };
    bltest::TempDir t;
    for (auto& c : cases) {
        std::string path = t.Write("d.bin", c.bytes);
        std::vector<std::string> recs;
        auto results = ReadAll(path, &recs);
        EXPECT_EQ(results.front(), c.result) << c.what;
        EXPECT_TRUE(recs.empty()) << c.what;
    }
}

TEST(Record, PayloadReader) {
    bltest::TempDir t;
    std::string bytes = Bytes({0x88, 0x03, 0x00, 0x41, 0x42, 0x00,  // sum deliberately wrong: not tested
                               0x65, 0x01, 0x00, 0x9A,              // empty payload
                               0x50, 0x05, 0x00, 0x01});            // ends inside its payload? no: short
    std::string path = t.Write("p.bin", bytes);
    FILE* f = fopen(path.c_str(), "rb");
    unsigned char type = 0, sum = 0;
    unsigned len = 99;
    unsigned char* p = ReadRecordPayload(f, &type, &len, &sum);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(type, 0x88);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(sum, 0x00);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 2), "AB");
    FreeRecord(p);

    p = ReadRecordPayload(f, &type, &len, &sum);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(type, 0x65);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(sum, 0x9A);

    // The last record's payload is cut short and has no checksum byte: the end of the records.
    p = ReadRecordPayload(f, &type, &len, &sum);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(type, RECORD_END_TYPE);

    p = ReadRecordPayload(f, &type, &len, &sum);
    EXPECT_EQ(type, RECORD_END_TYPE);
    fclose(f);
}

TEST(Record, InMemoryForms) {
    std::string out;
    ASSERT_TRUE(chipdata::AppendRecord(out, 0x88, "AB"));
    EXPECT_EQ(out, Bytes({0x88, 0x03, 0x00, 0x41, 0x42, 0xF2}));
    EXPECT_FALSE(chipdata::AppendRecord(out, 0x88, std::string(RECORD_MAX_PAYLOAD + 1, 'x')));
    ASSERT_TRUE(chipdata::AppendRecord(out, 0x65, ""));
    EXPECT_EQ(out.size(), 10u);

    size_t pos = 0;
    chipdata::RecordView v;
    ASSERT_EQ(chipdata::NextRecord(out, &pos, &v), chipdata::RecordStatus::Ok);
    EXPECT_EQ(v.payload, "AB");
    ASSERT_EQ(chipdata::NextRecord(out, &pos, &v), chipdata::RecordStatus::Ok);
    EXPECT_EQ(v.type, 0x65);
    EXPECT_EQ(v.payload, "");
    EXPECT_EQ(chipdata::NextRecord(out, &pos, &v), chipdata::RecordStatus::End);

    std::string bad = out;
    bad[4] = 'C';
    pos = 0;
    EXPECT_EQ(chipdata::NextRecord(bad, &pos, &v), chipdata::RecordStatus::BadSum);
    pos = 0;
    EXPECT_EQ(chipdata::NextRecord(out.substr(0, 5), &pos, &v), chipdata::RecordStatus::Truncated);
    EXPECT_EQ(pos, 0u);
}
