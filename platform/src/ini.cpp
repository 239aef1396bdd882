#include "platform/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Lower(std::string_view s) { return ToLowerAscii(TrimView(s)); }

std::string_view StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The Windows function drops trailing spaces of the default.
std::string_view DefaultText(std::string_view def) {
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return def;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Longest prefix of at most maxBytes bytes that does not split a UTF-8 character of valid text.
size_t CutBytes(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    size_t n = maxBytes;
    if (IsValidUtf8(s)) {
        while (n > 0 && IsContinuation(s[n])) --n;
    }
    return n;
}

// Byte length of the first maxChars characters (bytes when the text is not valid UTF-8).
size_t CutChars(std::string_view s, size_t maxChars) {
    if (!IsValidUtf8(s)) return std::min(s.size(), maxChars);
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < maxChars; ++count) {
        ++i;
        while (i < s.size() && IsContinuation(s[i])) ++i;
    }
    return i;
}

size_t CopyValue(std::string_view v, char* buf, size_t size) {
    size_t n = CutBytes(v, size - 1);
    std::memcpy(buf, v.data(), n);
    buf[n] = '\0';
    return n;
}

size_t CopyList(const std::vector<std::string>& items, char* buf, size_t size) {
    std::string block;
    for (const auto& s : items) {
        block += s;
        block += '\0';
    }
    if (block.size() + 1 <= size) {
        std::memcpy(buf, block.data(), block.size());
        buf[block.size()] = '\0';
        // An empty list still ends in two NULs when there is room, as readers of blocks expect.
        if (block.empty() && size >= 2) buf[1] = '\0';
        return block.size();
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    size_t n = CutBytes(block, size - 2);
    std::memcpy(buf, block.data(), n);
    buf[n] = '\0';
    buf[n + 1] = '\0';
    return n;
}

int32_t ParseDecimal(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && IsBlank(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    uint32_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(v[i] - '0');
    if (negative) n = 0u - n;
    return static_cast<int32_t>(n);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The lock file of a settings file: in the user's runtime folder, named by the file's folder (its
// device and inode, so that every path to it names one lock) and its name, so that no lock is left
// in a tool or project folder. Beside the file only when there is no runtime folder.
struct LockFile {
    std::string path;
    bool runtime = false;  // in the runtime folder, not beside the file
};
LockFile LockPath(const std::string& file) {
    auto slash = file.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string runtime = RuntimeDirectory();
    struct stat st {};
    if (runtime.empty() || ::stat(dir.c_str(), &st) != 0) return {dir + (dir.back() == '/' ? "." : "/.") + base + ".lock"};
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](const void* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
    };
    const uint64_t dev = st.st_dev, ino = st.st_ino;
    mix(&dev, sizeof dev);
    mix(&ino, sizeof ino);
    mix(base.data(), base.size());
    char name[40];
    std::snprintf(name, sizeof name, "/ini-%016llx.lock", static_cast<unsigned long long>(h));
    return {runtime + name, true};
}

// Serialises writers of one file across processes: an exclusive flock() on its lock file. The
// lock file is never removed, since removing it would let two writers lock different inodes.
class WriterLock {
public:
    explicit WriterLock(const std::string& file) {
        const LockFile lock = LockPath(file);
        // One beside a file that several users share is theirs to lock too.
        fd_ = ::open(lock.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (lock.runtime ? O_NOFOLLOW : 0),
                     lock.runtime ? 0600 : 0666);
        if (fd_ < 0) return;
        int r;
        do {
            r = ::flock(fd_, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

void IniFile::Parse(std::string_view bytes) {
    lines_.clear();
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.substr(0, 2) == kUtf16LeBom) {
        format_ = Format::Utf16Le;
        std::u16string units;
        units.reserve((bytes.size() - 2) / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        decoded = Utf16ToUtf8(units);
        text = decoded;
    } else if (bytes.substr(0, 3) == kUtf8Bom) {
        format_ = Format::Utf8Bom;
        text = bytes.substr(3);
    } else {
        format_ = Format::Bytes;
    }

    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text.assign(text.substr(pos));
            pos = text.size();
        } else {
            size_t end = nl;
            if (end > pos && text[end - 1] == '\r') {
                --end;
                line.eol = Eol::CrLf;
            } else {
                line.eol = Eol::Lf;
            }
            line.text.assign(text.substr(pos, end - pos));
            pos = nl + 1;
        }

        Classify(line);
        lines_.push_back(std::move(line));
    }
    Index();
}

void IniFile::Classify(Line& line) {
    std::string_view t = TrimView(line.text);
    size_t pos;
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == ';') {
        line.kind = Kind::Comment;
    } else if (t.front() == '[' && (pos = t.rfind(']')) != std::string_view::npos) {
        line.kind = Kind::Header;
        line.name = Trim(t.substr(1, pos - 1));
    } else if ((pos = t.find('=')) != std::string_view::npos) {
        line.kind = Kind::Entry;
        line.name = Trim(t.substr(0, pos));
        line.value = Trim(t.substr(pos + 1));
    } else {
        line.kind = Kind::Other;
    }
}

void IniFile::Index() {
    sections_.clear();
    firstSection_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Header) {
            if (!sections_.empty()) sections_.back().end = i;
            sections_.push_back(Section{l.name, i, lines_.size(), {}});
            firstSection_.emplace(Lower(l.name), sections_.size() - 1);
        } else if (l.kind == Kind::Entry && !l.name.empty() && !sections_.empty()) {
            sections_.back().keys.emplace(Lower(l.name), i);
        }
    }
}

bool IniFile::Load(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    Parse(bytes ? std::string_view(*bytes) : std::string_view());
    return bytes.has_value();
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    auto it = firstSection_.find(Lower(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Line* IniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Lower(key));
    return it == s->keys.end() ? nullptr : &lines_[it->second];
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    const Line* l = FindEntry(section, key);
    if (!l) return std::nullopt;
    return l->value;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view def) const {
    const Line* l = FindEntry(section, key);
    return std::string(l ? StripQuotes(l->value) : DefaultText(def));
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                               size_t bufChars) const {
    if (bufChars == 0) return {};
    std::string v = GetString(section, key, def);
    v.resize(CutChars(v, bufChars - 1));
    return v;
}

size_t IniFile::GetString(const char* section, const char* key, const char* def, char* buf,
                          size_t size) const {
    if (!buf || size == 0) return 0;
    if (!section) return CopyList(SectionNames(), buf, size);
    if (!key) return CopyList(KeyNames(section), buf, size);
    return CopyValue(GetString(section, key, def ? def : ""), buf, size);
}

int32_t IniFile::GetInt(std::string_view section, std::string_view key, int32_t def) const {
    std::string v = GetString(section, key, {});
    return v.empty() ? def : ParseDecimal(v);
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (firstSection_.at(Lower(sections_[i].name)) == i) out.push_back(sections_[i].name);
    }
    return out;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = FindSection(section);
    if (!s) return out;
    for (size_t i = s->header + 1; i < s->end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Entry && !l.name.empty() && s->keys.at(Lower(l.name)) == i)
            out.push_back(l.name);
    }
    return out;
}

std::vector<std::string> IniFile::GetSection(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = FindSection(section);
    if (!s) return out;
    for (size_t i = s->header + 1; i < s->end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Entry) out.push_back(l.name + "=" + l.value);
        else if (l.kind == Kind::Other) out.push_back(Trim(l.text));
    }
    return out;
}

