// Loading and saving a buffer: any supported encoding in, the same encoding out (or the one a
// single save asks for), the file's own line end between lines (the first one it holds; LF for a
// file without one) and nothing after the last one, always through a temporary file in the
// target's folder that takes the target's name only after every line was written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "editor/textbuffer.h"
#include "text/longlines.h"
#include "text/encodeconvert.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "project/projecthost.h"

namespace editor {

using namespace text;

namespace {

constexpr const char* kReadError = "Internal error:The number of bytes read from file is error";
constexpr const char* kTranslateError = "Internal error:Failed to translate To MultiByte";
constexpr const char* kWriteError = "Internal error:Failed to WriteFile";

void Inform(const char* text) { project::IdeMessageBox(text, plat::MB_ICONINFORMATION); }

std::function<bool(const std::string&)>& ProjectSourceQuery() {
    static std::function<bool(const std::string&)> query;
    return query;
}

bool IsProjectSource(const std::string& path) { return ProjectSourceQuery() && ProjectSourceQuery()(path); }

// The line end a file uses: its first one, so that a save changes no line the user left alone.
int LineEndStyleOf(std::u16string_view text) {
    size_t at = text.find_first_of(u"\r\n");
    if (at == std::u16string_view::npos) return CRLF_STYLE_UNIX;
    if (text[at] == u'\n') return CRLF_STYLE_UNIX;
    return at + 1 < text.size() && text[at + 1] == u'\n' ? CRLF_STYLE_DOS : CRLF_STYLE_MAC;
}

std::u16string_view LineEnd(int style) {
    switch (style) {
    case CRLF_STYLE_DOS: return u"\r\n";
    case CRLF_STYLE_MAC: return u"\r";
    default: return u"\n";
    }
}

// The file's read-only attribute: no write permission for anyone (also for a privileged user,
// whom the permission check would let through), or none for us.
bool IsReadOnlyFile(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string DisplayName(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The temporary file beside the target ("CRE" and a unique tail), open for writing.
class SaveFile {
public:
    ~SaveFile() { Abort(); }
    bool Open(const std::string& target) {
        std::string dir = plat::DirOf(target);
        path_ = plat::CreateTempFile("CRE", ".tmp", dir.empty() ? std::string(".") : dir);
        if (path_.empty()) return false;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0;
    }
    bool Write(std::string_view bytes) { return plat::WriteAll(fd_, bytes); }
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::fsync(fd) == 0 && ::close(fd) == 0;
    }
    const std::string& path() const { return path_; }
    void Keep() { path_.clear(); }
    void Abort() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }
    void SetMode(mode_t mode) {
        if (fd_ >= 0) ::fchmod(fd_, mode);
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A symbolic link is saved through: the file it names takes the text and the link stays, as the
// user made it. A link that names nothing is replaced as any missing file would be made.
std::string SaveTargetOf(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

// The temporary file takes the target's name in one step, so that a failure never leaves the
// target missing. A target that may not be written (a read-only file) is not replaced.
bool ReplaceTarget(SaveFile& tmp, const std::string& target, bool backup) {
    struct stat st{};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && IsReadOnlyFile(target, st)) return false;
    std::string bak = target + ".bak";
    bool backedUp = false;
    if (backup && exists) {
        ::unlink(bak.c_str());
        if (::link(target.c_str(), bak.c_str()) != 0 && ::rename(target.c_str(), bak.c_str()) != 0) return false;
        backedUp = true;
    }
    if (::rename(tmp.path().c_str(), target.c_str()) != 0) {
        if (backedUp && !plat::FileExists(target)) ::rename(bak.c_str(), target.c_str());
        return false;
    }
    tmp.Keep();
    return true;
}

} // namespace

void SetProjectSourceQuery(std::function<bool(const std::string& path)> query) { ProjectSourceQuery() = std::move(query); }

bool CCrystalTextBuffer::LoadFromFile(const std::string& path, int /*crlfStyle*/) {
    bool source = IsProjectSource(path);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got < bytes.size()) {
        Inform(kReadError);
        bytes.resize(got);
    }

    std::optional<Detection> detected = CodecDetect(bytes);
    if (!detected) return false;
    const Detection& d = *detected;
    std::u16string text;
    if (bytes.size() > d.signatureLength) {
        // Bytes that do not decode are refused: shown with stand-ins and saved, they would be lost.
        auto wide = CodecToWide(std::string_view(bytes).substr(d.signatureLength), d.codePage);
        if (!wide) return false;
        text = std::move(*wide);
    }
    encodingKind_ = d.kind;
    codePage_ = d.codePage;

    crlfMode_ = LineEndStyleOf(text);
    carriageReturnOnly_ = false;
    lines_.clear();
    undo_.clear();
    std::vector<std::u16string_view> pieces = SplitByLineBreaks(text, false);
    lines_.reserve((pieces.size() / 4096 + 1) * 4096);
    for (std::u16string_view piece : pieces) InsertLine(piece);

    if (source)
        for (size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].length() > kLongLineChars)
                text::PathValueTable_Set(path, static_cast<int32_t>(i + 1), 2 * lines_[i].length());

