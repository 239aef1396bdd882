/*
 * Builds one option digest on the first call and returns the same object from then on. Its chip
 * queries go through callbacks into a database that lives as long as the process.
 */
#include "digest_run.h"

#include <cstdlib>
#include <memory>

#include "chipdb/chipdatabase.h"
#include "support.h"

namespace fuzz {

optdigest::Digest& TheDigest() {
    // Constructed before digest and so destroyed after it: the callbacks use it without holding
    // it.
    static chipdata::ChipDatabase db;
    static std::unique_ptr<optdigest::Digest> digest = [] {
        QuietOutput();
        setenv("QXCFG", BL_SOURCE_DIR "/chips", 1);
        chipdata::ChipDatabase::OpenOptions open;
        open.folder = BL_SOURCE_DIR "/chips/DriverMCU";
        open.tempFolder = ScratchDir();
        db.Open(open);
        optdigest::DigestOptions o;
        o.ownDir = BL_SOURCE_DIR "/chips/DriverMCU";
        o.settingsPath = ScratchDir() + "/settings.ini";
        // The process id keeps the block names of parallel runs apart.
        o.sharedBlock = "blfuzz-" + std::to_string(::getpid());
        o.db.queryOid = [](uint32_t oid, const void* s, int32_t n) { return db.QueryOID(oid, s, n); };
        o.db.getOidInfo = [](uint32_t v, OIDINFO* info) { return db.GetOIDINFO(v, info) != nullptr; };
        return std::make_unique<optdigest::Digest>(std::move(o));
    }();
    return *digest;
}

} // namespace fuzz
