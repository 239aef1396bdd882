// Linked task files: the one reader (both places of the image) and its users, the program-file
// generator, the simulator core (with the bundled chip), the downloader and the chip-name stamper.
#include "fake_target.h"
#include "imagegen_run.h"
#include "simcore/chip.h"
#include "simcore/taskfile.h"
#include "support.h"
#include "taskfile/taskfile.h"
#include "taskstamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::optional<simcore::ChipModel> chip = [] {
        std::string error;
        return simcore::LoadChip("QX48R30", BL_SOURCE_DIR "/chips", &error);
    }();
    imagegen::Run& run = fuzz::TheGeneratorRun();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string path = fuzz::WriteScratch("in.tsk", bytes);
    for (taskfile::ImageAt at : {taskfile::ImageAt::Header, taskfile::ImageAt::Offset}) {
        taskfile::Task parsed;
        if (taskfile::Parse(bytes, &parsed, at) == taskfile::Field::None) taskfile::Words(parsed.image);
    }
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
