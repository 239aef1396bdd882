// textcodec.so: the text codec's one object, for the IDE and the other hosts that load it.
#include "platform/export.h"
#include "text/textcodec.h"

BL_EXPORT text::CEncodeConvert* GetEncodeConvertIns() { return &text::EncodeConvertInstance(); }
