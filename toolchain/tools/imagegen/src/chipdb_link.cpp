// The chip database as the generator links it.
#include <cstring>

#include "imagegen.h"

namespace imagegen {

namespace {

class Linked : public ChipDb {
public:
    bool GetOidInfo(uint32_t chipId, OIDINFO* info) override { return ::GetOIDINFO(chipId, info) != nullptr; }
    int32_t GetInfoStructSize(uint32_t chipId) override { return ::GetInfoStructSize(chipId); }
    bool GetInfoStruct(uint32_t chipId, void* buffer, int32_t size) override {
        return ::GetInfoStruct(chipId, buffer, size) != nullptr;
    }
    uint32_t QueryOid(uint32_t oid, const void* infoStruct, int32_t size) override {
        return ::QueryOID(oid, infoStruct, size);
    }
    std::string McuinfoFilePath() override {
        const char* p = ::GetMcuinfoFilePath();
        return p ? p : "";
    }
};

} // namespace

ChipDb& LinkedChipDb() {
    static Linked db;
    return db;
}

} // namespace imagegen
