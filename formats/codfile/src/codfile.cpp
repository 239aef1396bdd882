#include "codfile/codfile.h"

#include <algorithm>

#include "platform/le.h"

namespace codfile {

uint16_t ByteSumWithoutChecksum(std::string_view bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (i != kSumOffset && i != kSumOffset + 1) sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<uint16_t>(sum);
}

void PutHead(std::string& file, const Head& head, const std::vector<Entry>& dir) {
    auto* u = reinterpret_cast<unsigned char*>(file.data());
    file[0] = 'C';
    file[1] = 'D';
    plat::PutU16LE(u + 2, head.dirEnd);
    plat::PutU16LE(u + 4, head.toolVersion);
    std::string_view chip = std::string_view(head.chip).substr(0, kChipNameSize);
    std::copy(chip.begin(), chip.end(), file.begin() + kChipNameOffset);
    plat::PutU16LE(u + 18, head.cfgVersion);
    plat::PutU16LE(u + 20, head.format);
    plat::PutU16LE(u + 22, head.opnVersion);
    plat::PutU16LE(u + 24, head.agentId);
    plat::PutU16LE(u + 26, head.agentVersion);
    for (size_t i = 0; i < dir.size(); ++i) {
        unsigned char* e = u + kDirStart + kDirEntry * i;
        plat::PutU16LE(e, dir[i].kind);
        plat::PutU32LE(e + 2, dir[i].size);
        plat::PutU32LE(e + 6, dir[i].offset);
    }
    plat::PutU16LE(u + kSumOffset, ByteSumWithoutChecksum(file));
}

Head ReadHead(std::string_view file) {
    const auto* u = reinterpret_cast<const unsigned char*>(file.data());
    Head head;
    head.dirEnd = plat::GetU16LE(u + 2);
    head.toolVersion = plat::GetU16LE(u + 4);
    std::string_view chip = file.substr(kChipNameOffset, kChipNameSize);
    head.chip = std::string(chip.substr(0, chip.find('\0')));
    head.sum = plat::GetU16LE(u + kSumOffset);
    head.cfgVersion = plat::GetU16LE(u + 18);
    head.format = plat::GetU16LE(u + 20);
    head.opnVersion = plat::GetU16LE(u + 22);
    head.agentId = plat::GetU16LE(u + 24);
    head.agentVersion = plat::GetU16LE(u + 26);
    return head;
}

Entry EntryAt(std::string_view file, size_t at) {
    const auto* u = reinterpret_cast<const unsigned char*>(file.data() + at);
    return Entry{plat::GetU16LE(u), plat::GetU32LE(u + 2), plat::GetU32LE(u + 6)};
}

Fault Read(std::string_view file, Head* head, std::vector<Entry>* dir) {
    *head = Head{};
    dir->clear();
    if (file.size() < kDirStart || file[0] != 'C' || file[1] != 'D') return Fault::NotCod;
    // The stored sum leaves its own two bytes out; the sum of the whole file counts them.
    uint32_t whole = 0;
    for (unsigned char c : file) whole += c;
    const uint16_t stored = plat::GetU16LE(reinterpret_cast<const unsigned char*>(file.data()) + kSumOffset);
    if (static_cast<uint16_t>(whole) != static_cast<uint16_t>(stored + (stored & 0xFF) + (stored >> 8)))
        return Fault::NotCod;
    *head = ReadHead(file);
    const size_t entries = head->dirEnd > kDirStart ? (head->dirEnd - kDirStart) / kDirEntry : 0;
    if (entries == 0) return Fault::Directory;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = kDirStart + kDirEntry * i;
        if (at + kDirEntry > file.size()) return Fault::Directory;
        const Entry e = EntryAt(file, at);
        if (uint64_t(e.offset) + e.size > file.size()) return Fault::Directory;
        dir->push_back(e);
    }
    return Fault::None;
}

} // namespace codfile
