#include "debugger/debuginfo.h"

#include <algorithm>
#include <bit>
#include <filesystem>

#include "debugfile/debugfile.h"
#include "debugger/token.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace debugger {

namespace {

bool IsPointerKind(uint8_t k) { return k == 4 || k == 6 || k == 7 || k == 8; }

using Cursor = debugfile::Fields;

uint64_t MaskOf(unsigned width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

} // namespace

uint32_t ParseNumberText(std::string_view text, uint32_t defaultValue) {
    std::string t = plat::ToLowerAscii(plat::TrimView(text));
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    while (!t.empty() && (t.front() == '\r' || t.front() == '\n')) t.erase(0, 1);
    t = plat::Trim(t);
    if (t.empty()) return defaultValue;
    int base = 10;
    if (t.size() > 2 && t.compare(0, 2, "0x") == 0) {
        base = 16;
        t.erase(0, 2);
    } else if (t.size() > 2 && t.compare(0, 2, "0b") == 0) {
        base = 2;
        t.erase(0, 2);
    } else if (t.back() == 'h') {
        base = 16;
        t.pop_back();
    } else if (t.back() == 'b') {
        base = 2;
        t.pop_back();
    }
    uint32_t v = 0;
    for (char c : t) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (d >= base) break;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return v;
}

// ---- type table -----------------------------------------------------------------------------

bool CTypeIDTable::Add(const Type& type) { return m_types.emplace(type.id, type).second; }

const Type* CTypeIDTable::Find(uint16_t id) const {
    auto it = m_types.find(id);
    return it == m_types.end() ? nullptr : &it->second;
}

const Type* CTypeIDTable::FindStruct(std::string_view name) const {
    for (const auto& [id, t] : m_types)
        if ((t.kind == 2 || t.kind == 3) && t.name == name) return &t;
    return nullptr;
}

int CTypeIDTable::FindPointerTo(uint16_t base) const {
    for (const auto& [id, t] : m_types)
        if (t.kind == 4 && t.base == base) return id;
    return -1;
}

int CTypeIDTable::AddPointerTo(uint16_t base) {
    Type t;
    t.id = static_cast<uint16_t>(m_nextId++);
    t.kind = 4;
    t.base = base;
    Add(t);
    return t.id;
}

int CTypeIDTable::AddArrayOf(uint16_t base, uint16_t count) {
    Type t;
    t.id = static_cast<uint16_t>(m_nextId++);
    t.kind = 1;
    t.value = count;
    t.base = base;
    Add(t);
    return t.id;
}

uint32_t CTypeIDTable::BasicSize(uint16_t id) const {
    switch (id) {
    case 2: case 4: case 7: case 8: return 1;
    case 5: case 9: case 10: case 11: case 12: return 2;
    case 6: case 13: case 14: case 15: case 16: case 29: case 254: case 255: return 4;
    case 28: return 3;
    case 31: return 8;
    default: break;
    }
    if (id >= 17 && id <= 27) return static_cast<uint32_t>(m_pointerSize);
    return 0;
}

uint32_t CTypeIDTable::MemberBits(const Member& m, bool& bitField) const {
    bitField = m.kind == 5 || m.kind == 21;
    if (m.kind == 5) return static_cast<uint32_t>(std::popcount(m.mask));
    if (m.kind == 21) return m.value & 0xFF;
    uint32_t size = SizeOf(m.type);
    if (m.kind == 1) size *= m.value;
    return size * 8;
}

uint32_t CTypeIDTable::SizeOf(uint16_t id) const {
    // Guards a type that names itself (directly or through a chain) from endless recursion.
    static thread_local int depth = 0;
    if (depth > 64) return 0;
    struct Guard {
        Guard() { ++depth; }
        ~Guard() { --depth; }
    } guard;
    const Type* t = Find(id);
    if (!t) return BasicSize(id);
    if (IsPointerKind(t->kind)) return static_cast<uint32_t>(m_pointerSize);
    switch (t->kind) {
    case 1: return SizeOf(t->base) * t->value;
    case 21: return 1;
    case 2: {
        uint32_t bytes = 0, bits = 0;
        for (const Member& m : t->members) {
            bool bf = false;
            uint32_t n = MemberBits(m, bf);
            if (bf) {
                bits += n;
            } else {
                bytes += (bits + 7) / 8 + n / 8;
                bits = 0;
            }
        }
        return bytes + (bits + 7) / 8;
    }
    case 3: {
        uint32_t largest = 0;
        for (const Member& m : t->members) {
            bool bf = false;
            largest = std::max(largest, (MemberBits(m, bf) + 7) / 8);
        }
        return largest;
    }
    default: return t->base == id ? BasicSize(id) : SizeOf(t->base);
    }
}

uint32_t CTypeIDTable::MemberOffset(const Type& owner, const Member& member) const {
    if (owner.kind == 3) return 0;
    uint32_t bytes = 0, bits = 0;
    for (const Member& m : owner.members) {
        bool bf = false;
        uint32_t n = MemberBits(m, bf);
        if (bf) {
            // A bit field that does not fit in what is left of the current byte starts the next.
            if (bits % 8 != 0 && 8 - bits % 8 < n) bits += 8 - bits % 8;
            if (&m == &member) return bytes + bits / 8;
            bits += n;
        } else {
            bytes += (bits + 7) / 8;
            bits = 0;
            if (&m == &member) return bytes;
            bytes += n / 8;
        }
    }
    return bytes;
}

// ---- loading --------------------------------------------------------------------------------

CDebugInfo::CDebugInfo() { Clear(); }

CDebugInfo::~CDebugInfo() { Clear(); }

void CDebugInfo::Clear() {
    // The tree points at the records: it goes first.
    shell::DebugInfoTreeFreePtr(&m_scopeRoot);
    shell::DebugInfoStackClear(m_scopeRecords);
    m_files.clear();
    m_lines.clear();
    m_lineMap.RemoveAll();
    m_symbols.clear();
    m_protected.clear();
    m_types.Clear();
    m_types.m_nextId = 0;
    m_variables.RemoveAllEntries();
    m_mapA.clear();
    m_mapB.clear();
    m_hasBankMap = false;
    m_crom = 0xFFFF;
}

int CDebugInfo::Load(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    Clear();
    int result = ReadRecords(f, plat::DirOf(path));
    if (std::fclose(f) != 0 && result == 0) result = 4;
    // Half of a file is no information: nothing of a failed load is left to be looked up.
    if (result != 0) Clear();
    return result;
}

int CDebugInfo::ReadRecords(std::FILE* f, const std::string& folder) {
    switch (debugfile::ReadHead(f)) {
    case debugfile::Head::Ok: break;
    case debugfile::Head::Short: return 1;
    case debugfile::Head::NotDebug: return 3;
    }
    uint8_t type = 0;
    std::string payload;
    // The names of a large program go on in further records of the kind; they are numbered on.
    auto takeNames = [&](const std::string& names) {
        Cursor c{names};
        while (c.Left()) {
            std::string name = c.Name();
            // A relative name is taken from the folder of the debug file, where the build ran.
            std::error_code ec;
            std::filesystem::path full = std::filesystem::absolute(
                plat::IsAbsolutePath(name) ? std::filesystem::path(name) : std::filesystem::path(folder) / name, ec);
            if (ec || name.empty()) return false;
            m_files.push_back(plat::NormalizePath(full.lexically_normal().string()));
        }
        return true;
    };
    if (!debugfile::ReadRecord(f, &type, &payload) || type != debugfile::kRecSourceFiles) return 1;
    if (!takeNames(payload)) return 2;
    int highest = -1;
    bool encodedOpen = false;
    uint16_t encodedStart = 0;
    struct RunEnd {
        size_t line;  // the first plain line after an encoded run
        uint16_t start;
    };
    std::vector<RunEnd> closes;
    while (debugfile::ReadRecord(f, &type, &payload)) {
        Cursor c{payload};
        switch (type) {
        case debugfile::kRecSourceFiles:
            if (!takeNames(payload)) return 2;
            break;
        case debugfile::kRecLines:
        case debugfile::kRecLinesWide: {
            uint16_t file = static_cast<uint16_t>(c.Compact() - 1);
            uint8_t kind = c.U8();
            bool encoded = kind == 1 && file < m_files.size() && m_isEncoded && m_isEncoded(m_files[file]);
            const size_t entry = type == debugfile::kRecLines ? 4 : 8;
            while (c.Remaining() >= entry) {
                DBGINFO_LINE l;
                l.kind = kind;
                l.file = file;
                l.encoded = encoded ? 1 : 0;
                uint32_t number = type == debugfile::kRecLines ? c.U16() : c.U32();
                l.address = static_cast<uint16_t>(type == debugfile::kRecLines ? c.U16() : c.U32());
                l.line = number - 1;
                size_t pos = m_lines.size();
                m_lines.push_back(l);
                // A lookup of the address meets the plain records first, the encoded ones after them.
                if (encoded)
                    m_lineMap.Add(l.address, pos);
                else
                    m_lineMap.AddIndexFirst(l.address, pos);
                if (kind == 1) {
                    if (encoded && !encodedOpen) {
                        encodedOpen = true;
                        encodedStart = l.address;
                    } else if (!encoded && encodedOpen) {
                        closes.push_back({pos, encodedStart});
                        encodedOpen = false;
                    }
                }
            }
            break;
        }
        case debugfile::kRecSymbols: {
            uint16_t file = static_cast<uint16_t>(c.Compact() - 1);
            uint8_t kind = c.U8();
            while (c.Left()) {
                DBGINFO_SYM s;
                s.scopeKind = kind;
                s.file = file;
                s.name = c.Name();
                s.address = c.U16();
                s.type = c.TypeRef();
                if (c.at > payload.size()) break;  // a truncated entry
                if (plat::IEquals(s.name, "@crom") && s.address < m_crom) m_crom = s.address;
                m_symbols.push_back(std::move(s));
            }
            break;
        }
        case debugfile::kRecType: {
            Type t;
            t.id = c.U8();
            if (c.Left() && (c.Peek() & 0x80)) t.id = static_cast<uint16_t>(t.id | (c.U8() & 0x7F) << 8);
            t.kind = c.U8();
            t.name = c.Name();
            highest = std::max<int>(highest, t.id);
            auto baseRef = [&c] {
                uint16_t id = c.U8();
                if (c.Remaining() == 1) id = static_cast<uint16_t>(id | (c.U8() & 0x7F) << 8);
                return id;
            };
            if (t.kind == 2 || t.kind == 3) {
                uint32_t position = 0;
                bool fresh = true;
                while (c.Left()) {
                    Member m;
                    m.kind = c.U8();
                    m.name = c.Name();
                    if (m.kind == 1 || m.kind == 5) {
                        m.value = c.U16();
                        m.type = c.TypeRef();
                        if (m.kind == 5) m.mask = m.value;
                    } else if (m.kind == 21) {
                        uint8_t start = c.U8(), width = c.U8();
                        m.value = static_cast<uint16_t>(start << 8 | width);
                        m.type = c.TypeRef();
                        if (t.kind == 3) {
                            m.mask = MaskOf(width);
                        } else {
                            if (start != 0) {
                                position = 0;
                                fresh = true;
                            }
                            if (fresh) {
                                m.mask = MaskOf(width);
                                fresh = false;
                            } else {
                                m.mask = position >= 64 ? 0 : MaskOf(width) << position;
                                m.byteOffset = static_cast<uint16_t>(position / 8);
                            }
                            position += width;
                        }
                    } else {
                        m.type = c.TypeRef();
                    }
                    if (m.kind != 21 && m.kind != 5) {
                        position = 0;
                        fresh = true;
                    }
                    if (c.at > payload.size()) break;
                    t.members.push_back(std::move(m));
                }
            } else if (t.kind == 1 || t.kind == 5) {
                t.value = c.U16();
                t.base = baseRef();
            } else if (t.kind == 21) {
                uint8_t start = c.U8(), width = c.U8();
                width = width >= 2 && width <= 7 ? 0 : 0xFF;
                t.value = static_cast<uint16_t>(start << 8 | width);
                t.base = baseRef();
            } else {
                t.base = baseRef();
            }
            m_types.Add(t);
            break;
        }
        case debugfile::kRecConstPages:
            while (c.Remaining() >= 4) {
                uint16_t k = c.U16();
                m_mapA[k] = c.U16();
            }
            break;
        case debugfile::kRecTableRead:
            if (c.U8() != 1) break;
            while (c.Remaining() >= 4) {
                uint16_t k = c.U16();
                uint16_t v = c.U16();
                m_mapB.push_back({k, v});
            }
            m_hasBankMap = true;
            break;
        case debugfile::kRecScope: {
            const uint16_t id = c.U16();
            const uint16_t parent = c.U16();
            uint16_t first = static_cast<uint16_t>(c.Compact() - 1);
            uint16_t last = static_cast<uint16_t>(c.Compact() - 1);
            std::vector<uint16_t> pairs;
            while (c.Left()) {
                pairs.push_back(static_cast<uint16_t>(c.Compact() - 1));
                pairs.push_back(static_cast<uint16_t>(c.Compact() - 1));
            }
            auto* s = new shell::DebugScopeRecord{{id, parent, first, last, static_cast<uint16_t>(pairs.size() / 2)}};
            s->words.insert(s->words.end(), pairs.begin(), pairs.end());
            shell::CListAddTailPtr(m_scopeRecords, s);
            break;
        }
        case debugfile::kRecCodeRanges:
            while (c.Remaining() >= 4) {
                uint32_t lo = c.U16();
                m_protected.push_back(lo | static_cast<uint32_t>(c.U16()) << 16);
            }
            break;
        default:
            break;
        }
    }
    // An encoded run becomes a protected range ending before the first plain line after it when
    // that line's address has exactly one line record (the count is final only now).
    for (const RunEnd& r : closes) {
        uint16_t at = m_lines[r.line].address;
        if (const auto* records = m_lineMap.Lookup(at); records && records->size() == 1)
            m_protected.push_back(r.start | static_cast<uint32_t>(static_cast<uint16_t>(at - 1)) << 16);
    }
    if (encodedOpen) m_protected.push_back(encodedStart | 0xFFFFu << 16);
    if (!shell::DebugInfoTreeBuild(&m_scopeRoot, m_scopeRecords)) return 5;
    uint32_t count = static_cast<uint32_t>(highest + 1);
    if (count >= 241 && count <= 255) count = 256;
    m_types.m_nextId = count;
    return 0;
}

// ---- scopes ---------------------------------------------------------------------------------

// The innermost scope of a source position. A line with code is looked up by its address, as the
// program counter is: the scope whose line-record range holds it. A line without code falls back
// to the source lines of each scope's first and last line records. From the root down into the
// first child that holds it; the root when no child does, null without a tree.
const shell::DebugScopeNode* CDebugInfo::FindScope(uint16_t file, uint32_t line) const {
    for (const DBGINFO_LINE& l : m_lines)
        if (l.kind == 1 && !l.encoded && l.file == file && l.line == line) {
            shell::DebugScopeNode* root = m_scopeRoot;
            shell::DebugScopeNode* found = nullptr;
            shell::DebugInfoFindScope(&root, &l.address, &found, *this);
            return found;
        }
    struct Where {
        const CDebugInfo* info;
        uint16_t file;
        uint32_t line;
    } where{this, file, line};
    auto covers = [](const shell::DebugScopeNode* node, const void* context) {
        const Where& w = *static_cast<const Where*>(context);
        const auto& lines = w.info->m_lines;
        const uint16_t first = node->record->FirstLine(), last = node->record->LastLine();
        if (first >= lines.size() || last >= lines.size()) return false;
        const DBGINFO_LINE& a = lines[first];
        const DBGINFO_LINE& b = lines[last];
        return a.file == w.file && b.file == w.file && w.line >= a.line && w.line <= b.line;
    };
    shell::DebugScopeNode* found = nullptr;
    shell::DebugInfoTreeDescend(m_scopeRoot, &found, covers, &where);
    return found;
}

shell::DebugScopeNode* CDebugInfo::FindScopeAt(uint16_t address) {
    shell::DebugScopeNode* found = nullptr;
    shell::DebugInfoFindScope(&m_scopeRoot, &address, &found, *this);
    return found;
}

// The symbols a scope's pairs name (each pair a first and last symbol position), of one file.
std::vector<size_t> CDebugInfo::ScopeSymbols(const shell::DebugScopeRecord& s, uint16_t file) const {
    std::vector<size_t> out;
    for (size_t k = 5; k + 1 < s.words.size(); k += 2) {
        size_t first = s.words[k], last = std::max(s.words[k], s.words[k + 1]);
        for (size_t i = first; i <= last && i < m_symbols.size(); ++i)
            if (m_symbols[i].file == file) out.push_back(i);
    }
    return out;
}

// ---- lookups --------------------------------------------------------------------------------

int CDebugInfo::FindFile(std::string_view path) const {
    for (size_t i = 0; i < m_files.size(); ++i)
        if (plat::IEquals(m_files[i], path)) return static_cast<int>(i);
    return -1;
}

bool CDebugInfo::GetLineAddress(std::string_view path, uint32_t line, uint32_t kind, uint16_t& address) const {
    for (const DBGINFO_LINE& l : m_lines) {
        if (l.encoded || l.line != line || l.kind != kind) continue;
        if (l.file >= m_files.size() || !plat::IEquals(m_files[l.file], path)) continue;
        address = l.address;
        return true;
    }
    return false;
}

bool CDebugInfo::GetAddressLine(uint16_t address, std::string& path, uint32_t& line) const {
    const auto* records = m_lineMap.Lookup(address);
    if (!records) return false;
    for (const auto& record : *records) {
        const DBGINFO_LINE& l = m_lines[record->value];
        if (l.kind != 1 || l.encoded || l.file >= m_files.size()) continue;
        path = m_files[l.file];
        line = l.line;
        return true;
    }
    return false;
}

int CDebugInfo::FindLineByAddress(uint16_t address) const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == 1 && m_lines[i].address == address) return static_cast<int>(i);
    return -1;
}

