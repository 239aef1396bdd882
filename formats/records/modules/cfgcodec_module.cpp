// The codec as a loadable module for the programs that bind it by name.
#include "records/cfgcodec.h"
#include "platform/text.h"

#include "platform/export.h"

BL_EXPORT int EncodeCfg(const char* source, const char* destination) {
    return chipdata::EncodeCfgFile(source, destination);
}

BL_EXPORT int DecodeCfg(const char* source, const char* destination) {
    return chipdata::DecodeCfgFile(source, destination);
}

BL_EXPORT int EncodeCfgW(const char16_t* source, const char16_t* destination) {
    if (!source) return chipdata::CFG_SOURCE_OPEN;
    if (!destination) return chipdata::CFG_DEST_OPEN;
    return chipdata::EncodeCfgFile(plat::Utf16zToUtf8(source).c_str(), plat::Utf16zToUtf8(destination).c_str());
}

BL_EXPORT int DecodeCfgW(const char16_t* source, const char16_t* destination) {
    if (!source) return chipdata::CFG_SOURCE_OPEN;
    if (!destination) return chipdata::CFG_DEST_OPEN;
    return chipdata::DecodeCfgFile(plat::Utf16zToUtf8(source).c_str(), plat::Utf16zToUtf8(destination).c_str());
}
