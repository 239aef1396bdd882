/*
 * Keeps a text as a list of lines, each with its own character block, length, capacity and random
 * identity, and moves it between memory and disk. InitEmpty and LoadText start a text: both leave
 * at least one line, reset the undo positions and send the views kUpdateAll. SaveText writes a
 * temporary file and renames it to the target only once everything is written. CDebugTextBuffer
 * adds edits by line index that grow the text on demand, and hands the modified flag to an owning
 * document.
 */
#include "disview/textbuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/tempfile.h"

namespace disview {

CCrystalTextBuffer::~CCrystalTextBuffer() = default;

bool CCrystalTextBuffer::DescribeAction(int, std::string&) { return false; }

std::array<uint8_t, 16> CCrystalTextBuffer::NewIdentity() {
    static std::mt19937_64 random{std::random_device{}()};
    std::array<uint8_t, 16> id;
    uint64_t a = random(), b = random();
    std::memcpy(id.data(), &a, 8);
    std::memcpy(id.data() + 8, &b, 8);
    return id;
}

void CCrystalTextBuffer::TellViews(int flags) {
    for (TextBufferView* v : views_) v->UpdateView(flags, -1);
}

bool CCrystalTextBuffer::InitEmpty(int lineEndStyle) {
    // This appends, so the buffer must hold no lines yet; an empty text is one empty line, not
    // zero lines.
    AppendLine({});
    initialised_ = true;
    readOnly_ = false;
    lineEndStyle_ = lineEndStyle;
    modified_ = false;
    undoPosition_ = savedPosition_ = position3_ = position4_ = 0;
    undoLimit_ = 1024;
    TellViews(kUpdateAll);
    return true;
}

void CCrystalTextBuffer::AppendLine(std::string_view text) {
    if (size_t z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
    SLineInfo line;
    line.identity = NewIdentity();
    line.length = static_cast<int32_t>(text.size());
    line.capacity = CapacityFor(line.length);
    // The byte beyond capacity is for the terminating NUL, which length does not count.
    line.text = std::make_unique<char[]>(static_cast<size_t>(line.capacity) + 1);
    if (!text.empty()) std::memcpy(line.text.get(), text.data(), text.size());
    line.text[text.size()] = 0;
    lines_.push_back(std::move(line));
}

void CCrystalTextBuffer::FreeAll() {
    lines_.clear();
    initialised_ = false;
}

bool CCrystalTextBuffer::MarkModified(bool modified) {
    modified_ = modified;
    return true;
}

bool CCrystalTextBuffer::LoadText(const std::string& path, int) {
    struct stat st{};
    // Directories are turned down here, and the old lines are cleared only after the read has
    // succeeded, so a failed load leaves the text as it was.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    lineEndStyle_ = 2;
    lines_.clear();
    const std::string& s = *bytes;
    std::string line;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i++];
        if (c == '\r') {
            AppendLine(line);
            line.clear();
            // The CR has already ended the line, so what is swallowed here makes no further line.
            // CR LF is the regular end; a lone CR, CR CR LF and CR LF LF also count as one end but
            // set irregularLineEnds_.
            if (i < s.size() && s[i] == '\r') {
                ++i;
                if (i < s.size() && s[i] == '\n') ++i;
                irregularLineEnds_ = true;
            } else if (i < s.size() && s[i] == '\n') {
                ++i;
                if (i < s.size() && s[i] == '\n') {
                    ++i;
                    irregularLineEnds_ = true;
                }
            } else {
                irregularLineEnds_ = true;
            }
        } else if (c == '\n') {
            AppendLine(line);
            line.clear();
            irregularLineEnds_ = true;
        } else {
            line += c;
        }
    }
    // What follows the last line end is a line too, even when empty: "a\r\n" gives "a" and "".
    // SaveText mirrors this by writing CR LF only between lines.
    AppendLine(line);
    initialised_ = true;
    readOnly_ = ::access(path.c_str(), W_OK) != 0;
    modified_ = false;
    undoPosition_ = savedPosition_ = position3_ = position4_ = 0;
    undoLimit_ = 1024;
    TellViews(kUpdateAll);
    return true;
}

