// The adapter firmware image: a raw binary file, or Intel HEX, placed into a buffer that stands for
// a window of the adapter's flash (buffer offset 0 is the window's first address).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace probeflash {

// Binary when the text from the path's last "." is ".bin" in any case, else Intel HEX.
bool IsBinaryImagePath(std::string_view path);

// Reads the image into `buffer`, which the caller filled beforehand; bytes the image does not cover
// keep their value. *length gets how far the image reaches: the file's length for a binary file,
// the end of the furthest placed record for Intel HEX. An Intel-HEX file is read when it has an
// end record and no bad record before the lines end; records outside the window, or that do not
// fit whole into the buffer, are left out.
bool LoadFirmwareImage(const std::string& path, uint8_t* buffer, size_t size, size_t* length, uint32_t first,
                       uint32_t last);

// As LoadFirmwareImage, of the file's bytes `bytes` (the path gives only the format).
bool LoadFirmwareBytes(std::string_view path, std::string_view bytes, uint8_t* buffer, size_t size, size_t* length,
                       uint32_t first, uint32_t last);

// As LoadFirmwareImage, and when that fails, the file taken for an encoded chip file: decoded in
// memory and read again in the same format.
bool LoadFirmwareImageOrEncoded(const std::string& path, uint8_t* buffer, size_t size, size_t* length,
                                uint32_t first, uint32_t last);

// The same reading of Intel-HEX text already in memory.
bool ReadHexImage(std::string_view text, uint8_t* buffer, size_t size, size_t* length, uint32_t first,
                  uint32_t last);

} // namespace probeflash
