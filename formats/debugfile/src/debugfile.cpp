#include "debugfile/debugfile.h"

#include "records/record.h"

namespace debugfile {

static_assert(kMaxPayload == RECORD_MAX_PAYLOAD);

bool ReadRecord(std::FILE* file, uint8_t* type, std::string* payload) {
    std::string stored;
    if (chipdata::ReadRecord(file, &stored, chipdata::EmptyRecord::Take) != RECORD_OK) return false;
    *type = static_cast<uint8_t>(stored[0]);
    payload->assign(stored, 3, stored.size() > 3 ? stored.size() - 4 : 0);
    return true;
}

Head ReadHead(std::FILE* file) {
    uint8_t type = 0;
    std::string payload;
    if (!ReadRecord(file, &type, &payload)) return Head::Short;
    if (type != kRecModule) return Head::NotDebug;
    uint8_t marker[4];
    if (std::fread(marker, 1, 4, file) != 4 || marker[0] != kMarker[0]) return Head::Short;
    return Head::Ok;
}

Writer::Writer(std::string_view firstModule) {
    Begin(kRecModule);
    Name(firstModule);
    End();
    file_.append(reinterpret_cast<const char*>(kMarker), sizeof kMarker);
}

void Writer::Begin(uint8_t type) {
    type_ = type;
    payload_.clear();
}

void Writer::U16(uint16_t v) { plat::AppendU16LE(payload_, v); }

void Writer::U32(uint32_t v) { plat::AppendU32LE(payload_, v); }

void Writer::Index(uint16_t v) {
    v = static_cast<uint16_t>(v % 0x8000);
    if (v > 0x7F) {
        U8(static_cast<uint8_t>((v >> 8) | 0x80));
        U8(static_cast<uint8_t>(v & 0xFF));
    } else {
        U8(static_cast<uint8_t>(v));
    }
}

void Writer::Name(std::string_view name) {
    const size_t n = name.size() & 0xFF;
    U8(static_cast<uint8_t>(n));
    payload_.append(name.substr(0, n));
}

void Writer::TypeRef(uint16_t type) {
    U8(static_cast<uint8_t>(type & 0xFF));
    if (type >> 8) U8(static_cast<uint8_t>((type >> 8) | 0x80));
}

bool Writer::End() { return chipdata::AppendRecord(file_, type_, payload_); }

} // namespace debugfile
