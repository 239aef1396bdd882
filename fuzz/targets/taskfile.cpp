// Linked task files: the program-file generator's reader, the simulator core's (with the bundled
// chip), the downloader's and the chip-name stamper's copy.
#include "fake_target.h"
#include "imagegen_run.h"
#include "simcore/chip.h"
#include "simcore/taskfile.h"
#include "support.h"
#include "taskstamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::optional<simcore::ChipModel> chip = [] {
        std::string error;
        return simcore::LoadChip("QX48R30", BL_SOURCE_DIR "/chips", &error);
    }();
    imagegen::Run& run = fuzz::TheGeneratorRun();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string path = fuzz::WriteScratch("in.tsk", bytes);
    imagegen::TaskImage task;
    if (imagegen::ReadTaskImage(run, path, &task) == 0) imagegen::ProgramChecksum(task.code);
    // The COD writer reads the task file again beside the sample's option file.
    imagegen::WriteCodFile(run, path, BL_SOURCE_DIR "/examples/QX48C10/demo.opt", fuzz::ScratchDir() + "/out.cod", "");
    std::string error;
    simcore::ReadTaskFile(path, nullptr, &error);
    if (chip) simcore::ReadTaskFile(path, &*chip, &error);
    fuzz::FakeTarget target;
    toolchan::ToolChannel channel(toolchan::Tool::Downloader, 0);
    channel.SetDebugOutput([](std::string_view) {});
    flashfeed::DownloadTask(target, path, channel);
    taskstamp::StampedCopy(bytes, "QX66X50");
    return 0;
}
