// sealpack.so: our stand-in for the outside module of protected programming files. It keeps the
// programmer's binding whole and protects nothing: every call answers 1, the invalid-parameter
// result, so no protected file is ever written or read.
#include "platform/export.h"

BL_EXPORT int EncodeAPF(const char* /*wrapped*/, const char* /*source*/, const char* /*target*/) { return 1; }

BL_EXPORT int DecodeAPF(const char* /*target*/, const char* /*source*/) { return 1; }
