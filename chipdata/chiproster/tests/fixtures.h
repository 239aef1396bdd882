// An available-chip list file as the IDE writes it.
#pragma once

#include <string>
#include <vector>

#include "platform/archive.h"

namespace rostertest {

// Records of versions 1, 2 and 3 in turn, so that every record form is read.
inline std::string AvailableList(const std::vector<std::string>& names) {
    plat::ArchiveWriter w;
    w.U32(2);
    w.U32(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        uint32_t version = 1 + i % 3;
        w.U32(version);
        w.U32(7);
        w.Count(2);
        w.String("a");
        w.String("b");
        w.String("family");
        w.String(names[i]);
        if (version > 1) {
            w.Time(1700000000);
            w.U32(1);
            w.String("note");
            w.Time(0x100000000LL);
        }
        if (version >= 3) w.U32(3);
    }
    return w.take();
}

} // namespace rostertest
