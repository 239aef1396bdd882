/*
 * Sets up the process once for the linker, then runs it on one command text at a time and deletes
 * its outputs. PrepareLink has to come before Link.
 */
#include "binder_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "driver.h"
#include "support.h"

namespace fuzz {

void PrepareLink() {
    static bool done = [] {
        QuietOutput();
        setenv("QXCFG", BL_SOURCE_DIR "/chips", 1);
        // Library members go to temporary files in TMP.
        std::string tmp = ScratchDir() + "/tmp";
        std::filesystem::create_directories(tmp);
        setenv("TMP", tmp.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        // Relative names now resolve in the scratch folder; without that, files could land
        // elsewhere, so a failure aborts.
        if (chdir(ScratchDir().c_str()) != 0) std::abort();
        return true;
    }();
    (void)done;
}

int Link(const std::string& commandText) {
    int code = binder::LinkerMain(commandText);
    std::error_code ec;
    for (const char* out : {"out.tsk", "out.map", "out.dbg", "out.err"})
        std::filesystem::remove(ScratchDir() + "/" + out, ec);
    return code;
}

} // namespace fuzz
