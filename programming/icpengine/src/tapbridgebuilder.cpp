// ddfmaker_tapbridge.so: the device image builder in the form the in-circuit engine binds it, over
// the builder module ddfmaker.so and its entries. Area A is the builder's 64-byte map, area B its
// RC data (whose first byte carries the HIRC flags the engine reads), the third its ASIC block.
#include "ddfmaker/exports.h"
#include "icpengine/outside.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"

namespace {

namespace dx = ddfmaker::exports;

// One instance keeps the loaded module and its six entry pointers together. `initial` doubles as
// the bound flag: non-null means all six were found, so the other pointers may be used only after
// Bind() has returned true.
struct Builder {
    plat::Module module;
    dx::InitialAreaInfoFn initial = nullptr;
    dx::GetAreaDataFn areaData = nullptr;
    dx::ReleaseAreaDataFn releaseArea = nullptr;
    dx::GetTrimDataFn trimData = nullptr;
    dx::ReleaseTrimDataFn releaseTrim = nullptr;
    dx::GetEEADDClkFn eeAddClk = nullptr;
    bool Bind() {
        if (initial) return true;
        plat::LoadOptions o;
        // The address of a function compiled into this library lets the search start from this
        // library's own folder rather than from the host program's.
        o.ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&BuilderAnchor));
        if (!module.Load(dx::kModuleName, o)) return false;
        initial = module.Symbol<dx::InitialAreaInfoFn>("InitialAreaInfo");
        areaData = module.Symbol<dx::GetAreaDataFn>("GetAreaData");
        releaseArea = module.Symbol<dx::ReleaseAreaDataFn>("ReleaseAreaData");
        trimData = module.Symbol<dx::GetTrimDataFn>("GetTrimData");
        releaseTrim = module.Symbol<dx::ReleaseTrimDataFn>("ReleaseTrimData");
        eeAddClk = module.Symbol<dx::GetEEADDClkFn>("GetEEADDClk");
        if (initial && areaData && releaseArea && trimData && releaseTrim && eeAddClk) return true;
        // Cleared before the unload because Bind() tests it first: left set, the next call would
        // return true and jump into an unloaded module. As it is, a failed bind is simply tried
        // again on the next call.
        initial = nullptr;
        module.Unload();
        return false;
    }
    static void BuilderAnchor() {}
};

Builder& B() {
    static Builder b;
    return b;
}

// The option words as the builder reads them: whole words, the last odd byte padded.
std::vector<uint16_t> Words(const uint8_t* option, int length) {
    // Rounds up to whole words, low byte first: the three bytes 41 02 05 become 0x0241 and 0x0005.
    // A length of zero or less gives an empty vector.
    std::vector<uint16_t> words(size_t(length > 0 ? length + 1 : 0) / 2);
    for (int i = 0; i < length; ++i) words[size_t(i) / 2] |= uint16_t(option[i] << (i % 2 ? 8 : 0));
    return words;
}

} // namespace

extern "C" {

BL_EXPORT int InitialAreaInfo(const char* chip, int flags, int showMessages, int multiIc, const char* label) {
    if (!B().Bind()) return 0;
    return B().initial(chip ? chip : "", flags, showMessages, multiIc, label ? label : "");
}

BL_EXPORT int GetAreaData(uint8_t** a, int* aLength, uint8_t** b, int* bLength, uint8_t** x, int* xLength,
                          int package, const uint8_t* option, int optionLength) {
    *a = *b = *x = nullptr;
    *aLength = *bLength = *xLength = 0;
    // A null option is accepted only with length 0. The outputs were cleared above, so each
    // refusal leaves null pointers and zero lengths; the six output pointers themselves must not
    // be null.
    if (!B().Bind() || optionLength < 0 || (!option && optionLength)) return 0;
    const std::vector<uint16_t> words = Words(option, optionLength);
    // The length handed on stays the caller's count in bytes, although the pointer is now to
    // words. The words live in a local vector and last only until this call returns.
    return B().areaData(a, aLength, b, bLength, x, xLength, package, words.empty() ? nullptr : words.data(),
                        optionLength, 0, 0, 0, 0, 0);
}

BL_EXPORT int ReleaseAreaData(uint8_t** a, uint8_t** a2, uint8_t** b, uint8_t** x) {
    if (!B().Bind()) return 0;
    // The engine names area A twice: it is freed once.
    if (a2 == a) a2 = nullptr;
    B().releaseArea(a, b, x);
    // A separate second area goes through a call of its own, with nulls for the other two so that
    // b and x are handed over just once.
    if (a2) B().releaseArea(a2, nullptr, nullptr);
    return 0;
}

BL_EXPORT int GetTrimData(const uint8_t* option, int optionLength, uint8_t** data, int* size) {
    *data = nullptr;
    *size = 0;
    if (!B().Bind() || optionLength < 0 || (!option && optionLength)) return 0;
    const std::vector<uint16_t> words = Words(option, optionLength);
    return B().trimData(words.empty() ? nullptr : words.data(), optionLength, data, size);
}

BL_EXPORT int ReleaseTrimData(uint8_t** data) { return B().Bind() ? B().releaseTrim(data) : 0; }

BL_EXPORT int GetEEADDClk(const char* field, uint8_t* out, int size) {
    return B().Bind() ? B().eeAddClk(field ? field : "", out, size) : 0;
}

} // extern "C"

namespace ib = icpengine::builder;
// C linkage drops parameter types from the exported names, so a signature that drifted from the
// engine's would still resolve at run time. These checks turn such a drift into a compile error.
static_assert(std::is_same_v<decltype(&InitialAreaInfo), ib::InitialAreaInfoFn>);
static_assert(std::is_same_v<decltype(&GetAreaData), ib::GetAreaDataFn>);
static_assert(std::is_same_v<decltype(&ReleaseAreaData), ib::ReleaseAreaDataFn>);
static_assert(std::is_same_v<decltype(&GetTrimData), ib::GetTrimDataFn>);
static_assert(std::is_same_v<decltype(&ReleaseTrimData), ib::ReleaseTrimDataFn>);
static_assert(std::is_same_v<decltype(&GetEEADDClk), ib::GetEEADDClkFn>);
