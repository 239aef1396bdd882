// What a writer sends back on an upload, as the programmer reads it: a file-information block
// the probes of the blocks whose length it gives and the Pro writer's serial-data block.
#include <string>

#include "burnstation/fileinfo.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const burnstation::UploadedFileInfo u = burnstation::ReadUploadedFileInfo(data, size);
    if (u.name.find('/') != std::string::npos || u.headEntries.size() > 40) __builtin_trap();
    burnstation::UploadedBlockLength(data, size, 0, 97, 4096);
    burnstation::UploadedBlockLength(data, size, 8, 0, 16384);
    burnstation::UploadedBlockLength(data, size, 8, 0, 16384, true);
    burnstation::BlockSumIsGood(data, size);
    if (auto package = burnstation::UploadedSerialPackage(data, size); package && package->size() > 16) __builtin_trap();
    return 0;
}
