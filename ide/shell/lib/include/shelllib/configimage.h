// The emulator child board's configuration image: the stored file is unscrambled into a temporary
// copy, read as Intel HEX into memory and sent to the board; the download's error codes have
// texts of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The byte every stored image byte is XORed with; files named ".MCS" are stored plain.
inline constexpr uint8_t kConfigImageKey = 0x5A;

// Codes 1 to 7 of the download; any other code has an empty text.
std::string ConfigImageErrorText(int code);

// 1 done, 0 a file error (reported with the standard file-error message), -1 out of memory.
// The destination is written whole or not at all.
int DescrambleFileCopy(const std::string& source, const std::string& destination);

// 0 done (the data bytes in file order in `out`), 1 the file cannot be opened, 7 a bad record
// (`out` left empty).
int LoadIntelHexToBuffer(const std::string& path, std::vector<uint8_t>& out);

// "0" to "9" and "A" to "F" (either case) give 0 to 15, anything else 0.
int HexDigitValue(char c);

} // namespace shell
