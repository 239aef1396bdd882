// OTP, MTP and PND program files (and boot-loader BCL files, which share their records): the
// option digest's reports, checksum lines and the program hand-over of an MTP file. The first
// byte picks the chip and the file's suffix; the rest is the file.
#include "digest_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kChips[] = {"QX48C10", "QX48R30", "QX66X50"};
    static const char* const kNames[] = {"in.otp", "in.mtp", "in.pnd", "in.bcl"};
    const char* chip = kChips[data[0] % 3];
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string path = fuzz::WriteScratch(kNames[(data[0] >> 2) % 4], fuzz::Bytes(data + 1, size - 1));
    digest.DumpOtpOption(path.c_str(), chip);
    digest.DumpOtpOptionBCL(path.c_str(), chip);
    char out[optdigest::Digest::kCheckSumBuffer];
    digest.GetCheckSum(0, path.c_str(), chip, out);
    digest.GetCheckSum_CorvaneForTapbridge(path.c_str(), chip, out);
    uint32_t length = 0;
    uint16_t checksum = 0;
    char name[16];
    if (digest.ParseMtp(path.c_str(), &length, &checksum, name)) {
        std::string program(length, '\0');
        digest.GetMtpProgram(program.data(), length);
    }
    return 0;
}