size_t IniFile::GetSection(std::string_view section, char* buf, size_t size) const {
    if (!buf || size == 0) return 0;
    return CopyList(GetSection(section), buf, size);
}

// ---------------------------------------------------------------------------------------------
// Editing: an IniFile whose lines are changed in place and written back.

class IniDocument {
public:
    using Kind = IniFile::Kind;
    using Eol = IniFile::Eol;
    using Line = IniFile::Line;

    explicit IniDocument(IniFile& f) : f_(f) {
        eol_ = Eol::Lf;
        for (const Line& l : f_.lines_) {
            if (l.eol != Eol::None) {
                eol_ = l.eol;
                break;
            }
        }
    }

    void SetFormat(IniEncoding e) {
        f_.format_ = e == IniEncoding::Utf16Le ? IniFile::Format::Utf16Le : IniFile::Format::Bytes;
    }

    bool Set(std::string_view section, std::string_view key, std::string_view value) {
        const IniFile::Section* s = f_.FindSection(section);
        if (!s) {
            size_t at = AppendHeader(section);
            Insert(at + 1, std::string(key) + "=" + std::string(value));
            return true;
        }
        auto it = s->keys.find(Lower(key));
        if (it == s->keys.end()) {
            Insert(ContentEnd(*s), std::string(key) + "=" + std::string(value));
            return true;
        }
        Line& l = f_.lines_[it->second];
        size_t eq = l.text.find('=');
        size_t v = eq + 1;
        while (v < l.text.size() && IsBlank(l.text[v])) ++v;
        std::string text = l.text.substr(0, value.empty() ? eq + 1 : v);
        text += value;
        if (text == l.text) return false;
        l.text = std::move(text);
        l.value = Trim(value);
        return true;
    }

