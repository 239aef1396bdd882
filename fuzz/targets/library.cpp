// Library files: the library manager's reading and editing, and the linker's library search with
// a fixed object whose external the library is to resolve.
#include "libfile/libfile.h"
#include "binder_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string mainObject = fuzz::ReadSource("fuzz/data/libmain.obj");
    fuzz::PrepareLink();
    std::string_view bytes = fuzz::Bytes(data, size);
    libfile::Library lib;
    uint32_t bad = 0;
    if (libfile::ReadLibrary(bytes, &lib, &bad) == libfile::Status::Ok) {
        std::string out;
        for (size_t i = 0; i < lib.modules.size() && i < 8; ++i) {
            libfile::ExtractModule(bytes, lib, i, &out);
            lib.IndexOf(lib.modules[i].name);
        }
        if (!lib.modules.empty()) libfile::RemoveModule(bytes, lib, 0, false, &out);
        libfile::ObjectModule module;
        if (libfile::ReadObjectModule(mainObject, false, &module) == libfile::Status::Ok)
            libfile::AddModule(bytes, lib, "libmain.obj", module, lib.isProtected(), &out);
    }
    fuzz::WriteScratch("libmain.obj", mainObject);
    fuzz::WriteScratch("in.lib", bytes);
    fuzz::Link("/NOLOGO \"libmain.obj\", \"out.tsk\", \"out.map\", \"out.dbg\", \"in.lib\"");
    return 0;
}
