// ddfmaker.so: the device image builder's entries, each a thin wrapper over the one application
// object of the module.
#include <cstdlib>
#include <cstring>

#include <type_traits>

#include "ddfmaker/app.h"
#include "ddfmaker/exports.h"
#include "platform/export.h"
#include "platform/fs.h"

namespace {

ddfmaker::DeviceImageApp& App() {
    static ddfmaker::DeviceImageApp app(plat::ModuleDirOf(reinterpret_cast<const void*>(&App)), plat::SelfExeDir());
    return app;
}

// The application object starts with the library: the no-count marker is looked for then.
[[maybe_unused]] const bool kStarted = (App(), true);

// A block the caller holds until it hands it back to a release function.
uint8_t* HandOut(const std::vector<uint8_t>& bytes, int* length) {
    *length = int(bytes.size());
    auto* p = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

void Release(uint8_t** block) {
    if (block && *block) {
        std::free(*block);
        *block = nullptr;
    }
}

}  // namespace

BL_EXPORT int ConfigShift(int shift) { return App().configShift = shift; }

BL_EXPORT int InitialAreaInfo(const char* chip, int areaFlags, int showMessages, int multiIcProgram,
                              const char* deviceName) {
    return App().initialAreaInfo(chip ? chip : "", areaFlags, showMessages, multiIcProgram, deviceName ? deviceName : "");
}

BL_EXPORT int GetAreaData(uint8_t** ignoreMap, int* ignoreMapLength, uint8_t** rcData, int* rcDataLength,
                          uint8_t** asicBlock, int* asicBlockLength, int package, const uint16_t* optionWords,
                          int optionBytes, int funcMapSwitch, int trimArgument, int showMessages, int flashLimit,
                          int convertToDip) {
    *ignoreMap = *rcData = *asicBlock = nullptr;
    *ignoreMapLength = *rcDataLength = *asicBlockLength = 0;
    ddfmaker::BuildOptions o;
    o.package = package;
    o.words = optionWords;
    o.optionBytes = optionBytes;
    o.funcMapSwitch = funcMapSwitch;
    o.trimArgument = trimArgument;
    o.showMessages = showMessages;
    o.flashLimit = flashLimit;
    o.convertToDip = convertToDip;
    ddfmaker::AreaBlocks blocks;
    if (!App().getAreaData(o, &blocks)) return 0;
    *ignoreMap = HandOut(blocks.ignoreMap, ignoreMapLength);
    *rcData = HandOut(blocks.rcData, rcDataLength);
    *asicBlock = HandOut(blocks.asic, asicBlockLength);
    if (!*ignoreMap || !*rcData || !*asicBlock) {
        Release(ignoreMap);
        Release(rcData);
        Release(asicBlock);
        *ignoreMapLength = *rcDataLength = *asicBlockLength = 0;
        return 0;
    }
    return 1;
}

BL_EXPORT int ReleaseAreaData(uint8_t** ignoreMap, uint8_t** rcData, uint8_t** asicBlock) {
    Release(ignoreMap);
    Release(rcData);
    Release(asicBlock);
    return 0;
}

BL_EXPORT int NeedtoTrim(uint8_t kind, const uint16_t* optionWords, int lengthBytes, int* flag) {
    return App().builder.needTrim(kind, optionWords, lengthBytes, flag);
}

BL_EXPORT int GetTrimData(const uint16_t* optionWords, int lengthBytes, uint8_t** block, int* length) {
    *block = nullptr;
    *length = 0;
    std::vector<uint8_t> bytes;
    if (!App().builder.buildTrimData(optionWords, lengthBytes, &bytes)) return 0;
    // No trim applies: answered, with no block to hand out.
    if (bytes.empty()) return 1;
    *block = HandOut(bytes, length);
    if (!*block) *length = 0;
    return *block ? 1 : 0;
}

BL_EXPORT int ReleaseTrimData(uint8_t** block) {
    Release(block);
    return 0;
}

BL_EXPORT int GetParamInfo(char* name, int nameSize, int* value, int* index, int mode) {
    return App().builder.nextParameter(name, nameSize, value, index, mode);
}

BL_EXPORT int ModifyInfo(const char* text, int kind) { return App().builder.modifyInfo(text ? text : "", kind); }

BL_EXPORT int MakeROMRangedFormat(uint8_t romType, int nonZero, uint8_t* buffer, uint16_t size) {
    return App().builder.makeRangedFormat(romType, nonZero, buffer, size);
}

BL_EXPORT int ParseROMRangedFormat(uint8_t count, uint8_t* romType, uint8_t* buffer, uint16_t size) {
    return App().builder.parseRangedFormat(count, romType, buffer, size);
}

BL_EXPORT int DebugProgspecINI() { return App().debugProgspecIni(); }

BL_EXPORT int GetROMIndex(uint8_t romType) { return App().builder.romIndexOfType(romType); }

BL_EXPORT int GetROMType(uint8_t area) { return App().builder.romTypeOfIndex(area); }

BL_EXPORT int GetIRCMessage(uint8_t* message, float* frequency, int* state) {
    const ddfmaker::TrimReports& r = App().reports;
    *message = r.message[0];
    *frequency = r.value[ddfmaker::kHirc];
    *state = r.state[ddfmaker::kHirc];
    return r.hircTrimNeeded;
}

BL_EXPORT int GetLIRCMessage(uint8_t* message, float* frequency, int* state) {
    const ddfmaker::TrimReports& r = App().reports;
    *message = r.message[0];
    *frequency = r.value[ddfmaker::kLirc];
    *state = r.state[ddfmaker::kLirc];
    return r.hircTrimNeeded;
}

BL_EXPORT int GetMIRCMessage(uint8_t* message, float* frequency, int* state) {
    const ddfmaker::TrimReports& r = App().reports;
    *message = r.message[1];
    *frequency = r.value[ddfmaker::kMirc];
    *state = r.state[ddfmaker::kMirc];
    return r.mircTrimPending;
}

BL_EXPORT int GetTrimType(uint8_t* trimType) { return *trimType = App().trimType; }

BL_EXPORT int ModifyINIValue(int selector, int value, int image) {
    return App().builder.setNumericParam(selector, value, image);
}

BL_EXPORT int GetDdfRCData(int query, void* out, int size) { return App().builder.rcDataQuery(query, out, size); }

BL_EXPORT int GetEEADDClk(const char* field, uint8_t* destination, int /*unused*/) {
    return App().builder.copyFieldBytes(field ? field : "", destination);
}

// Every entry has the type its callers bind it with.
#define DDF_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&name), ddfmaker::exports::name##Fn>, #name)
DDF_SAME_TYPE(ConfigShift);
DDF_SAME_TYPE(InitialAreaInfo);
DDF_SAME_TYPE(GetAreaData);
DDF_SAME_TYPE(ReleaseAreaData);
DDF_SAME_TYPE(NeedtoTrim);
DDF_SAME_TYPE(GetTrimData);
DDF_SAME_TYPE(ReleaseTrimData);
DDF_SAME_TYPE(GetParamInfo);
DDF_SAME_TYPE(ModifyInfo);
DDF_SAME_TYPE(MakeROMRangedFormat);
DDF_SAME_TYPE(ParseROMRangedFormat);
DDF_SAME_TYPE(DebugProgspecINI);
DDF_SAME_TYPE(GetROMIndex);
DDF_SAME_TYPE(GetROMType);
DDF_SAME_TYPE(GetIRCMessage);
DDF_SAME_TYPE(GetLIRCMessage);
DDF_SAME_TYPE(GetMIRCMessage);
DDF_SAME_TYPE(GetTrimType);
DDF_SAME_TYPE(ModifyINIValue);
DDF_SAME_TYPE(GetDdfRCData);
DDF_SAME_TYPE(GetEEADDClk);
#undef DDF_SAME_TYPE
