// The unbonded-pin descriptions, the chip include files the assembler generator looks names up in,
// and the header of a generated file the currency test reads. Parts: the .unb file, the include
// file, a generated file.
#include <unistd.h>

#include "platform/fs.h"
#include "unbonded/unbondedpins.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    const std::string& root = fuzz::ScratchDir();
    static bool made = (plat::MakeDirectories(root + "/bin"), plat::MakeDirectories(root + "/proj"),
                        plat::MakeDirectories(root + "/MCU"), plat::MakeDirectories(root + "/INCLUDE"), true);
    (void)made;
    fuzz::WriteScratch("MCU/QXF.unb", fuzz::Part(input, 0));
    fuzz::WriteScratch("INCLUDE/QXF.inc", fuzz::Part(input, 1));
    if (unbonded::LoadUnbondedPinInfo("QXF", root + "/bin")) {
        std::vector<std::string> packages = unbonded::GetUnbondedPinTables().pinNames;
        packages.push_back("");
        for (const std::string& package : packages) {
            unbonded::HasUnbondedPins(package);
            for (int width : {13, 16}) {
                unbonded::UnbondedGenContext context{width, 0, "QXF", root + "/bin"};
                unbonded::GenerateUnbondedInitFiles(width == 13 ? 1 : 3, context, package, root + "/proj");
            }
        }
    }
    bool exists = true;
    unbonded::ScanUnbondedInitFiles(3, exists, root + "/proj");
    fuzz::WriteScratch("proj/unbonded_init.h.tmp", fuzz::Part(input, 2));
    unlink((root + "/proj/unbonded_init.h").c_str());
    rename((root + "/proj/unbonded_init.h.tmp").c_str(), (root + "/proj/unbonded_init.h").c_str());
    unbonded::ScanUnbondedInitFiles(1, exists, root + "/proj");
    unlink((root + "/proj/unbonded_init.inc").c_str());
    return 0;
}
