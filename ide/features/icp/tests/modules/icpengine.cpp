// An in-circuit engine for the tests that programs nothing: a download tells the window it is
// given the step texts of BL_TEST_ICP_STEPS ('|' between them) and the error of
// BL_TEST_ICP_ERROR when that is set, as the engine does, and answers BL_TEST_ICP_RESULT (0, a
// failure, when unset). It keeps the EEPROM verify question it was given, which the tests ask
// through BlTestEeSkip.
#include <cstdlib>
#include <string>
#include <string_view>

#include "icpapi/icpengine.h"
#include "platform/export.h"
#include "platform/window.h"

namespace {

namespace api = ::icpengine::exports;

constexpr uint32_t kMessage = 0x4C8, kStep = 256, kError = 257;

int32_t Run(api::Window window) {
    if (const char* steps = std::getenv("BL_TEST_ICP_STEPS")) {
        std::string_view rest = steps;
        while (!rest.empty()) {
            const size_t bar = rest.find('|');
            plat::SendCopyData(window, kStep, kMessage, rest.substr(0, bar));
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        }
    }
    if (const char* error = std::getenv("BL_TEST_ICP_ERROR")) plat::SendCopyData(window, kError, kMessage, error);
    const char* result = std::getenv("BL_TEST_ICP_RESULT");
    return result ? std::atoi(result) : 0;
}

} // namespace

BL_EXPORT int32_t ResetRomExt() { return 1; }
BL_EXPORT void SetRomExtEndAddr(uint32_t) {}
BL_EXPORT int32_t AddCopySec(int32_t, int32_t, int32_t, int32_t) { return 1; }
BL_EXPORT void SetJmpIns(uint16_t) {}
api::EeSkipFn& EeSkip() {
    static api::EeSkipFn skip = nullptr;
    return skip;
}

BL_EXPORT void SetEEDataNoVerifyFunc(api::EeSkipFn skip) { EeSkip() = skip; }
// The installed question's answer for EEPROM byte `index`; -1 when none is installed.
BL_EXPORT int32_t BlTestEeSkip(int32_t index) { return EeSkip() ? EeSkip()(index) : -1; }
BL_EXPORT void SetDeviceID(uint16_t, uint16_t) {}
BL_EXPORT void SetVoiceVolume(int32_t) {}

BL_EXPORT int32_t DownloadMTPFileNoUI(api::Window window, const char*, void*, int32_t, int32_t, double, int32_t,
                                      uint32_t, int32_t) {
    return Run(window);
}

BL_EXPORT int32_t DownloadForBuildICP_ExtVdd(api::Window window, const char*, void*, int32_t, int32_t, int32_t,
                                             uint16_t, uint16_t, double, int32_t, uint32_t, int32_t, uint32_t,
                                             uint16_t*) {
    return Run(window);
}

BL_EXPORT int32_t DownloaEEData(api::Window window, const char*, const char*, const uint8_t*, int32_t, void*, int32_t,
                                int32_t, double, int32_t, uint32_t) {
    return Run(window);
}

BL_EXPORT int32_t UpLoadEEData(api::Window window, const char*, const char*, uint8_t*, int32_t, void*, int32_t, int32_t,
                               double, int32_t, uint32_t) {
    return Run(window);
}
