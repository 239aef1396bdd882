// Linked into test programs that read source text without the IDE's start-up: the readers use
// the codec compiled into the program.
#include "text/textcodec.h"

namespace {
[[maybe_unused]] const bool bound = (text::BindEncodeConvert(&text::EncodeConvertInstance()), true);
} // namespace
