// The buffered record reader and writer: index forms, body and file ends, checksums, and the
// back-patched length wherever the block boundary falls.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "records.h"
#include "testing/tempdir.h"

namespace {

using binder::RecordReader;
using binder::RecordWriter;

// Records what the writer sends, as a file would hold it; fails on request.
class MemoryFile : public binder::OutputFile {
public:
    bool Write(const uint8_t* data, size_t size) override {
        if (failWrite) return false;
        bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    // Overwrites bytes already written and refuses a range past the end, so a patch can't lengthen
    // the file. Each success is logged, which lets a test count the patches.
    bool WriteAt(uint32_t position, const uint8_t* data, size_t size) override {
        if (failWriteAt || position + size > bytes.size()) return false;
        bytes.replace(position, size, reinterpret_cast<const char*>(data), size);
        patches.push_back(position);
        return true;
    }
    std::string bytes;
    std::vector<uint32_t> patches;
    bool failWrite = false;
    bool failWriteAt = false;
};

class LinkRecords : public ::testing::Test {
protected:
    ~LinkRecords() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // Call it once per test: fd_ holds a single descriptor, which the destructor closes after the
    // test has used the reader.
    RecordReader& Reader(const std::string& bytes) {
        std::string path = dir_.Write("in.obj", bytes);
        fd_ = ::open(path.c_str(), O_RDONLY);
        h_.ls.reader.Attach(fd_, "in.obj");
        return h_.ls.reader;
    }
    // The writer's output for these records (type, payload).
    std::string WriteRecords(const std::vector<std::pair<uint8_t, std::string>>& records, MemoryFile& file) {
        RecordWriter& w = h_.ls.writer;
        w.Attach(&file, "out.dbg");
        w.BeginOutput(0);
        for (const auto& [type, payload] : records) {
            w.BeginRecord(type);
            for (char c : payload) w.PutByte(static_cast<uint8_t>(c));
            w.EndRecord();
        }
        // The last bytes stay in the writer's buffer until this flush, so file.bytes is complete
        // only after it.
        EXPECT_TRUE(w.FlushOutput());
        return file.bytes;
    }

    bltest::TempDir dir_;
    linktest::Harness h_;
    int fd_ = -1;
};

// The top bit of the first byte picks the form. Clear, the byte is the index; set, its low 7 bits
// are the high byte of a two-byte index, so 81 05 gives 0x105. An index of 0 is illegal in both
// forms.
TEST_F(LinkRecords, IndexForms) {
    struct Case {
        std::string bytes;
        int value;  // -1: error 1009
    };
    // Strings holding a zero byte need an explicit length, or they would end at that byte.
    const Case cases[] = {{"\x05", 5}, {"\x7F", 0x7F}, {"\x81\x05", 0x105}, {std::string("\x80\x00", 2), -1},
                          {std::string("\x00", 1), -1}, {"\xFF\xFF", 0x7FFF}};
    for (const Case& c : cases) {
        linktest::Harness h;
        std::string path = dir_.Write("idx.obj", c.bytes);
        int fd = ::open(path.c_str(), O_RDONLY);
        h.ls.reader.Attach(fd, "idx.obj");
        // -2 is no possible index, so a read that never returned can't pass for a result.
        int got = -2;
        int rc = h.Run([&] { got = h.ls.reader.ReadIndex(); });
        ::close(fd);
        if (c.value < 0) {
            EXPECT_EQ(rc, 1);
            // RecType is 0 because no record type was set before the index was read.
            EXPECT_EQ(h.out.substr(0, h.out.find('\n') + 1), "Error(L1009) : Illegal object file 'idx.obj', RecType=0\n");
        } else {
            EXPECT_EQ(got, c.value);
        }
    }
}

TEST_F(LinkRecords, ReadsARecordAcrossBufferBlocks) {
    std::string payload(10000, '\0');
    // The pattern changes from byte to byte, so a byte lost or repeated at a block change would
    // show in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    RecordReader& r = Reader(linktest::Rec(0xA0).Raw(payload).Bytes() + linktest::Rec(0x8A).B(0).Bytes());
    r.BeginRecord();
    r.SetRecordType(r.ReadByte());
    r.SetBodyLength(r.ReadWord());
    // The length word also counts the checksum byte: it holds 10001, and remaining() leaves the
    // checksum out.
    EXPECT_EQ(r.remaining(), 10000);
    std::string got;
    while (r.remaining() > 0) got += static_cast<char>(r.ReadByte());
    // Run returns -1 when the call ends without a fatal error, so the checksum matched.
    EXPECT_EQ(h_.Run([&] { r.EndRecord(); }), -1) << h_.out;
    EXPECT_EQ(got, payload);
    r.BeginRecord();
    // Reading the next type byte shows that EndRecord consumed the checksum and stopped exactly at
    // the following record.
    EXPECT_EQ(r.ReadByte(), 0x8A);
}

TEST_F(LinkRecords, ReadingPastTheBodyOrTheFileIsError1009) {
    RecordReader& r = Reader(linktest::Rec(0x96).B(1).Bytes());
    r.BeginRecord();
    r.SetRecordType(r.ReadByte());
    r.SetBodyLength(r.ReadWord());
    r.ReadByte();
    // The one-byte body is used up. The checksum byte still follows in the file, but it is not
    // part of the body, so reading on is an error.
    EXPECT_EQ(h_.Run([&] { r.ReadByte(); }), 1);
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1), "Error(L1009) : Illegal object file 'in.obj', RecType=96\n");
}

