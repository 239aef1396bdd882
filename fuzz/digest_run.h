// An option digest as the program tools' library makes it, over the bundled chip data: its folder
// is the chip-data folder of the tree (PROGSPEC.ini, the chip database), QXCFG the chip files.
#pragma once

#include "optdigest/digest.h"

namespace fuzz {

optdigest::Digest& TheDigest();

} // namespace fuzz
