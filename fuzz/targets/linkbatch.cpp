// Link batch files ("binder @file"): the lines the development environment writes, naming
// objects, task, map and debug files and libraries. The fixed object and library of the library
// target stand in the folder for the names to find.
#include "binder_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz::PrepareLink();
        fuzz::WriteScratch("libmain.obj", fuzz::ReadSource("fuzz/data/libmain.obj"));
        fuzz::WriteScratch("helper.lib", fuzz::ReadSource("fuzz/data/helper.lib"));
        return true;
    }();
    (void)ready;
    fuzz::WriteScratch("in.bat", fuzz::Bytes(data, size));
    fuzz::Link("/NOLOGO @\"in.bat\"");
    return 0;
}
