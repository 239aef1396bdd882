#include "taskstamp.h"

#include <algorithm>
#include <vector>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/numparse.h"
#include "toolchan/toolchan.h"

namespace taskstamp {

bool ParseCommandLine(std::string_view text, Args* out) {
    *out = Args{};
    if (text.substr(0, 6) == "/HIDE=") {
        // "%08x": at most eight hexadecimal digits.
        plat::U32Result h = plat::StrToU32(text.substr(6, 8), 16);
        if (h.ok) out->receiver = h.value;
    }
    // From the end backwards: destination, source, chip name.
    std::vector<std::string> found;
    std::string_view rest = text;
    while (found.size() < 3) {
        size_t close = rest.rfind('"');
        if (close == std::string_view::npos || close == 0) return false;
        size_t open = rest.rfind('"', close - 1);
        if (open == std::string_view::npos) return false;
        found.emplace_back(rest.substr(open + 1, close - open - 1));
        rest = rest.substr(0, open);
    }
    out->destination = found[0];
    out->source = found[1];
    out->chip = found[2];
    return true;
}

std::string StampedCopy(std::string_view task, std::string_view chip) {
    std::string out(task);
    if (out.size() < kChipNameOffset + kChipNameSize) return out;
    std::string field(kChipNameSize, '\0');
    field.replace(0, std::min(chip.size(), kChipNameSize), chip.substr(0, kChipNameSize));
    out.replace(kChipNameOffset, kChipNameSize, field);
    return out;
}

Result Stamp(const Args& args, std::string* message) {
    auto task = plat::ReadFileBytes(args.source);
    if (!task) {
        *message = "Unable to read '" + args.source + "'";
        return Result::NoSource;
    }
    // A file too short to hold the header has no chip-name field to stamp; copying it would hand
    // on something that no reader accepts.
    if (task->size() < kChipNameOffset + kChipNameSize) {
        *message = "'" + args.source + "' is not a task file";
        return Result::ShortSource;
    }
    // The image follows the header with the size the header gives: a file cut short of it (a
    // disk that filled up while it was linked) is refused, not handed on as a whole one.
    const uint32_t imageSize = plat::GetU32LE(reinterpret_cast<const unsigned char*>(task->data()) + kImageSizeOffset);
    if (task->size() - kHeaderSize < imageSize) {
        *message = plat::StrPrintf("'%s' is cut short: its image holds %zu of %u bytes", args.source.c_str(),
                                   task->size() - kHeaderSize, imageSize);
        return Result::ShortSource;
    }
    if (plat::SameFile(args.destination, args.source)) {
        *message = "'" + args.destination + "' is the source itself: the copy would replace it";
        return Result::WriteFailed;
    }
    if (!plat::WriteFileAtomic(args.destination, StampedCopy(*task, args.chip), plat::Durability::kBuildProduct)) {
        *message = "Unable to write '" + args.destination + "'";
        return Result::WriteFailed;
    }
    return Result::Stamped;
}

int Run(const Args& args) {
    toolchan::ToolChannel channel(toolchan::Tool::TaskStamper, args.receiver);
    std::string message;
    Result r = Stamp(args, &message);
    if (r == Result::Stamped) {
        channel.SendEnd(toolchan::kStatusSuccess);
        return 0;
    }
    // A failure is told, not passed over in silence: the text line, then the failed end. Without
    // a receiver the stamper's messages go nowhere, so the text goes to standard error as well.
    channel.SendText(message + "\n");
    if (!channel.hasReceiver()) toolchan::WriteDebugOutput("taskstamp: " + message + "\n");
    channel.SendEnd(toolchan::kStatusFailure);
    return 1;
}

} // namespace taskstamp
