// The modules the in-circuit engine loads by name: the adapter's device image builder
// (ddfmaker_tapbridge: area data, trim data and the EEPROM address clock), the IC manager
// ("QSystem\IC_Manager.dll": the option's checksum exchange), the brand module (the maker's
// names and suffixes, of which the engine uses the driver file suffix), iceport (the target
// supply) and fuseport (the option items of the EEPROM jobs). Each is looked for in the engine's
// own folder. Their entries' types are here, for the modules of our own that stand in for them
// too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/module.h"

namespace icpengine {

namespace builder {
inline constexpr char kModule[] = "ddfmaker_tapbridge.dll";
using InitialAreaInfoFn = int (*)(const char* chip, int, int, int, const char* label);
// Areas A and B (and a third the engine does not use) for the option image; the option's length
// follows it, which the builder needs to read the words.
using GetAreaDataFn = int (*)(uint8_t** a, int* aLength, uint8_t** b, int* bLength, uint8_t** x, int* xLength,
                              int package, const uint8_t* option, int optionLength);
using ReleaseAreaDataFn = int (*)(uint8_t** a, uint8_t** a2, uint8_t** b, uint8_t** x);
using GetTrimDataFn = int (*)(const uint8_t* option, int optionLength, uint8_t** data, int* size);
using ReleaseTrimDataFn = int (*)(uint8_t** data);
using GetEEADDClkFn = int (*)(const char* field, uint8_t* out, int size);
} // namespace builder

namespace icmanager {
inline constexpr char kModule[] = "QSystem\\IC_Manager.dll";
// The buffers the manager lends for one exchange, with their lengths in bytes.
struct Buffers {
    uint32_t lead[3];
    uint8_t *program, *option, *resultOption, *voice, *data;
    int32_t programLength, optionLength, voiceLength, dataLength;
    int32_t voiceFlag;
};
// One exchange: the option image the engine holds and the file kind (pnd 4, otp 1, mtp 2, else 0).
struct Request {
    int32_t zero0 = 0;
    Buffers* buffers = nullptr;
    int32_t zero2 = 0, spare = 0;
    intptr_t handle = -1;
    uint8_t* option = nullptr;
    int32_t optionLength = 0, fileKind = 0;
};
// What the engine tells the manager of the chip.
struct Body {
    char chip[16];
    uint32_t programWords, optionWords, dataBytes, voiceBytes;
};
using InitialFn = int (*)(const char* access, int, int, const char* folder);
using GetMcuCountFn = int (*)();
using GetMcuNameFn = int (*)(int index, char* name, int size);
using LoadFileFn = int (*)(intptr_t* handle, const char* path);
using NewFileFn = int (*)(intptr_t* handle, const Body* body, Request* request);
using SaveFileFn = int (*)(intptr_t handle, const char* path);
using CovertDataFn = int (*)(int fileKind, Request* request);
using UpdateCoverDataFn = int (*)(int fileKind, Request* request);
using ReleaseDataFn = int (*)(int fileKind, Request* request);
} // namespace icmanager

class Outside {
public:
    explicit Outside(std::string folder) : folder_(std::move(folder)) {}

    // The builder loaded and told the chip; false with "LoadLibrary ddfmaker_tapbridge.dll
    // failed" reported, or quietly when it lacks an entry.
    bool LoadBuilder(const std::string& chip);
    // Areas A and B for the option image; false when the builder has none (or is not loaded).
    bool AreaData(const std::vector<uint8_t>& option, std::vector<uint8_t>* a, std::vector<uint8_t>* b);
    // The temperature data; false when the builder fails.
    bool TrimData(const std::vector<uint8_t>& option, std::vector<uint8_t>* data);
    uint8_t EeAddClk();

    // Once per module: the IC manager bound and started (message boxes on failure).
    void BindIcManager();
    // The exchange that writes the image checksum into the option; false on any failure.
    bool WriteChecksum(const icmanager::Body& body, int fileKind, std::vector<uint8_t>* option,
                       const std::vector<uint8_t>* program, const std::vector<uint8_t>* data,
                       const std::vector<uint8_t>* voice);

    // iceport's PowerOnForICP: 1 on, 0 refused; -1 and -2 when the module or the entry is missing.
    int PowerOnForIcp(double volts);

    // Whether option item n is a second-level I/O item of the chip (fuseport's CheckIfIO2Item);
    // empty when fuseport cannot be had.
    std::function<bool(unsigned)> Io2Items(const std::string& chip);

    // "Unable to find drv file" and its like with the brand's driver suffix.
    std::string WithDriverSuffix(const std::string& text) const;
    // The driver suffix the brand module gives ("DRV" without one).
    std::string DriverSuffix() const;

private:
    std::string folder_;
    plat::Module builder_, iceport_;
    builder::InitialAreaInfoFn initial_ = nullptr;
    builder::GetAreaDataFn areaData_ = nullptr;
    builder::ReleaseAreaDataFn releaseArea_ = nullptr;
    builder::GetTrimDataFn trimData_ = nullptr;
    builder::ReleaseTrimDataFn releaseTrim_ = nullptr;
    builder::GetEEADDClkFn eeAddClk_ = nullptr;
};

// The brand module's entries, with the forms its other users in the suite bind them with.
namespace brand {
inline constexpr char kModule[] = "brandkit.dll";
using TextPairFn = void (*)(char* first, int firstSize, char* second, int secondSize);
using TextFn = void (*)(char* text, int size);
using NumberFn = int (*)();
using SuffixFn = const char* (*)();
using RemoveMenuCustomerFn = int (*)(void* menu);
using ShowAboutDlgFn = void (*)(const char* program);
} // namespace brand

// The brand module's names, as the engine read them from the module beside it. Without one the
// suite's own; with one, what each entry it has gave (an entry it lacks leaves the value below,
// the company and prefix then empty). The engine uses only the driver suffix.
struct BrandNames {
    bool loaded = false;
    std::string company = "Varnel", prefix = "QX";
    int availableDevice = 0;
    std::string webAddress, postalAddress, supportLanguage;
    int needPinforge = 0, customAboutDlg = 0;
    std::string projectSuffix, projectSuffix2;
    int needIcpButton = 1, applicationLook = 213;
    bool hasWindowClassName = false;
    std::string windowClassName, xtpSuffix, dataSuffix;
    std::string cfgSuffix = "CFG", driverSuffix = "DRV", mcuInfoSuffix = "ENC";
    brand::RemoveMenuCustomerFn removeMenuCustomer = nullptr;
    brand::ShowAboutDlgFn showAboutDlg = nullptr;
    // The module stays loaded while its entries above may be called.
    std::shared_ptr<plat::Module> module;
};
// Binds the brand module of the folder and asks it each of its names.
BrandNames ReadBrand(const std::string& folder);
// The names of the folder's brand module, read once and kept for the life of the engine.
const BrandNames& Brand(const std::string& folder);
// Every "DRV" of the text becomes the suffix; without one "Drv", without that "drv".
std::string SubstituteDriverSuffix(std::string text, const std::string& suffix);

} // namespace icpengine
