// The MTP file library's body database: a database file of any content asked every question of
// the 8-bit and the 32-bit table (the first byte picks the table's name).
#include "progimage/bodydb.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietOutput();
    if (size < 1) return 0;
    static const char* const kTables[] = {"Body8", "Body32", "x;DROP", "sqlite_master"};
    std::string path = fuzz::WriteScratch("bodies.db", fuzz::Bytes(data + 1, size - 1));
    std::string table = kTables[data[0] % 4];
    for (int kind : {progimage::SQLiteDB::kBodies8, progimage::SQLiteDB::kBodies32}) {
        auto db = progimage::SQLiteDB::Open(path, table, kind);
        if (!db) continue;
        db->TableCheck();
        db->IndexByName("QX48C10");
        db->IndexByIds(0x04810001);
        std::u16string name;
        db->NameByIds(0x04810001, name);
        db->KindByName("QX48C10");
        std::string names;
        db->ListNames(names, 0xFFFF, false);
        db->ListNames(names, 0xFFFF, true);
        db->Available(1, false);
        db->Available(1, true);
        db->WritersByName("QX48C10");
    }
    return 0;
}
