// How progimage reaches a chip's files: the work files that decoded copies of configuration and
// driver files go to, the codec that decodes them, and the search for the newest driver file.
#pragma once

#include <cstdint>
#include <string>

namespace progimage {

// The codes of the access path.
constexpr uint32_t kNoBodyOfName = 0x10001;
constexpr uint32_t kNoBodyOfIds = 0x10002;
constexpr uint32_t kNoNameNorIds = 0x10003;
constexpr uint32_t kNoRfDriver = 0x10004;
constexpr uint32_t kNoBodyKey = 0x10008;
constexpr uint32_t kIdsDiffer = 0x1000A;
constexpr uint32_t kNameDiffers = 0x1000B;
constexpr uint32_t kBodyNotAllowed = 0x1100C;
constexpr uint32_t kWritersUnreadable = 0x11013;
constexpr uint32_t kNoVoiceDriver = 0x10024;
constexpr uint32_t kCodecMissing = 0x10307;
constexpr uint32_t kCodecEntryMissing = 0x10308;
constexpr uint32_t kCodecFailed = 0x10309;

// The folder of the work files: "Dunmere" in the user's application-data folder (made, private,
// when missing); "" when there is none.
std::string WorkFolder();
// The folder beside which the library's driver folders lie ("Drivers", "Other"): the folder of the
// module that holds the library.
std::string ToolFolder();

// Decodes the encoded file into `destination`, or, when that is empty, into a new work file
// "~QX....tmp" whose path it stores there. A failure leaves no new work file behind.
uint32_t DecodeChipFileToTemp(const std::string& source, std::string& destination);
// Through the codec module "cfgcodec.dll", loaded for the call.
uint32_t DecodeChipFile(const std::string& source, const std::string& destination);

// The newest "<prefix>_<major>[_<minor>]...<suffix>" file of the folder (versions hexadecimal);
// 1 with its name and versions, 0 when none matches.
int FindNewestVersionedFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                            std::string& fileName, uint32_t& major, uint32_t& minor);

}  // namespace progimage