bool CDebugInfo::GetMainAddress(uint16_t& address) const {
    bool found = false;
    for (const DBGINFO_SYM& s : m_symbols)
        if (s.type == 1 && plat::IEquals(s.name, "_main")) {
            address = s.address;
            found = true;
        }
    return found;
}

bool CDebugInfo::FindSymbol(int fileIndex, std::string_view name, uint32_t scopeKind, uint16_t& address,
                            uint16_t& type) const {
    std::optional<uint32_t> index;
    if (size_t open = name.find('['); open != std::string_view::npos && name.back() == ']') {
        index = ParseNumberText(name.substr(open + 1, name.size() - open - 2));
        name = name.substr(0, open);
    }
    for (const DBGINFO_SYM& s : m_symbols) {
        if (s.file != fileIndex || s.scopeKind != scopeKind || s.name != name) continue;
        uint32_t a = s.address;
        uint16_t t = static_cast<uint16_t>(s.type);
        if (index) {
            if (const Type* ty = m_types.Find(t)) {
                a += *index * m_types.SizeOf(ty->base);
                t = ty->base;
            }
        }
        m_bitIndex = static_cast<uint8_t>(a & 7);
        if (t == 2) a /= 8;
        address = static_cast<uint16_t>(a);
        type = t;
        return true;
    }
    return false;
}

