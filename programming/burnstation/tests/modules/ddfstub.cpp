// A device image builder for the programmer's tests: every entry the programmer binds, each
// answering success with nothing built. BS_DDF_NO_GETAREADATA leaves one required entry out,
// BS_DDF_NO_MODIFYINIVALUE the one entry the programmer can do without.
#include "platform/export.h"

#define STUB(name) BL_EXPORT int name() { return 1; }
STUB(InitialAreaInfo)
#ifndef BS_DDF_NO_GETAREADATA
STUB(GetAreaData)
#endif
STUB(ReleaseAreaData)
STUB(MakeROMRangedFormat)
STUB(ParseROMRangedFormat)
STUB(DebugProgspecINI)
STUB(GetParamInfo)
STUB(ModifyInfo)
STUB(GetROMIndex)
STUB(GetROMType)
STUB(GetIRCMessage)
STUB(GetLIRCMessage)
STUB(GetMIRCMessage)
STUB(GetTrimType)
#ifndef BS_DDF_NO_MODIFYINIVALUE
STUB(ModifyINIValue)
#endif
STUB(GetDdfRCData)
STUB(GetTrimData)
STUB(ReleaseTrimData)