    bool DeleteKey(std::string_view section, std::string_view key) {
        const IniFile::Section* s = f_.FindSection(section);
        if (!s) return false;
        std::string want = Lower(key);
        bool changed = false;
        for (size_t i = s->end; i-- > s->header + 1;) {
            const Line& l = f_.lines_[i];
            if (l.kind == Kind::Entry && Lower(l.name) == want) {
                f_.lines_.erase(f_.lines_.begin() + static_cast<ptrdiff_t>(i));
                changed = true;
            }
        }
        if (changed) f_.Index();
        return changed;
    }

    bool DeleteSection(std::string_view section) {
        bool changed = false;
        while (const IniFile::Section* s = f_.FindSection(section)) {
            f_.lines_.erase(f_.lines_.begin() + static_cast<ptrdiff_t>(s->header),
                            f_.lines_.begin() + static_cast<ptrdiff_t>(ContentEnd(*s)));
            f_.Index();
            changed = true;
        }
        return changed;
    }

    bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
        const IniFile::Section* s = f_.FindSection(section);
        size_t at;
        if (!s) {
            at = AppendHeader(section) + 1;
        } else {
            at = s->header + 1;
            size_t end = ContentEnd(*s);
            std::vector<std::string> old;
            for (size_t i = at; i < end; ++i) old.push_back(f_.lines_[i].text);
            if (old == lines) return false;
            f_.lines_.erase(f_.lines_.begin() + static_cast<ptrdiff_t>(at),
                            f_.lines_.begin() + static_cast<ptrdiff_t>(end));
        }
        for (const auto& l : lines) Insert(at++, l, false);
        f_.Index();
        return true;
    }

    std::string Bytes() const {
        std::string out;
        if (f_.format_ == IniFile::Format::Utf8Bom) out = kUtf8Bom;
        for (const Line& l : f_.lines_) {
            out += l.text;
            if (l.eol == Eol::Lf) out += '\n';
            else if (l.eol == Eol::CrLf) out += "\r\n";
        }
        if (f_.format_ != IniFile::Format::Utf16Le) return out;
        std::u16string units = Utf8ToUtf16(out);
        std::string bytes(kUtf16LeBom);
        bytes.reserve(2 + units.size() * 2);
        for (char16_t u : units) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        return bytes;
    }

private:
    // One past the section's last line that is neither blank nor a comment: the comments and blank
    // lines that close a section usually belong to what follows, so edits stay in front of them.
    size_t ContentEnd(const IniFile::Section& s) const {
        size_t end = s.end;
        while (end > s.header + 1) {
            Kind k = f_.lines_[end - 1].kind;
            if (k != Kind::Blank && k != Kind::Comment) break;
            --end;
        }
        return end;
    }

    // Appends "[section]" at the end of the file, after a blank line when the file has text.
    size_t AppendHeader(std::string_view section) {
        auto& lines = f_.lines_;
        if (!lines.empty() && lines.back().kind != Kind::Blank) Insert(lines.size(), "", false);
        Insert(lines.size(), "[" + std::string(section) + "]", false);
        f_.Index();
        return lines.size() - 1;
    }

    void Insert(size_t at, std::string text, bool reindex = true) {
        auto& lines = f_.lines_;
        if (at > 0 && lines[at - 1].eol == Eol::None) lines[at - 1].eol = eol_;
        Line l;
        l.text = std::move(text);
        l.eol = eol_;
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::move(l));
        IniFile::Classify(lines[at]);
        if (reindex) f_.Index();
    }

    IniFile& f_;
    Eol eol_;
};

