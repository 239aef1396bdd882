// The memory areas of one image, made from a body's record, and the tables that relate the
// writers' flags to the programmer kinds whose parameter blocks an image keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "progimage/body.h"

namespace progimage {

// Each buffer's size is its byte count; an area of size 0 has no buffer.
struct ImageAreas {
    std::vector<uint8_t> program, option, optionCopy, fourth, data;
    uint32_t programUsed = 0, optionUsed = 0, fourthUsed = 0, dataUsed = 0;
    uint32_t programStart = 0, optionStart = 0, fourthStart = 0, dataStart = 0;
};

// 2 x the option word count of the body.
uint32_t OptionByteSize(const BodyRecord& record);
// Sizes and starts from the record; program, option and its copy blank 0, the data area blank
// `EepromBlank`, the fourth area 0xFF. With markUsed an area of nonzero size is marked used.
ImageAreas CreateAreas(const BodyRecord& record, bool markUsed);
// Each area of the source with a nonzero size is copied into the destination as far as the
// smaller of the two sizes reaches; the source's option bytes go to both option buffers.
void CopyAreaData(const ImageAreas& source, ImageAreas& destination);

// The programmer kind of exactly one writer flag, else 0.
int KindForWriterFlag(uint32_t flag);
// The group of the flag (0 when no group holds it) and the flags of a group.
int WriterFlagGroup(uint32_t flag);
uint32_t WriterGroupFlags(int group);
// The kind for a host's writer flag: the flags of its group that the image's writer mask keeps;
// 0 unless that leaves exactly one.
int KindForHostWriter(uint32_t flag, uint32_t writerMask);

// The size of a writer parameter item (sub-kind for item 31); 0 for item ids of 40 and more.
uint32_t ItemSize(int itemId, int subKind);

}  // namespace progimage
