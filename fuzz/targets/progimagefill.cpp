// The MTP file library's body database filled from a description's [Body] list, into a fresh
// 8-bit and 32-bit table, then read back.
#include <filesystem>
#include <system_error>

#include "progimage/bodydb.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietOutput();
    std::string description = fuzz::WriteScratch("list.ini", fuzz::Bytes(data, size));
    std::string path = fuzz::ScratchDir() + "/filled.db";
    for (int kind : {progimage::SQLiteDB::kBodies8, progimage::SQLiteDB::kBodies32}) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        auto db = progimage::SQLiteDB::Open(path, "Bodies", kind, true);
        if (!db) continue;
        db->FillTable("Bodies", description);
        std::string names;
        db->ListNames(names, 0xFFFF, true);
        db->Available(1, false);
    }
    return 0;
}
