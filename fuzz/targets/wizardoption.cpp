// The option file the new-project wizard imports from another project: the chip it was made for.
#include "startwiz/sourcepages.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string chip;
    startwiz::ReadOptionBytesChip(fuzz::Bytes(data, size), chip);
    startwiz::OptionFileMatches("QX48C10/QX48R30", chip);
    return 0;
}
