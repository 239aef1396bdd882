// "InformationForSN.dat": which protected set-up each writer was given, one line a writer serial
// number under [SN_INFO]. The line carries the identification code itself (it is what reads the
// checksum of a chip locked with it later), so the file is its owner's only (mode 0600).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace burnstation {

inline constexpr const char* kSnInformationFile = "InformationForSN.dat";
inline constexpr const char* kSnInformationTitle = "Select InformationForSN.dat path way.";

// The key: each of the four serial-number bytes in decimal ("%d%d%d%d"); empty for 0, 0, 0, 0.
std::string SnInformationKey(const std::array<uint8_t, 4>& serial);
// "text1, text2, file, package, mode, code": the file is the part of currentFile after its last
// '\' or '/'.
std::string SnInformationValue(const std::string& text1, const std::string& text2, const std::string& currentFile,
                               const std::string& package, int mode, const std::string& code);

enum class SnWrite { kWritten, kNoSerial, kFailed };
// Sets the serial number's line in folder/InformationForSN.dat (the other lines kept). A new file
// is created owner-only and an existing one made so; a file that is not a regular file, or one
// that cannot be written, is left as it was (kFailed).
SnWrite WriteSnInformationFile(const std::string& folder, const std::array<uint8_t, 4>& serial,
                               const std::string& value);

}  // namespace burnstation
