// progimage.so's interface: seven C functions over a host's handle. The host allocates the handle
// (three fields, zeroed) and fills the settings block that InitDll allocates; every image lives
// behind the handle, owned by the library.
#pragma once

#include <cstdint>
#include <string>

#include "progimage/mtpbuffer.h"
#include "progimage/writer.h"

namespace progimage {

struct ImageHandle {
    int32_t nKind;
    void* pImage;
    void* pSettings;
};

constexpr size_t kSettingsBytes = 8668;
// Wide (UTF-16) texts of the settings block.
constexpr size_t kVersionAt = 1040, kDatabaseAt = 1560, kConfigurationAt = 3560, kTextAt = 7560, kTableAt = 7624;
constexpr size_t kCheckSwitchAt = 8664;

// The image record behind a handle: the image, the host's converted copy of its areas with the
// option facts, sum and CRC, and the programming parameters as texts, with the defaults of the
// body beside them.
struct ImageRecord {
    int32_t bodyKind = 0;
    int32_t fileKind = 0;
    MtpImage image;
    ImageAreas converted;
    OptionFacts facts;
    uint16_t sum = 0, crc = 0;
    ProgParamRecord params, defaults;
    uint32_t writerFlag = 0;
    int32_t writerKind = 0;
    WriterParams writerParams;
    // The writer's mode as the last update confirmed it (item 30 in, item 28 back).
    uint8_t writerMode = 0;
    WriterData writer;
    // Set by convert: the five-volt programming flag, and whether the body has RC trim data (its
    // byte list and step table), an option CRC the writer checks, and an identification.
    int32_t fiveVolt = 0, trimData = 0, checkedCrc = 0, identification = 0;
    int32_t connectorDip = 0;
    std::string connectorName;
    std::u16string text;
};

constexpr uint32_t kNotInitialised = 0x11001, kBadFileKind = 0x11002, kBadHandle = 0x11003;
constexpr uint32_t kConnectorNotOffered = 0x11009, kNotInSecondList = 0x1100E, kNoCommonConnector = 0x11028;
constexpr uint32_t kNotInSecondOnUpdate = 0x11029;
constexpr uint32_t kNoPath = 0x1100A, kKindNotInTable = 0x1100B, kBinSelector = 0x1102F;

}  // namespace progimage

extern "C" {
int InitDll(int fileKind, progimage::ImageHandle* handle);
int NewFile(int ignored, int* bodyIndex, char16_t* bodyName, progimage::ImageHandle* handle);
int LoadFile(const char16_t* path, int* bodyIndex, char16_t* bodyName, progimage::ImageHandle* handle);
int CovertData(progimage::ImageHandle* handle);
int UpdateCovertData(progimage::ImageHandle* handle);
int SaveFile(const char16_t* path, int ignored, progimage::ImageHandle* handle, int areaSelector);
int ReleaseResource(progimage::ImageHandle* handle);
}
