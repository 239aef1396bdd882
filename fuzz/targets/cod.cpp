// COD program files: the option digest's report and checksum lines.
#include "digest_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string path = fuzz::WriteScratch("in.cod", fuzz::Bytes(data, size));
    digest.DumpCodOption(path.c_str());
    char out[optdigest::Digest::kCheckSumBuffer];
    digest.GetCheckSum(1, path.c_str(), "QX48C10", out);
    return 0;
}
