// The three ISP description files of targetflash, one record per transport, and the current one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ispdesc/ispdesc.h"

namespace targetflash {

// Reads "SimIspMcu_UART.xml", "SimIspMcu_IIC.xml" and "SimIspMcu_SPI.xml" from the folder, stopping
// at the first that fails; on success the UART record is current.
bool LoadIspDescriptions(const std::string& folder);
// One file of one mode: nothing (silently) when the path is no file; an unknown mode or a file that
// does not read is told in a message box.
std::unique_ptr<ispdesc::IspModeRecord> LoadIspDescription(const std::string& path, int mode);
bool IspChipKnown(const std::string& chip);
void CopyBaudRates(std::vector<uint32_t>& out);
bool SelectIspDescription(int mode);
const ispdesc::IspModeRecord* CurrentIspDescription();
void FreeIspDescriptions();

} // namespace targetflash
