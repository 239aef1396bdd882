// asmblock.so: the inline-assembly preprocessor that the IDE's build driver loads for the C
// sources of a build.
#include "asmblock/asmblock.h"
#include "platform/export.h"

BL_EXPORT void SetIncludePath(const char* text) {
    asmblock::Library().includeDirs = asmblock::ParseIncludePath(text ? text : "");
}

BL_EXPORT void SetMCU(const char* chip) { asmblock::Library().chipName = chip ? chip : ""; }

BL_EXPORT int Handle_ASM(const char* source, const char* output) {
    asmblock::State& s = asmblock::Library();
    s.localNames.clear();
    return asmblock::ConvertFile(s, source ? source : "", output ? output : "") ? 0 : -1;
}

BL_EXPORT void ReleaseHM() {
    asmblock::State& s = asmblock::Library();
    s.includeDirs.reset();
    s.includeMap.clear();
    s.localNames.clear();
}
