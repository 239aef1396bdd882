/*
 * Reads a task file whole, parses it, rejects an incomplete one and, given a chip, one linked for
 * another chip or too large, then returns the image as words.
 */
#include "simcore/taskfile.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "taskfile/taskfile.h"

namespace simcore {

// With a null chip the name and size checks are skipped; with a null error the message is dropped.
std::optional<TaskImage> ReadTaskFile(const std::string& path, const ChipModel* chip, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TaskImage> {
        if (error) *error = "'" + path + "': " + why;
        return std::nullopt;
    };
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return fail("cannot be opened");
    taskfile::Task task;
    const taskfile::Field stop = taskfile::Parse(*bytes, &task, taskfile::ImageAt::Offset);
    // Comes before the mark test, so a short header is reported as truncation wherever parsing
    // stopped.
    if (bytes->size() < taskfile::kHeaderSize) return fail("the task file is truncated (no complete header)");
    if (stop == taskfile::Field::Mark) return fail("Unable to get file mark");
    const uint32_t size = task.size;
    TaskImage img;
    img.chip = task.chip;
    if (stop != taskfile::Field::None || size % 2 != 0)
        return fail("the task file is truncated (its program image ends early)");
    if (chip) {
        if (!plat::IEquals(img.chip, chip->name))
            return fail("the task file is linked for " + img.chip + ", not for " + chip->name);
        // size counts bytes: 4096 bytes are 2048 words, and a program that exactly fills romWords
        // is accepted.
        if (size / 2 > chip->romWords)
            return fail("the program (" + std::to_string(size / 2) + " words) does not fit the program memory of " +
                        chip->name + " (" + std::to_string(chip->romWords) + " words)");
    }
    img.words = taskfile::Words(task.image);
    return img;
}

} // namespace simcore
