// The debug file's records: read and checked from a stream (the empty type-0 record taken), the
// head, the fields of a payload, and the writer's encodings read back.
#include "debugfile/debugfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "records/record.h"
#include "testing/bytes.h"
#include "testing/tempdir.h"

namespace {

struct File {
    explicit File(const std::string& bytes) : f(std::fopen(dir.Write("f.bin", bytes).c_str(), "rb")) {}
    ~File() { std::fclose(f); }
    bltest::TempDir dir;
    std::FILE* f;
};

// Every record of the bytes as type and payload, up to the first that does not read.
std::vector<std::pair<int, std::string>> ReadAll(const std::string& bytes) {
    File file(bytes);
    std::vector<std::pair<int, std::string>> out;
    uint8_t type = 0;
    std::string payload;
    while (debugfile::ReadRecord(file.f, &type, &payload)) out.emplace_back(type, payload);
    return out;
}

TEST(DebugFile, RecordsAreReadAndChecked) {
    using R = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* what;
        std::string file;
        R records;
        int refused;  // what the stream reader that refuses empty records answers for the first record
    } cases[] = {
        {"one record", std::string("\x70\x03\x00\x01\x02\x8A", 6), {{0x70, std::string("\x01\x02", 2)}}, RECORD_OK},
        {"bad sum", std::string("\x70\x03\x00\x01\x02\x8B", 6), {}, RECORD_BAD_SUM},
        {"empty file", "", {}, RECORD_SHORT},
        {"ends after the type", std::string("\x70", 1), {}, RECORD_SHORT},
        {"ends inside the length", std::string("\x70\x03", 2), {}, RECORD_SHORT},
        {"ends inside the payload", std::string("\x70\x03\x00\x01\x02", 5), {}, RECORD_SHORT},
        {"length 0, type 0", std::string("\x00\x00\x00", 3), {{0, ""}}, RECORD_BAD_SUM},
        {"length 0, type 1", std::string("\x01\x00\x00", 3), {}, RECORD_BAD_SUM},
        {"stops at the first bad one",
         std::string("\x70\x03\x00\x01\x02\x8A\x70\x03\x00\x01\x02\x8B\x70\x03\x00\x01\x02\x8A", 18),
         {{0x70, std::string("\x01\x02", 2)}}, RECORD_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.file), c.records) << c.what;
        File file(c.file);
        std::string stored = "before";
        int result = chipdata::ReadRecord(file.f, &stored);
        EXPECT_EQ(result, c.refused) << c.what;
        EXPECT_EQ(stored, result == RECORD_OK ? c.file.substr(0, 6) : "before") << c.what;
    }
}

TEST(DebugFile, TheHeadIsTheModuleRecordAndTheMarker) {
    const std::string head = debugfile::Writer("main").bytes();
    std::string want;
    chipdata::AppendRecord(want, 0x4A, "\x04main");
    EXPECT_EQ(bltest::Hex(head), bltest::Hex(want + std::string("\xCB\x55\x55\x00", 4)));
    struct Case {
        const char* what;
        std::string file;
        debugfile::Head head;
    } cases[] = {
        {"a head", head, debugfile::Head::Ok},
        {"a head and more", head + "\x70", debugfile::Head::Ok},
        {"another first record", std::string("\x70\x01\x00\x8F", 4) + head.substr(9), debugfile::Head::NotDebug},
        {"no marker", head.substr(0, 9), debugfile::Head::Short},
        {"a cut marker", head.substr(0, 12), debugfile::Head::Short},
        {"a marker of another first byte", head.substr(0, 9) + "\xCA\x55\x55" + std::string(1, '\0'), debugfile::Head::Short},
        {"an empty file", "", debugfile::Head::Short},
    };
    for (const Case& c : cases) {
        File file(c.file);
        EXPECT_EQ(debugfile::ReadHead(file.f), c.head) << c.what;
    }
}

TEST(DebugFile, WrittenFieldsReadBack) {
    debugfile::Writer w("m");
    w.Begin(debugfile::kRecSymbols);
    w.Index(0x7F);
    w.Index(0x80);
    w.Index(0x8123);  // modulo 0x8000
    w.Name("abc");
    w.Name(std::string(256, 'x'));  // the length modulo 256: nothing of it
    w.TypeRef(0x12);
    w.TypeRef(0x0312);
    w.U16(0xBEEF);
    w.U32(0x01020304);
    ASSERT_TRUE(w.End());
    std::string stored = w.bytes().substr(debugfile::Writer("m").bytes().size());
    File file(stored);
    uint8_t type = 0;
    std::string payload;
    ASSERT_TRUE(debugfile::ReadRecord(file.f, &type, &payload));
    EXPECT_EQ(type, debugfile::kRecSymbols);
    EXPECT_EQ(bltest::Hex(payload), bltest::Hex(std::string("\x7F\x80\x80\x81\x23\x03" "abc\x00\x12\x12\x83\xEF\xBE\x04\x03\x02\x01", 19)));
    debugfile::Fields f{payload};
    EXPECT_EQ(f.Compact(), 0x7F);
    EXPECT_EQ(f.Compact(), 0x80);
    EXPECT_EQ(f.Compact(), 0x0123);
    EXPECT_EQ(f.Name(), "abc");
    EXPECT_EQ(f.Name(), "");
    EXPECT_EQ(f.TypeRef(), 0x12);
    EXPECT_EQ(f.TypeRef(), 0x0312);
    EXPECT_EQ(f.U16(), 0xBEEF);
    EXPECT_EQ(f.U32(), 0x01020304u);
    EXPECT_FALSE(f.Left());
    // Past the end: zeros, and the position tells the entry was cut.
    EXPECT_EQ(f.U16(), 0);
    EXPECT_EQ(f.at, payload.size() + 2);
    EXPECT_EQ(debugfile::Fields{"\x05" "ab"}.Name(), "ab");

    // A record too long for its length field is refused and leaves the file as it was.
    const std::string before = w.bytes();
    w.Begin(debugfile::kRecLines);
    for (int i = 0; i < 65535; ++i) w.U8(0);
    EXPECT_FALSE(w.End());
    EXPECT_EQ(w.bytes(), before);
}

} // namespace