    initialised_ = true;
    readOnly_ = IsReadOnlyFile(path, st);
    modified_ = false;
    groupOpen_ = groupStartPending_ = false;
    undoLimit_ = kUndoLimit;
    undoPosition_ = savedPosition_ = 0;
    UpdateViews(nullptr, nullptr, UpdateReset, -1);
    return true;
}

bool CCrystalTextBuffer::SaveToFile(const std::string& path, int /*crlfStyle*/, bool clearModified) {
    // The file keeps its own encoding (8-bit text its code page) unless one save asks for another.
    const int kind = saveKindOverride_ >= 0 ? saveKindOverride_ : encodingKind_;
    const int cp = saveKindOverride_ < 0 && kind == kEncAnsi ? codePage_ : CodecCodePage(kind);
    saveFailureShown_ = false;
    const std::string target = SaveTargetOf(path);
    SaveFile tmp;
    if (!tmp.Open(target)) return false;
    text::PathValueTable_Remove(path);
    if (!tmp.Write(CodecByteOrderMark(kind))) {
        Inform(kWriteError);
        saveFailureShown_ = true;
        return false;
    }
    struct Update {
        int line;
        std::u16string text;
    };
    std::vector<Update> updates;
    bool asked = false;
    // Converts and writes one piece; false after its message.
    auto put = [&](std::u16string_view text, int line) {
        WideResult r = CodecToBytes(text, cp);
        if (r.status < 0) {
            Inform(kTranslateError);
            saveFailureShown_ = true;
            return false;
        }
        if (r.status == 0 && line >= 0) {
            if (!asked) {
                asked = true;
                std::string question = DisplayName(path) +
                                       "\nThe file encoding is set to ANSI encoding,and the file containing UNICODE "
                                       "characters.Do you want to continue?\n\nYes: save with ANSI encoding(UNICODE "
                                       "characters will be lost)\nNo: no save(Modify file encoding to utf-8 in the "
                                       "Editor Settings)";
                // Only No stops the save: in command-line mode the question is logged and answered 0.
                if (project::IdeMessageBox(question, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO) {
                    saveFailureShown_ = true;
                    return false;
                }
            }
            if (auto back = CodecToWide(r.bytes, cp)) updates.push_back({line, std::move(*back)});
        }
        if (!tmp.Write(r.bytes)) {
            Inform(kWriteError);
            saveFailureShown_ = true;
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < lines_.size(); ++i) {
        SLineInfo& l = lines_[i];
        if (l.length() > kLongLineChars) text::PathValueTable_Set(path, static_cast<int32_t>(i + 1), 2 * l.length());
        if (!l.text.empty() && !put(l.text, static_cast<int>(i))) return false;
        if (i + 1 < lines_.size() && !put(LineEnd(crlfMode_), -1)) return false;
        if (l.changeState == 1) l.changeState = 2;
    }
    // The temporary file is the owner's alone; the file keeps its mode, and a new one gets the
    // mode any new file of the user's gets.
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        tmp.SetMode(st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        tmp.SetMode(0644 & ~mask);
    }
    if (!tmp.Close() || !ReplaceTarget(tmp, target, createBackup_)) return false;

    if (clearModified) {
        SetModified(false);
        savedPosition_ = undoPosition_;
    }
    encodingKind_ = kind;
    codePage_ = cp;
    for (const Update& u : updates) ReplaceLineText(u.line, u.text);
    return true;
}

bool CCrystalTextBuffer::SaveCopy(const std::string& path, int /*unused*/) {
    const std::string target = SaveTargetOf(path);
    SaveFile tmp;
    if (!tmp.Open(target)) return false;
    const int cp = CodecCodePage(kEncUtf8);
    auto put = [&](std::u16string_view text) {
        if (text.empty()) return true;
        WideResult r = CodecToBytes(text, cp);
        return r.status == 1 && tmp.Write(r.bytes);
    };
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!put(lines_[i].text) || (i + 1 < lines_.size() && !put(LineEnd(crlfMode_)))) return false;
    if (!tmp.Close()) return false;
    return ReplaceTarget(tmp, target, false);
}

void CCrystalTextBuffer::ChangeCodePage(int codePage) {
    if (codePage == codePage_) return;
    bool replaced = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        SLineInfo& l = lines_[i];
        if (l.text.empty()) continue;
        WideResult r = CodecToBytes(l.text, codePage_);
        if (r.status < 0) {
            Inform(kTranslateError);
            break;
        }
        if (auto back = CodecToWide(r.bytes, codePage)) {
            ReplaceLineText(static_cast<int>(i), *back);
            l.changeState = 1;
            replaced = true;
        }
    }
    codePage_ = codePage;
    encodingKind_ = kEncAnsi;
    if (replaced) {
        UpdateViews(nullptr, nullptr, UpdateHorzRange | UpdateVertRange, -1);
        if (!modified_) SetModified(true);
    }
}

} // namespace editor
