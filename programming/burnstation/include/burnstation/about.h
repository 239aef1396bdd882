// The programmer's About box: the driver files' version, the writer's firmware and, for the Pro
// and module writers, their identification bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "drvtable/drvtable.h"
#include "programming/stateblock.h"

namespace burnstation {

struct CAboutDlg {
    std::string label;  // the writer's display name
    int driverMajor = 0, driverMinor = 0;
    int writerModel = 9;
    int32_t firmwareVersion = 0;
    uint8_t firmwareSubVersion = 0;
    std::array<uint8_t, 20> identity{};

    // What the driver table and the state block know of the connected writer, with its display name
    // and identification bytes.
    static CAboutDlg Of(const drvtable::CDriverTable& table, const programming::ProgrammerStateBlock* block,
                        std::string label, const std::array<uint8_t, 20>& identity);
    std::string Title(const std::string& product) const { return "About " + product; }
    std::string DriverText() const;
    std::string FirmwareText() const;
    std::string IdentityText() const;
};

class CProgrammerApp;
// The user's guide of that name in the language of the current language file ("Manual/<guide>(<ACP>).pdf"),
// else its "(1252)" file.
std::string GuidePath(const CProgrammerApp& app, const std::string& guide);
// The supported-chip list in the programmer's folder ("Manual/SupportedMCUList.pdf").
std::string SupportedChipListPath(const CProgrammerApp& app);

}  // namespace burnstation
