/*
 * Builds task files, option-file records and data files as byte strings in memory, and answers
 * chip queries from a map that the tests fill. The record writers build on each other: the integer
 * helpers make the fields, Comment adds the subkind, and Rec hands the payload to AppendRecord. A
 * test joins the returned strings in the order it wants them in the file. Records goes the other
 * way and cuts a finished file back into stored records.
 */
#include "fixtures.h"

#include <cstring>

#include <gtest/gtest.h>

#include "records/record.h"
#include "platform/le.h"

namespace fixture {

// The fixed head is 2 + 6 + 4 + 4 + 16 = 32 bytes, the same number as its first 32-bit field, so
// the code begins at offset 32.
std::string Task(std::string_view chip, std::string_view code, const char* toolName, const char* version) {
    std::string t = "QL";
    std::string v(6, '\0');
    // The version fits its field up to 6 characters. A longer one would make the string grow and
    // shift the fields behind it; the same holds for 16 characters of chip or tool name.
    v.replace(0, std::strlen(version), version);
    t += v;
    plat::AppendU32LE(t, 32);
    plat::AppendU32LE(t, static_cast<uint32_t>(code.size()));
    std::string name(16, '\0');
    name.replace(0, chip.size(), chip);
    t += name;
    t += code;
    if (toolName) {
        std::string tool(16, '\0');
        tool.replace(0, std::strlen(toolName), toolName);
        t += tool;
    }
    return t;
}

std::string Rec(uint8_t type, std::string_view payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

namespace {
std::string Comment(uint8_t sub, std::string_view data) {
    // The brace form makes exactly two characters, a zero and the subkind. In a stored record they
    // follow the 3-byte head, so the subkind stands at index 4.
    return Rec(0x88, std::string{'\0', static_cast<char>(sub)} + std::string(data));
}
std::string U16(uint16_t v) {
    std::string s;
    plat::AppendU16LE(s, v);
    return s;
}
std::string U32(uint32_t v) {
    std::string s;
    plat::AppendU32LE(s, v);
    return s;
}
} // namespace

std::string Header() {
    return Rec(0x48, "QCONFIG");
}
std::string BodyName(std::string_view name) {
    // The length goes into one byte, so a name may have at most 255 characters.
    return Comment(1, std::string(1, static_cast<char>(name.size())) + std::string(name));
}
std::string CfgVersion(uint16_t v) {
    return Comment(2, U16(v));
}
std::string OpnVersion(uint16_t v) {
    return Comment(4, U16(v));
}
std::string Binary(uint32_t off, uint16_t size) {
    return Comment(3, U32(off) + U16(size));
}
std::string Binary32(uint32_t off, uint32_t size) {
    return Comment(6, U32(off) + U32(size));
}
std::string Voice(uint32_t off, uint32_t size) {
    return Comment(5, U32(off) + U32(size));
}
std::string Memory(uint32_t a, uint32_t size) {
    return Comment(9, U32(a) + U32(size));
}
std::string Extra(uint32_t a, uint32_t size) {
    return Comment(28, U32(a) + U32(size));
}
std::string Options(uint32_t off, std::string_view bytes) {
    return Rec(0x50, U32(off) + U16(static_cast<uint16_t>(bytes.size())) + std::string(bytes));
}
std::string Misc(std::string_view payload) {
    return Rec(0x62, payload);
}
std::string Ev(uint8_t socket, uint8_t id, uint8_t ver, std::string_view data) {
    // The data size follows three identifying bytes and six filler bytes, at payload offset 9.
    std::string p{static_cast<char>(socket), static_cast<char>(id), static_cast<char>(ver)};
    p += std::string(6, '\x55');
    p += U16(static_cast<uint16_t>(data.size()));
    p += data;
    return Rec(0x60, p);
}

// The sum covers the data only, not the two bytes that hold it, and keeps its low 16 bits.
std::string DataFile(std::string_view data) {
    uint32_t sum = 0;
    for (unsigned char c : data)
        sum += c;
    return std::string(data) + U16(static_cast<uint16_t>(sum));
}

// A period of 251 does not line up with 256-byte blocks, so data moved by such a block compares
// unequal. With seed 3 the bytes start at 3 and byte 248 is 0.
std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i + static_cast<size_t>(seed)) % 251);
    return s;
}

std::vector<std::string> Records(std::string_view file) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < file.size()) {
        if (file.size() - pos < 3) {
            ADD_FAILURE() << "record head cut at " << pos;
            break;
        }
        size_t len =
            static_cast<unsigned char>(file[pos + 1]) | (static_cast<unsigned char>(file[pos + 2]) << 8);
        // The head check above keeps this subtraction from wrapping below zero. A head of 48 07 00
        // asks for 7 more bytes and gives a piece of 10.
        if (file.size() - pos - 3 < len) {
            ADD_FAILURE() << "record cut at " << pos;
            break;
        }
        out.emplace_back(file.substr(pos, len + 3));
        pos += len + 3;
    }
    return out;
}

void FakeChipDb::Add(uint32_t chipId, const std::string& body, int32_t binStart, int32_t binSize,
                     int32_t optStart, int32_t optSize, std::string infoStruct) {
    Chip c;
    c.info.OID = static_cast<int32_t>(chipId);
    c.info.BinStart = binStart;
    c.info.BinSize = binSize;
    c.info.OptStart = optStart;
    c.info.OptSize = optSize;
    // The structure starts zeroed and the last byte is never copied to, so a long name is cut but
    // still terminated.
    std::strncpy(c.info.Body, body.c_str(), sizeof c.info.Body - 1);
    std::strcpy(c.info.TransProc, "MaskToOTP");
    std::strcpy(c.info.DescProc, "OTPToMask");
    c.infoStruct = std::move(infoStruct);
    chips[chipId] = c;
}

bool FakeChipDb::GetOidInfo(uint32_t chipId, OIDINFO* info) {
    auto it = chips.find(chipId);
    if (it == chips.end()) return false;
    *info = it->second.info;
    return true;
}

int32_t FakeChipDb::GetInfoStructSize(uint32_t chipId) {
    auto it = chips.find(chipId);
    return it == chips.end() ? 0 : static_cast<int32_t>(it->second.infoStruct.size());
}

// The size must equal the stored one exactly; otherwise the buffer is left untouched.
bool FakeChipDb::GetInfoStruct(uint32_t chipId, void* buffer, int32_t size) {
    auto it = chips.find(chipId);
    if (it == chips.end() || size != static_cast<int32_t>(it->second.infoStruct.size())) return false;
    std::memcpy(buffer, it->second.infoStruct.data(), it->second.infoStruct.size());
    return true;
}

// The high half of a stored id is compared with the low half of the argument: 0x0481 finds chip
// 0x04810001 if the structure matches too. The map is ordered, so the lowest matching id wins, and
// 0 means no match.
uint32_t FakeChipDb::QueryOid(uint32_t oid, const void* infoStruct, int32_t size) {
    for (const auto& [id, c] : chips)
        if ((id >> 16) == (oid & 0xFFFF) && size == static_cast<int32_t>(c.infoStruct.size()) &&
            std::memcmp(infoStruct, c.infoStruct.data(), c.infoStruct.size()) == 0)
            return id;
    return 0;
}

} // namespace fixture