bool CDebugInfo::ResolveIn(const std::vector<size_t>& symbols, std::string_view name, SymbolRef& out) const {
    size_t cut = std::min(name.find('.'), name.find("->"));
    std::string_view head = name.substr(0, cut);
    for (size_t i : symbols) {
        const DBGINFO_SYM& s = m_symbols[i];
        if (s.name != head) continue;
        SymbolRef r;
        r.address = s.address;
        r.type = static_cast<uint16_t>(s.type);
        r.programMemory = s.scopeKind != 0;  // a constant of program memory
        if (r.type == 2) {
            r.bit = static_cast<uint8_t>(s.address & 7);
            r.address = static_cast<uint16_t>(s.address / 8);
        }
        if (cut != std::string_view::npos && !ResolveMember(name.substr(cut), r)) return false;
        out = r;
        return true;
    }
    return false;
}

bool CDebugInfo::ResolveMember(std::string_view rest, SymbolRef& ref) const {
    for (int guard = 0; !rest.empty() && guard < 64; ++guard) {
        bool arrow = rest.substr(0, 2) == "->";
        if (!arrow && rest[0] != '.') return false;
        rest.remove_prefix(arrow ? 2 : 1);
        size_t cut = std::min(rest.find('.'), rest.find("->"));
        std::string_view field = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
        const Type* t = m_types.Find(ref.type);
        if (arrow) {
            if (!t || !IsPointerKind(t->kind)) return false;
            const Type* target = m_types.Find(t->base);
            if (!target || target->kind != 1) {
                uint8_t bytes[2] = {0, 0};
                int n = m_types.m_pointerSize == 1 ? 1 : 2;
                if (!m_reader || !m_reader(ref.address, bytes, n, ref.programMemory)) return false;
                uint16_t value = static_cast<uint16_t>(bytes[0] | (n == 2 ? bytes[1] << 8 : 0));
                if (value & 0x8000) {
                    ref.address = RomPointerToAddress(value);
                    ref.programMemory = true;
                } else {
                    ref.address = value;
                    ref.programMemory = false;
                }
            }
            t = target;
        }
        if (!t || (t->kind != 2 && t->kind != 3)) return false;
        const Member* found = nullptr;
        for (const Member& m : t->members)
            if (m.name == field) {
                found = &m;
                break;
            }
        if (!found) return false;
        ref.address = static_cast<uint16_t>(ref.address + m_types.MemberOffset(*t, *found));
        ref.type = found->type;
    }
    return rest.empty();
}