TEST_F(LinkRecords, ChecksumIsChecked) {
    RecordReader& r = Reader(linktest::Rec(0x96).B(1).Bytes(5));
    r.BeginRecord();
    r.SetRecordType(r.ReadByte());
    r.SetBodyLength(r.ReadWord());
    // The body is skipped instead of read, and EndRecord still verifies the checksum.
    r.SkipBody();
    EXPECT_EQ(h_.Run([&] { r.EndRecord(); }), 1);
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1), "Error(L1011) : in.obj : Record '96'H checksum error\n");
}

// A record's length is known only at EndRecord. If the field is still in the buffer it is filled
// in there; once any of it has gone to the file, WriteAt has to patch it. The cases place the
// field on either side of that line, and the bytes must come out the same.
TEST_F(LinkRecords, WriterFramesEveryRecordWhereverItsLengthFalls) {
    struct Case {
        const char* what;
        size_t filler;       // payload of a first record
        size_t payload;      // payload of the second record
        size_t patchesAtPos; // number of length patches done in the file
    };
    const Case cases[] = {
        {"both length bytes still in the buffer", 10, 20, 0},
        // 3 + 8186 + 1 = 8190: the length field of the next record sits at 8191 and 8192.
        {"length field across the block boundary", 8186, 5, 1},
        {"record longer than the buffer", 0, 9000, 1},
        {"empty payload", 4, 0, 0},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        MemoryFile file;
        RecordWriter& w = h.ls.writer;
        w.Attach(&file, "out.dbg");
        w.BeginOutput(0);
        std::vector<linktest::Rec> recs;
        std::string expected;
        for (auto [type, size] : {std::pair<uint8_t, size_t>{0x70, c.filler}, {0xA0, c.payload}}) {
            // A filler of 0 means no first record at all, so the 9000-byte record starts the file
            // and its length field leaves with the first block.
            if (type == 0x70 && size == 0) continue;
            linktest::Rec rec(type);
            w.BeginRecord(type);
            for (size_t i = 0; i < size; ++i) {
                uint8_t b = static_cast<uint8_t>(i * 13 + 1);
                w.PutByte(b);
                rec.B(b);
            }
            w.EndRecord();
            expected += rec.Bytes();
        }
        ASSERT_EQ(h.Run([&] { EXPECT_TRUE(w.FlushOutput()); }), -1) << c.what << h.out;
        EXPECT_EQ(file.bytes, expected) << c.what;
        EXPECT_EQ(file.patches.size(), c.patchesAtPos) << c.what;
    }
}

TEST_F(LinkRecords, EmptyRecordHasLengthOneAndTheMatchingChecksum) {
    MemoryFile file;
    std::string bytes = WriteRecords({{0x8A, ""}}, file);
    // The checksum brings the sum of all bytes to 0 modulo 256: 8A + 01 + 00 + 75 = 100 hex.
    EXPECT_EQ(bytes, std::string("\x8A\x01\x00", 3) + static_cast<char>((256 - 0x8A - 1) & 0xFF));
}

TEST_F(LinkRecords, PutIndexForms) {
    struct Case {
        uint16_t value;
        std::string bytes;
    };
    // Values up to 0x7F take one byte, larger ones two with the top bit of the first set. 0x8123
    // comes out as 81 23, just as 0x123 would, because only 15 bits fit.
    const Case cases[] = {{0x7F, "\x7F"}, {0x80, "\x80\x80"}, {0x105, "\x81\x05"}, {0x8123, "\x81\x23"}};
    for (const Case& c : cases) {
        linktest::Harness h;
        MemoryFile file;
        h.ls.writer.Attach(&file, "out");
        h.ls.writer.BeginOutput(0);
        h.ls.writer.PutIndex(c.value);
        h.ls.writer.FlushOutput();
        EXPECT_EQ(file.bytes, c.bytes) << c.value;
    }
}

TEST_F(LinkRecords, WriteFailuresAreReported) {
    {
        MemoryFile file;
        file.failWrite = true;
        RecordWriter& w = h_.ls.writer;
        w.Attach(&file, "out.dbg");
        w.BeginOutput(0);
        w.BeginRecord(0xA0);
        // 0x9C is 156, which this message prints in decimal; the record being written is 0xA0.
        h_.ls.reader.SetRecordType(0x9C);
        EXPECT_EQ(h_.Run([&] {
            for (int i = 0; i < 9000; ++i) w.PutByte(1);
        }),
                  1);
        // The record type shown is the one being read.
        EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1),
                  "Error(L1018) : out.dbg : Unable to  write data for record '156'H\n");
    }
    {
        linktest::Harness h;
        MemoryFile file;
        // Plain writes succeed here, so the 9000 bytes go through and the failure appears only
        // when EndRecord patches the length.
        file.failWriteAt = true;
        RecordWriter& w = h.ls.writer;
        w.Attach(&file, "out.dbg");
        w.BeginOutput(0);
        w.BeginRecord(0xA0);
        for (int i = 0; i < 9000; ++i) w.PutByte(1);
        EXPECT_EQ(h.Run([&] { w.EndRecord(); }), 1);
        EXPECT_EQ(h.out.substr(0, h.out.find('\n') + 1),
                  "Error(L1017) : out.dbg : Unable to  write the checksum for record 'a0'H\n");
    }
    {
        linktest::Harness h;
        MemoryFile file;
        RecordWriter& w = h.ls.writer;
        w.Attach(&file, "out.dbg");
        w.BeginOutput(0);
        w.PutByte(1);
        // Set after PutByte, whose single byte is still buffered, so the final flush is the write
        // that fails. It returns false and prints a message instead of ending the run, hence no
        // Run around it.
        file.failWrite = true;
        EXPECT_FALSE(w.FlushOutput());
        EXPECT_EQ(h.out, "\nVADADEVI: fail to write the last data\n");
    }
}

} // namespace
