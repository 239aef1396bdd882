// Link batch files ("binder @file"): the lines the development environment writes, naming
// objects, task, map and debug files and libraries. The fixed object and library of the library
// target stand in the folder for the names to find.
#include <fstream>
#include <iterator>

#include "binder_run.h"
#include "support.h"

namespace {

std::string ReadData(const char* name) {
    std::ifstream in(std::string(BL_SOURCE_DIR "/fuzz/data/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz::PrepareLink();
        fuzz::WriteScratch("libmain.obj", ReadData("libmain.obj"));
        fuzz::WriteScratch("helper.lib", ReadData("helper.lib"));
        return true;
    }();
    (void)ready;
    fuzz::WriteScratch("in.bat", fuzz::Bytes(data, size));
    fuzz::Link("/NOLOGO @\"in.bat\"");
    return 0;
}
