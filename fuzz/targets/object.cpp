// Object files: the linker's pass 1 and every later step of a link over one object, and the
// library manager's first look at an object it is to add.
#include "libfile/libfile.h"
#include "binder_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PrepareLink();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::vector<std::string> publics;
    libfile::PreScanObject(bytes, &publics);
    libfile::ObjectModule module;
    libfile::ReadObjectModule(bytes, false, &module);
    libfile::ReadObjectModule(bytes, true, &module);
    fuzz::WriteScratch("in.obj", bytes);
    fuzz::Link("/NOLOGO \"in.obj\", \"out.tsk\", \"out.map\", \"out.dbg\"");
    return 0;
}
