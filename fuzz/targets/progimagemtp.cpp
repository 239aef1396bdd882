// The MTP file library's MTP record file: loaded over a body of a fixed configuration and body
// database, then built again.
#include <filesystem>

#include "progimage/bodydb.h"
#include "progimage/mtpbuffer.h"
#include "support.h"

namespace {

// The name QXT100 stands both in the body1 entry and as the [BodyPinConfig] key, so a rename has
// to change both.
const char kConfiguration[] =
    "[Body]\ncount=1\nbody1=QXT100,0,0x0481,1,0,0x400,0x8000,0x20,0x40000000,64,0,0,0,0,0,0,0,0,0,0,1,0,1,0,0,0,0,0,0,0,0,T\n"
    "[EEData]\n1=EE,1,2,3\n[Programming]\n1=4,4,0\n"
    "[TimeTable]\n1=0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,0x10,"
    "0x10,0x10,5.3,5.3,5.3,5.3,0x10\n[PowerOn]\n0=CSB_LOW\n[BodyPinConfig]\nQXT100=1,2\n[PinConfigTable]\nconfig2=0,PDIP20,0x20\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietOutput();
    // Set up on the first call only and kept for later inputs, so from one input to the next only
    // the MTP file's bytes differ.
    static const progimage::ImageSettings settings = [] {
        std::string plain = fuzz::WriteScratch("chip.txt", kConfiguration);
        std::string db = fuzz::ScratchDir() + "/bodies.db";
        // Removes a database left under this name, so the table is not filled on top of old rows.
        std::filesystem::remove(db);
        progimage::SQLiteDB::Open(db, "Body8", progimage::SQLiteDB::kBodies8, true)->FillTable("Body8", plain);
        return progimage::ImageSettings{db, plain, "Body8", 0, true};
    }();
    std::string path = fuzz::WriteScratch("image.mtp", fuzz::Bytes(data, size));
    progimage::MtpImage image;
    progimage::CMTPBuffer buffer(image, settings);
    // Only a load that returns 0 is built again; other inputs end here.
    if (buffer.LoadImage(path) == 0) {
        std::string bytes;
        buffer.BuildFile(bytes);
    }
    return 0;
}
