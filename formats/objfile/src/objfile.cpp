#include "objfile/objfile.h"

namespace objfile {

void AppendIndex(std::string& out, uint32_t v) {
    char b[2];
    out.append(b, PutIndex(b, v));
}

void AppendName(std::string& out, std::string_view name) {
    if (name.size() > 255) name = name.substr(0, 255);
    out.push_back(static_cast<char>(name.size()));
    out.append(name);
}

void AppendLong(std::string& out, uint32_t v) {
    AppendWord(out, static_cast<uint16_t>(v));
    AppendWord(out, static_cast<uint16_t>(v >> 16));
}

bool ReadIndex(std::string_view in, size_t& pos, uint32_t& v) {
    if (pos >= in.size()) return false;
    uint32_t b = static_cast<unsigned char>(in[pos++]);
    if (b < 0x80) {
        v = b;
        return true;
    }
    if (pos >= in.size()) return false;
    v = ((b & 0x7F) << 8) | static_cast<unsigned char>(in[pos++]);
    return true;
}

bool ReadWord(std::string_view in, size_t& pos, uint16_t& v) {
    if (pos + 2 > in.size()) return false;
    v = static_cast<uint16_t>(static_cast<unsigned char>(in[pos]) | (static_cast<unsigned char>(in[pos + 1]) << 8));
    pos += 2;
    return true;
}

void AppendFixup(std::string& out, const FixupEntry& e) {
    char b[kMaxFixupEntry];
    out.append(b, PutFixup(b, e));
}

bool ReadFixup(std::string_view in, size_t& pos, FixupEntry& e) {
    if (!ReadWord(in, pos, e.offset) || !ReadIndex(in, pos, e.method)) return false;
    if (pos + 2 > in.size()) return false;
    e.extraction = static_cast<uint8_t>(in[pos++]);
    e.targetKind = static_cast<uint8_t>(in[pos++]);
    if (!ReadIndex(in, pos, e.targetIndex)) return false;
    e.displacement = 0;
    if (e.targetKind & 8) return ReadWord(in, pos, e.displacement);
    return true;
}

} // namespace objfile
