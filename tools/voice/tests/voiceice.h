// The voice tests' emulator: the virtual classic ICE simulating QX48R30 with the voice memory of
// type 86H (1 MB), named before iceport's first load (which keeps the devices it attached), in a
// runtime folder of the test program's own (with its data folder, where the writer's command log
// goes).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace voicetest {

inline void UseVirtualVoiceIce() {
    static bltest::TempDir dir;
    std::filesystem::create_directories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The sequencer's command log, which tells what reached the writer, in order.
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("QXCFG", bltest::ChipsDir().c_str(), 1);
    setenv("QXVICE", "QX48R30", 1);
    setenv("QXVICE_VOICE", "0x86", 1);
    // And one virtual writer, which burnseq attaches at its first InitModule.
    setenv("QXVWRITER", "8007", 1);
}

} // namespace voicetest
