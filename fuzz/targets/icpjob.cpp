// The in-circuit engine's readers of its input files: the option file's records with the 'P'
// record's counted option bytes (the whole input), and a programming file (the whole input again)
// read against a small driver whose chip the head record names.
#include <filesystem>

#include "records/cfgcodec.h"
#include "icpengine/job.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        fuzz::QuietOutput();
        std::filesystem::create_directories(fuzz::ScratchDir() + "/icpdrv");
        fuzz::WriteScratch("icpdrv/DriverMCU_1_1.drv",
                           chipdata::EncodeCfgBytes(
                               "[Body]\ncount=1\n"
                               "body1=QXJ1,0,0x30,0x31,0,0x40,0x8000,8,0x9000,16,0xA000,32,0,0,0,0,0,0,0,,21,15,1\n"
                               "[Programming]\n21=1,2,16\n[Ignore]\nQXJ1_1K=5,10,2A\nQXJ1=1\n"));
        return fuzz::ScratchDir() + "/icpdrv";
    }();
    std::string_view input = fuzz::Bytes(data, size);
    icpengine::ReadOptionBytes(input);
    icpengine::Job job;
    icpengine::LoadProgrammingFile(fuzz::WriteScratch("job.MTP", input), folder, false, &job);
    return 0;
}
