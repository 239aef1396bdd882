// optdigest.so: the option digest for the suite's programs. One Digest per process, made at the
// first call: its folder is the library's own, brandkit is asked once, and the chip database is
// the linked chipdb.
#include <memory>

#include "optdigest/digest.h"
#include "platform/export.h"
#include "platform/fs.h"

namespace {

// A function-local static, so the Digest is built on the first call, once even when several
// threads make that call together, and later calls get the same object. The exported functions
// below thus share its state, such as the program that ParseMtp keeps for GetMtpProgram.
optdigest::Digest& TheDigest() {
    static std::unique_ptr<optdigest::Digest> digest = [] {
        optdigest::DigestOptions o;
        // The address of a function inside this library, so that the folder found is the library's
        // and not that of the program that loaded it.
        o.ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&TheDigest));
        o.oem = optdigest::LoadOem(o.ownDir);
        o.db.queryOid = [](uint32_t oid, const void* s, int32_t n) { return QueryOID(oid, s, n); };
        // GetOIDINFO answers with a pointer; the digest wants only found or not found, so null
        // becomes false.
        o.db.getOidInfo = [](uint32_t v, OIDINFO* info) { return GetOIDINFO(v, info) != nullptr; };
        return std::make_unique<optdigest::Digest>(std::move(o));
    }();
    return *digest;
}

} // namespace

BL_EXPORT char* DumpCodOption(const char* path) {
    return const_cast<char*>(TheDigest().DumpCodOption(path));
}

BL_EXPORT char* DumpOptOption(const char* chip, const char* path) {
    return const_cast<char*>(TheDigest().DumpOptOption(chip, path));
}

// The path comes first here, whereas DumpOptOption takes the chip first; both are plain strings,
// so a swap would compile.
BL_EXPORT char* DumpOtpOption(const char* path, const char* chip) {
    return const_cast<char*>(TheDigest().DumpOtpOption(path, chip));
}

BL_EXPORT char* DumpOtpOptionBCL(const char* path, const char* chip) {
    return const_cast<char*>(TheDigest().DumpOtpOptionBCL(path, chip));
}

BL_EXPORT int GetCheckSum(int sectioned, const char* path, const char* chip, char* out) {
    return TheDigest().GetCheckSum(sectioned, path, chip, out);
}

BL_EXPORT int GetCheckSum_CorvaneForTapbridge(const char* path, const char* chip, char* out) {
    return TheDigest().GetCheckSum_CorvaneForTapbridge(path, chip, out);
}

BL_EXPORT int ParseMtp(const char* path, uint32_t* size, uint16_t* checksum, char* chipName) {
    return TheDigest().ParseMtp(path, size, checksum, chipName);
}

BL_EXPORT void GetMtpProgram(void* destination, uint32_t length) {
    TheDigest().GetMtpProgram(destination, length);
}
