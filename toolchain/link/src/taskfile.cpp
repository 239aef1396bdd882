// The task file.
#include "taskfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "decoder.h"
#include "driver.h"
#include "fixups.h"
#include "lookups.h"
#include "messages.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "steps.h"
#include "taskfile/taskfile.h"

namespace binder {
namespace {

[[noreturn]] void WriteFailed(LinkState& ls, size_t count) {
    std::string file = ls.currentModule ? ls.currentModule->input.name : ls.taskName;
    Fatal(ls, 1018, {file, static_cast<uint32_t>(count)});
}

void WriteOutput(LinkState& ls, std::string_view bytes) {
    if (!ls.taskFile || !ls.taskFile->Write(bytes)) WriteFailed(ls, bytes.size());
}

// `count` program words of `unit` bytes each holding `value`, in blocks of 8192 bytes.
void WriteFill(LinkState& ls, uint16_t value, uint32_t count, uint32_t unit) {
    std::string block(8192, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(unit == 2 ? (i % 2 == 0 ? value & 0xFF : value >> 8) : value & 0xFF);
    uint64_t left = static_cast<uint64_t>(count) * unit;
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        WriteOutput(ls, std::string_view(block.data(), n));
        left -= n;
    }
}

} // namespace

std::string TaskHeader(const LinkState& ls, uint32_t imageSize) {
    return taskfile::Header(PlainText(ls, 22), imageSize, ls.mcuName);
}

std::string TaskToolName(const LinkState& ls) {
    if (ls.cLink() && ls.cverGiven) return ls.cver;
    return ls.programTranslator;
}

void CreateTaskFile(LinkState& ls) {
    const std::string& path = ls.taskName;
    bool exists = plat::FileExists(path);
    // A task file that exists but may not be written is refused as the truncating open would be.
    if (exists && ::access(path.c_str(), W_OK) != 0) Fatal(ls, 1020, {path});
    auto file = std::make_unique<plat::AtomicFile>();
    if (!file->Open(path, plat::Durability::kBuildProduct)) {
        if (exists) Fatal(ls, 1020, {path});
        const int error = errno;
        // The system's words for the cause follow its number (a read-only folder, a full disk).
        std::string line =
            plat::StrPrintf("Error(1) : cur_output_fd = %d;errno = %d (%s)\n", -1, error, std::strerror(error));
        PrintText(ls, line);
        AppendToMap(ls, line);
        Fatal(ls, 1023, {path});
    }
    ls.taskFile = std::move(file);
    uint32_t bpw = ls.BytesPerWordOr1();
    ls.imageSize = ls.machine.present ? ls.machine.romEnd + bpw : 0;
    WriteOutput(ls, TaskHeader(ls, ls.imageSize));
    WriteFill(ls, ls.machine.codeMask, ls.imageSize / bpw, bpw);
    WriteOutput(ls, taskfile::Trailer(TaskToolName(ls)));
}

void ApplyChipRule(const LinkState& ls, std::vector<uint8_t>& bytes) {
    // The project's chip as the command line names it, not a chip read from an object.
    if (!ls.mcuGiven || ls.mcuName != "KM72B806" || (ls.inputFlags & kInputPlainAssembly)) return;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint16_t word = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        std::string op = DecodeInstructionWord(word).operand;
        if (op.compare(0, 4, "[0aH") == 0 || (op.size() >= 6 && op.compare(2, 4, "[0aH") == 0))
            bytes[i] = static_cast<uint8_t>(bytes[i] - 1);
    }
}

void WriteImage(LinkState& ls, uint64_t offset, std::vector<uint8_t> bytes) {
    if (!ls.taskFile) return;
    // Bytes beyond the image would overwrite the trailer or grow the file.
    if (offset + bytes.size() > ls.imageSize) Fatal(ls, 1025);
    ApplyChipRule(ls, bytes);
    int fd = ls.taskFile->fd();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(kTaskHeaderSize + offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ESPIPE) Fatal(ls, 1042);
        if (n <= 0) WriteFailed(ls, bytes.size());
        done += static_cast<size_t>(n);
    }
}

void WriteImageData(LinkState& ls) {
    for (const auto& mp : ls.modules) {
        Module& m = *mp;
        ls.currentModule = &m;
        for (const auto& p : m.pieces) {
            if (!p->section) continue;
            Section& s = *p->section;
            if (IsDead(s) || ls.isClass(s, ls.classData) || ls.isClass(s, ls.classEeprom)) continue;
            if (ls.tableReadMode() && plat::IEquals(LocalSectionName(s), "@ROMDATA_BASE")) continue;
            if (s.isMember()) {
                for (const auto& m2 : ls.modules)
                    for (const auto& t : m2->sections)
                        if (t->number == (s.number & 0x7FFF)) {
                            s.start = t->start + s.memberOffset();
                            goto placed;
                        }
            }
        placed:
            PlacePiece(ls, *p);
        }
    }
}

void CloseTaskFile(LinkState& ls) {
    if (!ls.taskFile) return;
    // A task file that cannot be put in place fails the link like any other write.
    bool ok = ls.taskFile->Commit();
    ls.taskFile.reset();
    if (!ok) Fatal(ls, 1018, {ls.taskName, 0});
}

} // namespace binder
