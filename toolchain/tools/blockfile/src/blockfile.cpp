#include "blockfile.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "records/record.h"
#include "optfile/optfile.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "toolchan/toolchan.h"

namespace blockfile {

namespace {

// English texts; the Chinese tables hold the same texts, so a missing translation falls back.
constexpr plat::StringRow kRows[] = {
    {1, "Success: Create .BOT successful !"},
    {2, "Error(T0001) : Open .OPT file error !"},
    {3, "Error(T0002) : Open .BIN file error !"},
    {4, "Error(T0003) : Create/Open .BOT file error !"},
    {5, "Error(T0004) : Unable to read a byte !"},
    {6, "Error(T0005) : Unable to find Expected Socket !"},
    {7, "Error(T0006) : .OPT file format incorrect !"},
    {8, "Generating '%1'..."},
};
constexpr plat::StringTable kStrings(kRows);

// The last three double-quoted strings of the text, last first.
bool LastThreeQuoted(std::string_view text, std::string found[3]) {
    for (int i = 0; i < 3; ++i) {
        size_t close = text.rfind('"');
        if (close == std::string_view::npos || close == 0) return false;
        size_t open = text.rfind('"', close - 1);
        if (open == std::string_view::npos) return false;
        found[i] = std::string(text.substr(open + 1, close - open - 1));
        text = text.substr(0, open);
    }
    return true;
}

std::string Record(uint8_t type, std::string_view payload) {
    std::string out;
    chipdata::AppendRecord(out, type, payload);
    return out;
}

} // namespace

std::string MessageText(int id) {
    return kStrings.Load(static_cast<uint32_t>(id));
}

bool ParseCommandLine(std::string_view text, Args* out) {
    *out = Args{};
    if (text.substr(0, 6) == "/HIDE=") {
        plat::U32Result h = plat::StrToU32(text.substr(6), 16);
        if (!h.ok || h.end == 0) return false;
        out->receiver = h.value;
        text = text.substr(6 + h.end);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    std::string responseLine;
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '@') {
        rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '"') return false;
        size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return false;
        auto line = plat::ReadResponseFirstLine(std::string(rest.substr(1, close - 1)), 511);
        if (!line) return false;
        responseLine = *line;
        text = responseLine;
    }
    std::string found[3];
    if (!LastThreeQuoted(text, found)) return false;
    out->botFile = found[0];
    out->binaryImage = found[1];
    out->optionFile = found[2];
    return true;
}

Result BuildBot(std::string_view option, std::string_view binary, std::string* bot) {
    bot->clear();
    // An option file without a single record (left empty by a full disk) holds no options to
    // burn: a BOT made from it would program the chip's defaults.
    if (option.empty()) return kOptFormat;
    *bot += Record(0x4E, std::string("\x07") + "BOT.EXE");
    *bot += Record(0x88, std::string("\x00\x00\x11", 3) + "QBOT Version 1.30");

    // The chip comment: the first comment whose second payload byte is 1, whatever its first,
    // copied as it stands.
    optfile::Reader chip(option);
    optfile::Record r;
    while (chip.Next(&r)) {
        if (optfile::ComentClass(r, true) == optfile::kComentChip) {
            bot->append(r.stored);
            break;
        }
    }
    if (chip.stop() == optfile::Stop::Short) return kReadByte;

    if (binary.size() < kBlockSize) return kReadByte;
    std::string block(binary.substr(binary.size() - kBlockSize));

    optfile::Reader sockets(option);
    while (sockets.Next(&r)) {
        if (r.type != optfile::kRecClock) continue;
        if (r.payload.empty()) return kReadByte;
        uint8_t socket = static_cast<uint8_t>(r.payload[0]);
        // The USB ICE's own EV chip has no place in the classic ICE's start-up block.
        if (optfile::IsUsbIceSocket(socket)) continue;
        if (socket > 4) return kBadSocket;
        if (r.payload.size() < 11) return kReadByte;
        size_t count = plat::GetU16LE(reinterpret_cast<const unsigned char*>(r.payload.data() + 9));
        // The data must lie inside its record: a count that runs past the record would take the
        // next record's bytes as option data.
        if (r.payload.size() - 11 < count) return kOptFormat;
        const SocketPlace& place = kSockets[socket];
        size_t take = std::min(count, place.max);
        for (size_t i = 0; i < take; ++i)
            block[place.offset + i] = r.payload[11 + i];
        if (socket == 0) block[place.offset + 13] = static_cast<char>(block[place.offset + 13] | 0x80);
    }
    if (sockets.stop() == optfile::Stop::Short) return kReadByte;

    *bot += Record(0x64, block);
    return kOk;
}

// Whether the BOT path names one of the inputs.
bool NamesAnInput(const Args& args) {
    return plat::SameFile(args.optionFile, args.botFile) || plat::SameFile(args.binaryImage, args.botFile);
}

Result WriteBot(const Args& args) {
    // Written there the BOT file would replace the input, and removed after a failure it would take it.
    if (NamesAnInput(args)) return kBotCreate;
    Result r = kOk;
    auto option = plat::ReadFileBytes(args.optionFile);
    std::optional<std::string> binary;
    plat::AtomicFile out;
    if (!option) {
        r = kOptOpen;
    } else if (!(binary = plat::ReadFileBytes(args.binaryImage))) {
        r = kBinOpen;
    } else if (!out.Open(args.botFile, plat::Durability::kBuildProduct)) {
        r = kBotCreate;
    } else {
        std::string bot;
        r = BuildBot(*option, *binary, &bot);
        if (r == kOk && !(out.Write(bot) && out.Commit())) r = kBotCreate;
    }
    // No BOT file remains after a failure, not even one from an earlier run.
    if (r != kOk) ::unlink(args.botFile.c_str());
    return r;
}

int Run(const Args& args) {
    toolchan::ToolChannel channel(toolchan::Tool::BotGenerator, args.receiver);
    channel.SendStart();
    channel.SendText(kStrings.Format(8, {args.botFile}));
    Result r = WriteBot(args);
    if (r == kOk) {
        channel.SendEnd(toolchan::kStatusSuccess);
        return 0;
    }
    channel.SendText(MessageText(r + 1));
    channel.SendEnd(toolchan::kStatusFailure);
    // The run failed: a build that goes on after it must be able to tell.
    return 1;
}

} // namespace blockfile
