// The chip database: identity records of chip ids (OIDs and their variants), the option-layout
// structure of a variant, and the enumeration of a body's ids and an id's OTP chips.
//
// The records here cross module borders (chipdb.so and its callers), so each is defined once with
// its size checked. The exports are declared for the programs that link chipdb; programs that load
// it by name bind the same names with the pointer types below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chipdata {

// An OID value: the OID in the high 16 bits, the variant number (0 = none) in the low 16 bits.
inline constexpr uint32_t MakeOidValue(uint32_t oid, uint32_t variant) {
    return ((oid & 0xFFFFu) << 16) | (variant & 0xFFFFu);
}
inline constexpr uint32_t OidOf(uint32_t oidValue) { return oidValue >> 16; }
inline constexpr uint32_t VariantOf(uint32_t oidValue) { return oidValue & 0xFFFFu; }

} // namespace chipdata

extern "C" {

// The identity record that GetOIDINFO fills: 80 bytes.
struct OIDINFO {
    int32_t OID;        // the OID value asked for
    int32_t BinStart;   // program area start
    int32_t BinSize;    // program area size in bytes
    int32_t OptStart;   // option area start
    int32_t OptSize;    // option area size in bytes
    int32_t UserStart;  // user area start
    int32_t UserSize;   // user area size in bytes
    char Body[32];      // body name, NUL-terminated, at most 31 characters
    char TransProc[10]; // option translation procedure, at most 9 characters
    char DescProc[10];  // option description procedure, at most 9 characters
};
static_assert(sizeof(OIDINFO) == 80, "OIDINFO is an 80-byte record");
static_assert(offsetof(OIDINFO, Body) == 28 && offsetof(OIDINFO, TransProc) == 60 &&
              offsetof(OIDINFO, DescProc) == 70, "OIDINFO field offsets");

// Family bits derived from an identification structure: three 16-bit words.
struct EXTRAINFO {
    uint16_t Family;  // 0xDA, 0xD3, 0xD9 or 0xAD
    uint16_t ChipId;
    uint16_t SubId;
};
static_assert(sizeof(EXTRAINFO) == 6, "EXTRAINFO is three 16-bit words");

// INFOSTRUCT is a little-endian byte block, not a C struct: a 16-bit layout word (0, 1 or 2);
// layout 1 then holds entries of a 32-bit option-space offset, a 16-bit mask and a 16-bit value
// (8 x count + 2 bytes); layout 2 holds one byte count x 8, four bytes of the variant line and
// zeros (8 x count + 3 bytes); no layout is the word 0 alone (2 bytes).

// The exports of chipdb.so. Cursors point into the library's own 256-byte result blocks and stay
// valid until the next call that reads into the same block.
char* GetBodyFirstOID(const char* body);
uint32_t GetBodyNextOID(char** cursor);
int32_t GetOIDCount(const char* body);
char* GetOIDFirstChip(uint32_t oidValue);
char* GetOIDNextChip(char** cursor, char* name32);
int32_t GetOtpCount(uint32_t oidValue);
OIDINFO* GetOIDINFO(uint32_t oidValue, OIDINFO* info);
int32_t GetInfoStructSize(uint32_t oidValue);
void* GetInfoStruct(uint32_t oidValue, void* buffer, int32_t size);
uint32_t QueryOID(uint32_t oid, const void* infoStruct, int32_t size);
uint32_t QueryOID2(uint32_t oid, const uint16_t* optionWord);
int32_t GetExtraInfoSize(uint32_t oidValue, const void* infoStruct);
EXTRAINFO* GetExtraInfo(uint32_t oidValue, const void* infoStruct, int32_t size, EXTRAINFO* extra);
int32_t UpdateINIFile(const char* name);
const char* GetMcuinfoFilePath();

} // extern "C"

// Pointer types for the programs that bind the exports by name.
namespace chipdata {
using GetBodyFirstOIDFn = char* (*)(const char*);
using GetBodyNextOIDFn = uint32_t (*)(char**);
using GetOIDCountFn = int32_t (*)(const char*);
using GetOIDFirstChipFn = char* (*)(uint32_t);
using GetOIDNextChipFn = char* (*)(char**, char*);
using GetOtpCountFn = int32_t (*)(uint32_t);
using GetOIDINFOFn = OIDINFO* (*)(uint32_t, OIDINFO*);
using GetInfoStructSizeFn = int32_t (*)(uint32_t);
using GetInfoStructFn = void* (*)(uint32_t, void*, int32_t);
using QueryOIDFn = uint32_t (*)(uint32_t, const void*, int32_t);
using QueryOID2Fn = uint32_t (*)(uint32_t, const uint16_t*);
using GetExtraInfoSizeFn = int32_t (*)(uint32_t, const void*);
using GetExtraInfoFn = EXTRAINFO* (*)(uint32_t, const void*, int32_t, EXTRAINFO*);
using UpdateINIFileFn = int32_t (*)(const char*);
using GetMcuinfoFilePathFn = const char* (*)();
} // namespace chipdata