bool CCrystalTextBuffer::SaveText(const std::string& path, int, bool clearModified) {
    std::string folder = ".";
    // The temporary file goes into the target's own folder because rename cannot cross file
    // systems.
    if (size_t slash = path.rfind('/'); slash != std::string::npos) folder = slash ? path.substr(0, slash) : "/";
    std::string temp = plat::CreateTempFile("CRE", {}, folder);
    if (temp.empty()) return false;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < lines_.size(); ++i) {
        const SLineInfo& l = lines_[i];
        if (l.length > 0 && std::fwrite(l.text.get(), 1, size_t(l.length), f) != size_t(l.length)) ok = false;
        if (ok && i + 1 < lines_.size() && std::fwrite("\r\n", 1, 2, f) != 2) ok = false;
    }
    if (f && std::fclose(f) != 0) ok = false;
    if (ok) {
        // umask reports the old mask only while setting a new one, so it is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
        if (keepBackup_ && plat::FileExists(path)) {
            std::string backup = path + ".bak";
            std::remove(backup.c_str());
            ok = std::rename(path.c_str(), backup.c_str()) == 0;
        }
        ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    for (SLineInfo& l : lines_)
        if (l.changeState == 1) l.changeState = 2;
    if (clearModified) {
        MarkModified(false);
        savedPosition_ = undoPosition_;
    }
    return true;
}

bool CDebugTextBuffer::MarkModified(bool) {
    // The MarkModified(false) of SaveText ends up here, so a save clears the document's flag.
    if (owner_) owner_->SetModifiedFlag(false);
    return true;
}

void CDebugTextBuffer::SetLineText(int index, const std::string& text) {
    if (index < 0) return;
    const int32_t n = static_cast<int32_t>(text.size());
    const int32_t capacity = CapacityFor(n);
    if (index < GetLineCount()) {
        SLineInfo& l = lines_[static_cast<size_t>(index)];
        if (l.capacity < capacity) {
            l.text = std::make_unique<char[]>(static_cast<size_t>(capacity));
            l.capacity = capacity;
        }
        l.length = n;
        if (n) std::memcpy(l.text.get(), text.data(), text.size());
        return;
    }
    while (GetLineCount() < index) {
        SLineInfo empty;
        empty.identity = NewIdentity();
        lines_.push_back(std::move(empty));
    }
    SLineInfo line;
    line.identity = NewIdentity();
    line.length = n;
    line.capacity = capacity;
    line.text = std::make_unique<char[]>(static_cast<size_t>(capacity));
    if (n) std::memcpy(line.text.get(), text.data(), text.size());
    lines_.push_back(std::move(line));
}

std::string CDebugTextBuffer::GetLineText(int index) const {
    if (index < 0 || index >= GetLineCount()) return {};
    return std::string(LineText(index));
}

void CDebugTextBuffer::EnsureLineCount(int count) {
    // Only a larger count may reach SetLineText, which would otherwise overwrite an existing line
    // with nothing.
    if (count > GetLineCount()) SetLineText(count - 1, {});
}

void CDebugTextBuffer::SetLineTail(int index, const std::string& text, int position) {
    if (index < 0) return;
    if (index >= GetLineCount()) {
        SetLineText(index, text);
        return;
    }
    SLineInfo& l = lines_[static_cast<size_t>(index)];
    // The old text from position on is dropped: "third" with "RD!" at 3 becomes "thiRD!". Clamping
    // keeps a position past the end from leaving a gap of unset characters.
    position = std::clamp(position, 0, l.length);
    const int32_t length = position + static_cast<int32_t>(text.size());
    if (l.capacity < length) {
        const int32_t capacity = CapacityFor(length);
        auto block = std::make_unique<char[]>(static_cast<size_t>(capacity));
        // Unlike in SetLineText, the start of the old text survives, so it must be copied before
        // the old block is released.
        if (l.length) std::memcpy(block.get(), l.text.get(), size_t(l.length));
        l.text = std::move(block);
        l.capacity = capacity;
    }
    if (!text.empty()) std::memcpy(l.text.get() + position, text.data(), text.size());
    l.length = length;
    TellViews(kUpdateLine);
}

} // namespace disview
