// The simulation options that older binary project files store per chip: the timer, interrupt
// and port inputs of the simulated chip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace debugger {

struct BodyPort {
    std::string name;   // up to 4 characters
    uint16_t kind = 0;  // 1 timer or interrupt input, 2 port
    uint32_t mask = 0;
};

struct CBodyPortInfo {
    std::vector<BodyPort> m_list;
    void Store(plat::ArchiveWriter& ar) const;  // 16-bit count, 16 bytes per entry
    void Load(store::ArchiveIn& ar);
};

struct CSimOption {
    CBodyPortInfo m_ports;
    uint16_t m_wValue = 0;
    std::string m_sText;

    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);
    // Replaces the port list by the chip's default table (names compared without regard to case);
    // other chips get an empty list.
    static void LoadTimerPorts(std::string_view chip, CSimOption& options);
};

} // namespace debugger
