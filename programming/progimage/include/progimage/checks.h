// Small routines that the image model, the readers and the body database share: the tests that
// sort a body by its chip kind, option and page sizes, the memory-area descriptors, the CRC-16 and
// the byte sum, the body-kind code and the version text of each file kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crc16.h"
#include "progimage/body.h"

namespace progimage {

bool IsOptionFamily2X(uint8_t chipKind);   // 15 to 18
bool IsOptionFamily31(uint8_t chipKind);   // 19, 20, 28, 30, 31, 32
bool IsOptionFamily8(uint8_t chipKind);    // 21
bool IsOptionFamily26(uint8_t chipKind);   // 22 to 26
bool IsOptionFamily8A(uint8_t chipKind);   // 29
bool IsOptionFamily31A(uint8_t chipKind);  // 27
// The families whose option indexes lie 32 further on.
bool HasExtendedOptionSpace(uint8_t chipKind);

bool IsSpecialDataAddress(uint32_t address);  // a data area of type 10
bool IsVoiceMarker(uint32_t address);         // an extra address that marks a voice body
bool IsRfProduct(uint32_t productId);
inline bool IsBitZeroSet(uint32_t value) { return value & 1; }

uint32_t OptionWordCount(const BodyHead& head);
uint32_t ProgramPageSize(uint8_t chipKind);
uint32_t MinProgramPageSize(uint8_t chipKind);
uint32_t RoundUpTo(uint32_t value, uint32_t unit);

// Program, data area, fourth area and option, 11 bytes each, little-endian.
using AreaDescriptors = std::array<uint8_t, 44>;
void BuildAreaDescriptors(const BodyHead& head, uint8_t areaAttribute, AreaDescriptors& out, uint32_t firstOffset);

// The suite's CRC-16 (platform/crc16.h).
using plat::Crc16;
// The sum of the bytes modulo 65536, or (plain false) the value that brings the sum to 0.
uint16_t ByteSum16(bool plain, const uint8_t* data, size_t length);

// The body database's kind code of a body: bit 0 type 0, 12 or 14, bit 1 types 1 and 2, 4 a voice
// body or product 237, 128 an RF product (236), 256 the file-kind table's named body.
int BodyKindCode(uint8_t mcuType, bool voice, uint32_t productId);
int BodyKindException(std::string_view bodyName, int code);

// The text after a path's last "." ("" without one).
std::string PathExtension(std::string_view path);

// The version text of a file kind of the built-in table; false for a flag the table lacks.
bool GetFileKindVersion(uint32_t fileKindFlag, std::string& version);

}  // namespace progimage
