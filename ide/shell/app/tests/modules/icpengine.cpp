// A stand-in of the in-circuit programming engine: every call is written as one line to the file
// named by BLTEST_ICP_LOG; a download reports the progress codes listed in BLTEST_ICP_PROGRESS
// (comma-separated; 257 carries the text "no answer") to the window it is given and returns
// BLTEST_ICP_RESULT (1 when unset).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/export.h"
#include "platform/window.h"

namespace {

// Opens in append mode and closes again on each call, so lines from successive calls pile up in
// order and each is in the file before the engine call returns. With the variable unset, or a file
// that can't be opened, the line is dropped and the call goes on as usual.
void Log(const std::string& line) {
    const char* path = std::getenv("BLTEST_ICP_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Upper-case digits with no prefix or padding: 0x4C8 gives "4C8" and 0 gives "0". A 32-bit value
// needs at most eight digits, so the buffer has room to spare.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// Shared ending of the downloads that are given a window: the progress codes go out one by one in
// list order, and only then is the result read.
int32_t Finish(plat::Hwnd window) {
    if (const char* codes = std::getenv("BLTEST_ICP_PROGRESS")) {
        std::string list = codes;
        size_t at = 0;
        while (at < list.size()) {
            size_t comma = list.find(',', at);
            // For "5,257" the first pass cuts "5" and moves to index 2; the second finds no comma,
            // so the length runs past the end and substr takes the rest, "257". An empty item
            // between two commas is sent as code 0.
            uint32_t code = static_cast<uint32_t>(std::strtoul(list.substr(at, comma - at).c_str(), nullptr, 10));
            plat::SendCopyData(window, code, 0x4C8, code == 257 ? "no answer" : "", nullptr, 5000);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    const char* r = std::getenv("BLTEST_ICP_RESULT");
    // The default of 1 applies only when the variable is unset; text that isn't a number gives 0.
    return r ? std::atoi(r) : 1;
}

} // namespace

extern "C" {

BL_EXPORT void SetEEDataNoVerifyFunc(uint8_t (*callback)(const uint8_t*)) {
    // Only the callback's presence is logged, as its address could differ between runs; it is
    // never called here.
    Log(std::string("SetEEDataNoVerifyFunc ") + (callback ? "callback" : "none"));
}
BL_EXPORT void ResetRomExt() { Log("ResetRomExt"); }
BL_EXPORT void SetRomExtEndAddr(uint32_t end) { Log("SetRomExtEndAddr " + Hex(end)); }
BL_EXPORT void AddCopySec(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Log("AddCopySec " + Hex(a) + " " + Hex(b) + " " + Hex(c) + " " + Hex(d));
}
BL_EXPORT void SetJmpIns(uint32_t word) { Log("SetJmpIns " + Hex(word)); }
BL_EXPORT void SetDeviceID(uint16_t product, uint16_t vendor) { Log("SetDeviceID " + Hex(product) + " " + Hex(vendor)); }
BL_EXPORT void SetVoiceVolume(int32_t volume) { Log("SetVoiceVolume " + std::to_string(volume)); }

BL_EXPORT int32_t DownloadMTPFileNoUI(plat::Hwnd window, const char* image, void*, int32_t codePage, uint32_t flags,
                                      double volts, int32_t firmwareKind, uint32_t operation) {
    char b[64];
    std::snprintf(b, sizeof b, "%.1f", volts);
    // From the last slash on, the path goes into the log, so "/tmp/x/demo.bin" is logged as
    // "/demo.bin" whatever the folder.
    Log(std::string("DownloadMTPFileNoUI ") + std::strrchr(image, '/') + " cp " + std::to_string(codePage) + " flags " +
        Hex(flags) + " volts " + b + " fw " + std::to_string(firmwareKind) + " op " + Hex(operation));
    return Finish(window);
}

BL_EXPORT int32_t DownloadForBuildICP_ExtVdd(plat::Hwnd window, const char* program, void*, int32_t codePage,
                                             uint32_t flags, int32_t icpType1, uint32_t address, uint32_t bit,
                                             double vdd, int32_t firmwareKind, uint32_t operation, int32_t kind,
                                             uint32_t words, uint16_t* image) {
    char b[32];
    // One decimal, so 5 is logged as "5.0".
    std::snprintf(b, sizeof b, "%.1f", vdd);
    Log(std::string("DownloadForBuildICP_ExtVdd ") + std::strrchr(program, '/') + " cp " + std::to_string(codePage) +
        " flags " + Hex(flags) + " type1 " + std::to_string(icpType1) + " option " + Hex(address) + "/" + Hex(bit) +
        " vdd " + b + " fw " + std::to_string(firmwareKind) + " op " + Hex(operation) + " kind " +
        std::to_string(kind) + " words " + std::to_string(words));
    // The programmed words come back in the buffer.
    if (words > 0 && image) image[0] = 0x1234;
    return Finish(window);
}

// Takes no window, so the progress list has no effect here and only the result variable is read.
BL_EXPORT int32_t DownloadMTPFile(const char* program, void*, int32_t codePage, uint32_t flags, int32_t firmwareKind,
                                  uint32_t operation, int32_t kind) {
    Log(std::string("DownloadMTPFile ") + std::strrchr(program, '/') + " cp " + std::to_string(codePage) + " flags " +
        Hex(flags) + " fw " + std::to_string(firmwareKind) + " op " + Hex(operation) + " kind " + std::to_string(kind));
    const char* r = std::getenv("BLTEST_ICP_RESULT");
    return r ? std::atoi(r) : 1;
}

} // extern "C"
