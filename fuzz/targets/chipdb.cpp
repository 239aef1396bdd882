// The chip database (chipdb.ini, and the stored mcuinfo form that decodes to the same text):
// every query of the library over the ids and bodies the file names.
#include <filesystem>

#include "records/cfgcodec.h"
#include "chipdb/chipdatabase.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "support.h"

namespace {

// Chains the queries as their arguments demand: a first call yields the cursor that the next call
// moves on, and the reported struct size decides the block handed to the later queries.
void AskEverything(chipdata::ChipDatabase& db, const std::vector<uint32_t>& oids,
                   const std::vector<std::string>& bodies) {
    for (const std::string& body : bodies) {
        db.GetOIDCount(body.c_str());
        char* cursor = db.GetBodyFirstOID(body.c_str());
        // The 64-step cap ends the walk even if the input makes the cursor go round without
        // reaching an end; a null cursor skips it.
        for (int i = 0; cursor && i < 64; ++i)
            if (db.GetBodyNextOID(&cursor) == 0) break;
    }
    for (uint32_t oid : oids) {
        char name[32];
        char* cursor = db.GetOIDFirstChip(oid);
        for (int i = 0; cursor && i < 64; ++i)
            if (!db.GetOIDNextChip(&cursor, name)) break;
        db.GetOtpCount(oid);
        OIDINFO info;
        db.GetOIDINFO(oid, &info);
        int32_t n = db.GetInfoStructSize(oid);
        // A reported size of 1 to 4095 is used as it is. Zero, a negative number or 4096 and up
        // gives 16 bytes instead, so the text can't force a huge allocation.
        std::string block(n > 0 && n < 4096 ? static_cast<size_t>(n) : 16, '\0');
        // The queries inside read the block, so they run only once it has been filled.
        if (db.GetInfoStruct(oid, block.data(), static_cast<int32_t>(block.size()))) {
            db.QueryOID(oid, block.data(), static_cast<int32_t>(block.size()));
            int32_t extraSize = db.GetExtraInfoSize(oid, block.data());
            (void)extraSize;
            EXTRAINFO extra;
            db.GetExtraInfo(oid, block.data(), static_cast<int32_t>(block.size()), &extra);
        }
        uint16_t words[4] = {0x1234, 0xFFFF, 0, 0x8000};
        db.QueryOID2(oid, words);
        for (uint32_t selector : {0u, 1u, 0xFFFFu}) db.SelectVariant(oid, selector);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view text = fuzz::Bytes(data, size);
    // The ids and bodies to ask about: every section and key name that reads as one.
    plat::IniFile ini;
    ini.Parse(text);
    std::vector<uint32_t> oids = {0, 0x04810000};
    std::vector<std::string> bodies = {"QX48C10"};
    for (const std::string& section : ini.SectionNames()) {
        bodies.push_back(section);
        // strtoul takes the leading hex digits and gives 0 when there are none: "BODY" becomes
        // 0xB, because the O ends the number.
        if (oids.size() < 16) oids.push_back(static_cast<uint32_t>(std::strtoul(section.c_str(), nullptr, 16)));
        for (const std::string& key : ini.KeyNames(section))
            if (bodies.size() < 32) bodies.push_back(key);
    }
    // Section names are added above without a limit, only keys are held to 32, so a file with many
    // sections is cut here.
    if (bodies.size() > 32) bodies.resize(32);

    std::string folder = fuzz::ScratchDir() + "/db";
    std::filesystem::create_directories(folder);
    chipdata::ChipDatabase::OpenOptions open;
    open.folder = folder;
    open.tempFolder = fuzz::ScratchDir();
    // Both removes report a failure here instead of throwing.
    std::error_code ec;
    {
        // The plain file alone.
        std::filesystem::remove(folder + "/mcuinfo.ENC", ec);
        fuzz::WriteScratch("db/chipdb.ini", text);
        chipdata::ChipDatabase db;
        db.Open(open);
        AskEverything(db, oids, bodies);
    }
    {
        // The stored file alone: the same text encoded.
        std::filesystem::remove(folder + "/chipdb.ini", ec);
        // This file stays behind after the run, which is why the first block of the next run
        // removes it before opening the plain one.
        fuzz::WriteScratch("db/mcuinfo.ENC", chipdata::EncodeCfgBytes(text));
        chipdata::ChipDatabase db;
        db.Open(open);
        AskEverything(db, oids, bodies);
    }
    return 0;
}