// Names of an assembly source, or of a program without scope records, are looked up at file level.
bool CDebugInfo::HasScopes(std::string_view path) const {
    std::string ext = plat::ToLowerAscii(plat::ExtensionOf(path));
    return (ext == ".c" || ext == ".h") && m_scopeRoot;
}

bool CDebugInfo::FindFileSymbol(int file, std::string_view name, SymbolRef& out) const {
    uint16_t a = 0, t = 0;
    if (!FindSymbol(file, name, 0, a, t)) return false;
    out = SymbolRef{a, t, m_bitIndex, false};
    return true;
}

bool CDebugInfo::FindScopeSymbol(std::string_view name, std::string_view path, uint32_t line, SymbolRef& out) {
    int file = FindFile(path);
    if (file < 0) return false;
    if (!HasScopes(path)) return FindFileSymbol(file, name, out);
    std::string text(name);
    Ctoken tok(text);
    tok.NextToken("[]");
    std::string base = tok.Token();
    std::optional<uint32_t> index;
    if (tok.Delimiter() == '[') {
        tok.NextToken("[]");
        index = ParseNumberText(tok.Token());
    }
    for (const shell::DebugScopeNode* s = FindScope(static_cast<uint16_t>(file), line); s; s = s->parent) {
        SymbolRef r;
        if (!ResolveIn(ScopeSymbols(*s->record, static_cast<uint16_t>(file)), base, r)) continue;
        if (index) {
            if (const Type* t = m_types.Find(r.type)) {
                r.address = static_cast<uint16_t>(r.address + *index * m_types.SizeOf(t->base));
                r.type = t->base;
            }
        }
        out = r;
        return true;
    }
    return false;
}

