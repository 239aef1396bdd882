// The chip database behind chipdb.so: choosing between the stored (encoded) database and the plain
// INI, and every query of the library, with the library's shared 256-byte result blocks.
//
// The module keeps one instance per process; tests and tools may make their own. An instance is
// used by one thread at a time (its result blocks are shared by the calls, as the callers expect).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chipdb/chipdb.h"
#include "platform/ini.h"

namespace chipdata {

class ChipDatabase {
public:
    static constexpr size_t kBlockSize = 256;  // every value is read into 256 bytes with its NUL

    enum class Source {
        None,    // neither file exists: every query finds no entry
        Plain,   // chipdb.ini, read afresh by every query
        Stored,  // mcuinfo.<suffix>, decoded once at Open
    };

    struct OpenOptions {
        std::string folder;          // the folder that holds the database files
        std::string suffix = "ENC";  // of the stored database, "mcuinfo.<suffix>"
        // Where the decoded copy is made; "" is the system's temporary folder, or when that does
        // not exist the per-user application-data folder that QXCommon gives.
        std::string tempFolder;
    };

    ChipDatabase();
    ChipDatabase(const ChipDatabase&) = delete;
    ChipDatabase& operator=(const ChipDatabase&) = delete;

    // Chooses the database: the stored one when it exists and chipdb.ini is missing or older,
    // else chipdb.ini. A stored database is decoded into a temporary file, parsed and the file
    // removed at once. When its decoding fails (no temporary file, codec error, bad check) the
    // failure is shown in a message box and the database counts as damaged: queries then find
    // no entry rather than read a half-decoded text.
    void Open(const OpenOptions& options);

    Source source() const { return source_; }
    bool damaged() const { return damaged_; }
    int decodeResult() const { return decodeResult_; }     // the codec's result, 0 when not decoded
    const std::string& reportedPath() const { return reported_; }  // GetMcuinfoFilePath
    const std::string& plainPath() const { return plain_; }
    const std::string& storedPath() const { return stored_; }

    // The queries, with the results and error values of the library's exports (chipdb.h).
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

    // The variant of an OID that a 16-bit selector picks (0 for an OID without variants);
    // nullopt when none matches.
    std::optional<uint32_t> SelectVariant(uint32_t oid, uint32_t selector);

private:
    struct Layout {
        bool ok = false;      // false: the key is present but unusable
        uint32_t kind = 0;    // 0 no variants (also when the key is missing), 1 or 2
    };

    const plat::IniFile& Db();
    // One value of the database, cut to kBlockSize - 1 bytes; "" when missing.
    std::string Value(std::string_view section, std::string_view key);
    void ReadInto(char* block, std::string_view section, std::string_view key);
    Layout ReadLayout(uint32_t oid);
    bool InBlock(const char* p, const char* block) const;

    Source source_ = Source::None;
    bool damaged_ = false;
    int decodeResult_ = 0;
    std::string plain_, stored_, reported_;
    plat::IniFile decoded_;  // the stored database, parsed once
    plat::IniFile scratch_;  // the plain database as the current query read it

    char blockA_[kBlockSize];  // counts and identity records
    char blockB_[kBlockSize];  // the body walk
    char blockC_[kBlockSize];  // the OTP chip walk
};

} // namespace chipdata