namespace {

// Locked read-modify-write. `edit` returns whether it changed anything; an unchanged file is not
// rewritten, and a missing file is created only when there is something to write.
bool EditFile(const std::string& file, IniEncoding newFile,
              const std::function<bool(IniDocument&)>& edit) {
    if (file.empty() || file.back() == '/') return false;
    WriterLock lock(file);
    if (!lock.ok()) return false;

    IniFile f;
    bool fresh = true;
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0) {
        // Never replace a file that exists but cannot be read.
        auto bytes = ReadFileBytes(file);
        if (!bytes) return false;
        f.Parse(*bytes);
        fresh = bytes->empty();
    } else if (errno != ENOENT) {
        return false;
    }
    IniDocument doc(f);
    if (fresh) doc.SetFormat(newFile);
    if (!edit(doc)) return true;
    return WriteFileAtomic(file, doc.Bytes());
}

bool ValidSection(std::string_view s) { return !TrimView(s).empty() && !HasLineBreak(s); }

bool ValidKey(std::string_view k) {
    std::string_view t = TrimView(k);
    return !t.empty() && t.front() != ';' && t.front() != '[' &&
           t.find('=') == std::string_view::npos && !HasLineBreak(k);
}

IniFile LoadFile(const std::string& file) {
    IniFile f;
    f.Load(file);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File functions

namespace ini {

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def) {
    return LoadFile(file).GetString(section, key, def);
}

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def, size_t bufChars) {
    return LoadFile(file).GetString(section, key, def, bufChars);
}

size_t GetString(const std::string& file, const char* section, const char* key, const char* def,
                 char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    return LoadFile(file).GetString(section, key, def, buf, size);
}

int32_t GetInt(const std::string& file, std::string_view section, std::string_view key, int32_t def) {
    return LoadFile(file).GetInt(section, key, def);
}

std::vector<std::string> SectionNames(const std::string& file) { return LoadFile(file).SectionNames(); }

std::vector<std::string> KeyNames(const std::string& file, std::string_view section) {
    return LoadFile(file).KeyNames(section);
}

std::vector<std::string> GetSection(const std::string& file, std::string_view section) {
    return LoadFile(file).GetSection(section);
}

size_t GetSection(const std::string& file, std::string_view section, char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    return LoadFile(file).GetSection(section, buf, size);
}

bool WriteString(const std::string& file, const char* section, const char* key, const char* value,
                 IniEncoding newFile) {
    if (!section || !ValidSection(section)) return false;
    std::string sec = Trim(section);
    if (!key) return EditFile(file, newFile, [&](IniDocument& d) { return d.DeleteSection(sec); });
    if (!ValidKey(key) || (value && HasLineBreak(value))) return false;
    std::string k = Trim(key);
    if (!value) return EditFile(file, newFile, [&](IniDocument& d) { return d.DeleteKey(sec, k); });
    return EditFile(file, newFile, [&](IniDocument& d) { return d.Set(sec, k, value); });
}

bool WriteStrings(const std::string& file, const char* section,
                  const std::vector<std::pair<std::string, std::string>>& values, IniEncoding newFile) {
    if (!section || !ValidSection(section)) return false;
    for (const auto& [key, value] : values)
        if (!ValidKey(key) || HasLineBreak(value)) return false;
    std::string sec = Trim(section);
    return EditFile(file, newFile, [&](IniDocument& d) {
        bool changed = false;
        for (const auto& [key, value] : values) changed = d.Set(sec, Trim(key), value) || changed;
        return changed;
    });
}

bool WriteSection(const std::string& file, std::string_view section,
                  const std::vector<std::string>& lines, IniEncoding newFile) {
    if (!ValidSection(section)) return false;
    for (const auto& l : lines) {
        std::string_view t = TrimView(l);
        if (HasLineBreak(l) || (!t.empty() && t.front() == '[')) return false;
    }
    std::string sec = Trim(section);
    return EditFile(file, newFile, [&](IniDocument& d) { return d.ReplaceSection(sec, lines); });
}

} // namespace ini

} // namespace plat
