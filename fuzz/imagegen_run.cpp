/*
 * Hands out one generator run whose chip questions go to the bundled database through a thin
 * adapter class. Everything is set up on the first call; later calls reset only the run's folder
 * and error, so its other state carries over.
 */
#include "imagegen_run.h"

#include "chipdb/chipdatabase.h"
#include "support.h"

namespace fuzz {

namespace {

// The bundled chip database, asked as the generator asks the linked one.
class BundledChipDb : public imagegen::ChipDb {
public:
    BundledChipDb() {
        chipdata::ChipDatabase::OpenOptions open;
        open.folder = BL_SOURCE_DIR "/chips/DriverMCU";
        open.tempFolder = ScratchDir();
        db_.Open(open);
    }
    // The interface wants a bool, so a null pointer from the database becomes false.
    bool GetOidInfo(uint32_t chipId, OIDINFO* info) override { return db_.GetOIDINFO(chipId, info) != nullptr; }
    int32_t GetInfoStructSize(uint32_t chipId) override { return db_.GetInfoStructSize(chipId); }
    bool GetInfoStruct(uint32_t chipId, void* buffer, int32_t size) override {
        return db_.GetInfoStruct(chipId, buffer, size) != nullptr;
    }
    uint32_t QueryOid(uint32_t oid, const void* infoStruct, int32_t size) override {
        return db_.QueryOID(oid, infoStruct, size);
    }
    std::string McuinfoFilePath() override { return db_.reportedPath(); }

private:
    chipdata::ChipDatabase db_;
};

} // namespace

imagegen::Run& TheGeneratorRun() {
    static imagegen::Params params;
    static toolchan::ToolChannel channel(toolchan::Tool::ProgramFileGenerator, 0);
    // The initialiser runs once, before run is built, so the chip id is set and the channel muted
    // by then. The database is never deleted, so it stays valid while the other statics are
    // destroyed at exit.
    static BundledChipDb* db = [] {
        QuietOutput();
        channel.SetDebugOutput([](std::string_view) {});
        // The chip of the bundled one-bank sample.
        params.chipId = 0x04810001;
        return new BundledChipDb;
    }();
    static imagegen::Run run(params, *db, channel);
    run.ownDir = BL_SOURCE_DIR "/chips/DriverMCU";
    // Keeps an error left by one input from reaching the next.
    run.error.clear();
    return run;
}

} // namespace fuzz