bool CDebugInfo::FindScopeSymbolAt(std::string_view name, std::string_view path, std::optional<uint16_t> address,
                                   SymbolRef& out) {
    int file = FindFile(path);
    if (file < 0) return false;
    if (!HasScopes(path)) return FindFileSymbol(file, name, out);
    const shell::DebugScopeNode* s = address ? FindScopeAt(*address) : m_scopeRoot;
    for (; s; s = s->parent)
        if (ResolveIn(ScopeSymbols(*s->record, static_cast<uint16_t>(file)), name, out)) return true;
    return false;
}

void CDebugInfo::FillVariables(std::string_view path, uint32_t line) {
    m_variables.RemoveAllEntries();
    int file = FindFile(path);
    if (file < 0) return;
    auto add = [this](const DBGINFO_SYM& s, int32_t fileScope) {
        if (m_variables.Contains(s.name)) return;
        std::optional<uint8_t> bit;
        uint16_t address = s.address;
        if (s.type == 2) {
            bit = static_cast<uint8_t>(s.address & 7);
            address = static_cast<uint16_t>(s.address / 8);
        }
        m_variables.Add(bit, s.name, address, static_cast<uint8_t>(s.scopeKind), static_cast<uint16_t>(s.type),
                        fileScope);
    };
    std::string ext = plat::ToLowerAscii(plat::ExtensionOf(path));
    if (ext != ".c" && ext != ".h") {
        for (const DBGINFO_SYM& s : m_symbols)
            if (s.file == file && s.scopeKind == 0 && s.type != 0 && s.type != 1) add(s, 1);
        return;
    }
    for (const shell::DebugScopeNode* s = FindScope(static_cast<uint16_t>(file), line); s; s = s->parent)
        for (size_t i : ScopeSymbols(*s->record, static_cast<uint16_t>(file))) add(m_symbols[i], s->parent ? 0 : 1);
}

bool CDebugInfo::IsProtectedAddress(uint16_t address) const {
    for (uint32_t r : m_protected)
        if (address >= (r & 0xFFFF) && address <= (r >> 16)) return true;
    return false;
}

uint16_t CDebugInfo::RomPointerToAddress(uint16_t value) const {
    if (m_hasBankMap) return value;
    return static_cast<uint16_t>(value + m_crom - m_romPointerBase);
}

bool CDebugInfo::BankTranslate(uint16_t value, uint16_t& out) const {
    if (!m_hasBankMap) return false;
    uint16_t key = (value >> 9) & 0x3F;
    for (const auto& [k, v] : m_mapB)
        if (k == key) {
            out = static_cast<uint16_t>(v | ((value >> 1) & 0xFF));
            return true;
        }
    return false;
}

bool CDebugInfo::BankTranslateBack(uint16_t value, uint16_t& out) const {
    if (!m_hasBankMap) return false;
    uint16_t high = value & 0xFF00;
    for (const auto& [k, v] : m_mapB)
        if ((v & 0xFF00) == high) {
            out = static_cast<uint16_t>((((k | 0xFFC0) << 8) | (value & 0xFF)) * 2);
            return true;
        }
    return false;
}

} // namespace debugger
