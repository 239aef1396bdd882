// Fixture writers for the generator's tests: task files, option files, data files, and a chip
// database of the tests' own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "imagegen.h"

namespace fixture {

// A task file: header, the code, the tool-name trailer (none when toolName is null).
std::string Task(std::string_view chip, std::string_view code, const char* toolName = "MNEMOX",
                 const char* version = "V8.8");

// Option-file records.
std::string Rec(uint8_t type, std::string_view payload);
std::string Header();                                                           // 0x48
std::string BodyName(std::string_view name);                                    // 0x88 subkind 1
std::string CfgVersion(uint16_t v);                                             // 0x88 subkind 2
std::string OpnVersion(uint16_t v);                                             // 0x88 subkind 4
std::string Binary(uint32_t codOffset, uint16_t size);                          // 0x88 subkind 3
std::string Binary32(uint32_t codOffset, uint32_t size);                        // 0x88 subkind 6
std::string Voice(uint32_t codOffset, uint32_t size);                           // 0x88 subkind 5
std::string Memory(uint32_t address, uint32_t size);                            // 0x88 subkind 9
std::string Extra(uint32_t address, uint32_t size);                             // 0x88 subkind 28
std::string Options(uint32_t codOffset, std::string_view bytes);                // 0x50
std::string Misc(std::string_view payload);                                     // 0x62
std::string Ev(uint8_t socket, uint8_t id, uint8_t ver, std::string_view data); // 0x60

// A data file: the bytes and their 16-bit sum.
std::string DataFile(std::string_view data);
// Bytes 0, 1, 2, ... (mod 251).
std::string Pattern(size_t n, int seed = 0);

// Every record of a record file, as stored; fails the test on a record that does not read whole.
std::vector<std::string> Records(std::string_view file);

// A chip database with chips of the tests' choosing.
class FakeChipDb : public imagegen::ChipDb {
public:
    struct Chip {
        OIDINFO info{};
        std::string infoStruct; // "" -> size 0 (no 0xC0 record)
    };
    void Add(uint32_t chipId, const std::string& body, int32_t binStart, int32_t binSize, int32_t optStart,
             int32_t optSize, std::string infoStruct);
    bool GetOidInfo(uint32_t chipId, OIDINFO* info) override;
    int32_t GetInfoStructSize(uint32_t chipId) override;
    bool GetInfoStruct(uint32_t chipId, void* buffer, int32_t size) override;
    uint32_t QueryOid(uint32_t oid, const void* infoStruct, int32_t size) override;
    std::string McuinfoFilePath() override { return "/chips/mcuinfo.ENC"; }

    std::map<uint32_t, Chip> chips;
};

} // namespace fixture
