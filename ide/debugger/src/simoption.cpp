/*
 * Holds the port list, a 16-bit value and a text of the options, and fills the port list from a
 * built-in table keyed by chip name. Store and Load walk the same fields in the same order with no
 * tags between them, so a change to one needs the same change in the other.
 */
#include "debugger/simoption.h"

#include "platform/text.h"

namespace debugger {

void CBodyPortInfo::Store(plat::ArchiveWriter& ar) const {
    ar.U16(static_cast<uint16_t>(m_list.size()));
    for (const BodyPort& p : m_list) {
        std::u16string name = plat::Utf8ToUtf16(p.name);
        // The name takes exactly four UTF-16 units: "PA" is padded with two zeros, "TMR0" fills
        // them, and anything longer is cut. The zero written next ends even a full name.
        for (size_t i = 0; i < 4; ++i) ar.U16(i < name.size() ? static_cast<uint16_t>(name[i]) : 0);
        ar.U16(0);
        ar.U16(p.kind);
        ar.U32(p.mask);
    }
}

void CBodyPortInfo::Load(store::ArchiveIn& ar) {
    m_list.clear();
    uint16_t n = ar.U16();
    for (uint16_t i = 0; i < n; ++i) {
        std::u16string name;
        for (int k = 0; k < 4; ++k) {
            char16_t c = static_cast<char16_t>(ar.U16());
            // Padding zeros are dropped, so "PA" comes back with two characters.
            if (c) name += c;
        }
        // Skips the closing zero; without this read, kind and mask would be taken from the wrong
        // place.
        ar.U16();
        BodyPort p;
        p.name = plat::Utf16ToUtf8(name);
        p.kind = ar.U16();
        p.mask = ar.U32();
        m_list.push_back(std::move(p));
    }
}

void CSimOption::Store(plat::ArchiveWriter& ar) const {
    m_ports.Store(ar);
    ar.U16(m_wValue);
    ar.String(m_sText);
}

void CSimOption::Load(store::ArchiveIn& ar) {
    m_ports.Load(ar);
    m_wValue = ar.U16();
    m_sText = ar.String();
}

namespace {

struct PortTable {
    const char* chips;  // names separated by ','
    const char* entries;  // "name mask" pairs separated by ','
};

constexpr PortTable kTables[] = {
    {"QX48C10", "TMR 80,INT 80,PA FFFF,PB FF,PC 03"},
    {"QX48C30", "TMR 80,INT 80,PA FFFF,PB FF,PC 3F"},
    {"QX48C50", "TMR0 80,TMR1 80,INT 80,PA FFFF,PB FF,PC FF,PD FF"},
    {"QX48C70", "TMR0 80,TMR1 80,INT 80,PA FFFF,PB FF,PC FF,PD FF,PE FF,PF FF,PG FF"},
    {"QX49C10", "TMR 80,INT0 80,INT1 80,PA FFFF,PB 3F"},
    {"QX49C50", "TMR0 80,TMR1 80,INT0 80,INT1 80,PA FFFF,PB FF,PC 0F"},
    {"QX9280,QX9380,QX9480", "TMR1 80,PA FF7F,PB FF,PC 03"},
};

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        size_t p = s.find(sep);
        // With no separator left, p is npos and substr takes the whole rest, so empty input gives
        // one empty piece. The pieces are views into the caller's text.
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

} // namespace

void CSimOption::LoadTimerPorts(std::string_view chip, CSimOption& options) {
    // Cleared before the search, so an unlisted chip ends with an empty list.
    options.m_ports.m_list.clear();
    for (const PortTable& t : kTables) {
        bool match = false;
        for (std::string_view c : Split(t.chips, ',')) match = match || plat::IEquals(c, chip);
        if (!match) continue;
        for (std::string_view e : Split(t.entries, ',')) {
            size_t sp = e.find(' ');
            BodyPort p;
            p.name = std::string(e.substr(0, sp));
            // Masks are hexadecimal: "PA FF7F" gives name PA and mask 0xFF7F. stoul throws when no
            // digits follow the space.
            p.mask = static_cast<uint32_t>(std::stoul(std::string(e.substr(sp + 1)), nullptr, 16));
            p.kind = plat::IStartsWith(p.name, "P") ? 2 : 1;
            options.m_ports.m_list.push_back(std::move(p));
        }
        return;
    }
}

} // namespace debugger
