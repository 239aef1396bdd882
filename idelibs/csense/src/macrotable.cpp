/*
 * Keeps macro definitions in a table sorted by name, where one name may have several definitions
 * and each definition owns its recorded uses. Lookups by name, by file or over the whole table
 * share one cursor: a first call sets cursor_ and rangeEnd_, and the matching next call moves on
 * from there. Only one walk can therefore be under way at a time. Adding a new definition,
 * clearing the table or removing a file's macros ends the walk, while a position lookup starts one
 * of its own.
 */
#include "csense/macrotable.h"

#include <stdexcept>

#include "platform/text.h"

namespace {

// File names go through IEquals here, whereas IsSameDefinition compares them with ==. A null first
// name throws instead of counting as no match.
bool SameFile(const char* a, const std::string& b) {
    if (!a) throw std::invalid_argument("null file name");
    return plat::IEquals(a, b);
}

std::string JoinParams(const std::vector<std::string>& params) {
    std::string s;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) s += ',';
        s += params[i];
    }
    return s;
}

} // namespace

CMacroNodeInstance::CMacroNodeInstance(const char* n, const char* f, int l, int c,
                                       const std::vector<std::string>& params, const char* b) {
    // Checked before the assignments because a std::string must not be assigned a null pointer. A
    // null body is allowed and becomes empty.
    if (!n || !f) throw std::invalid_argument("null macro name or file");
    name = n;
    file = f;
    line = l;
    column = c;
    parameters = params;
    body = b ? b : "";
}

CMacroNodeInstance::~CMacroNodeInstance() {
    for (CUseNode* u : uses) delete u;
}

// Name F, parameters a and b and body a+b give "#define F(a,b) a+b". An empty parameter list
// writes no parentheses.
void CMacroNodeInstance::GetDefinitionText(std::string& out) const {
    out = "#define " + name;
    if (!parameters.empty()) out += "(" + JoinParams(parameters) + ")";
    out += " " + body;
}

// Returns 0 and leaves out untouched when there are no parameters.
int CMacroNodeInstance::GetSignature(std::string& out) const {
    if (parameters.empty()) return 0;
    out = name + "(" + JoinParams(parameters) + ")";
    return 1;
}

// The name is not compared: AddMacro only passes definitions found under the same name.
bool CMacroNodeInstance::IsSameDefinition(const CMacroNode& o) const {
    return file == o.file && line == o.line && column == o.column && parameters == o.parameters && body == o.body;
}

void CMacroNodeInstance::AddMacroUse(const char* f, int l, int c) {
    if (!f) throw std::invalid_argument("null file name");
    uses.push_back(new CUseNode{f, l, c});
}

// A hit on the definition or on one of its uses answers with the definition's position. The output
// pointers may be null, and they are written only on a hit.
int CMacroNodeInstance::MatchesPosition(const char* f, int l, int c, std::string* defFile, int* defLine,
                                        int* defColumn) const {
    bool hit = l == line && c == column && SameFile(f, file);
    for (size_t i = 0; !hit && i < uses.size(); ++i)
        hit = uses[i]->line == l && uses[i]->column == c && SameFile(f, uses[i]->file);
    if (!hit) return 0;
    if (defFile) *defFile = file;
    if (defLine) *defLine = line;
    if (defColumn) *defColumn = column;
    return 1;
}

CMacroInfo::~CMacroInfo() { ClearMacros(); }

CMacroNodeInstance* CMacroInfo::AddMacro(const char* name, const char* file, int line, int column,
                                         const std::vector<std::string>& params, const char* body) {
    // Built first, so that null arguments throw before the table changes. If an equal definition
    // exists, the new one is dropped and the old one is returned with its uses intact.
    auto* fresh = new CMacroNodeInstance(name, file, line, column, params, body);
    for (CMacroNodeInstance* m = FindFirstMacro(name); m; m = GetNextMacro()) {
        if (m->IsSameDefinition(*fresh)) {
            delete fresh;
            return m;
        }
    }
    entries_.emplace(fresh->name, fresh);
    // The search above moved the shared cursor; setting it to the end makes a following
    // GetNextMacro return null.
    cursor_ = rangeEnd_ = entries_.end();
    return fresh;
}

void CMacroInfo::ClearMacros() {
    for (auto& [name, m] : entries_) delete m;
    entries_.clear();
    cursor_ = rangeEnd_ = entries_.end();
}

// The cursor is reset at the end because it may point to an erased entry.
void CMacroInfo::RemoveMacrosOfFile(const char* file) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (SameFile(file, it->second->file)) {
            delete it->second;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    cursor_ = rangeEnd_ = entries_.end();
}

void CMacroInfo::RemoveUsesIn(const char* definingFile, const char* useFile) {
    for (auto& [name, m] : entries_) {
        if (!SameFile(definingFile, m->file)) continue;
        // Runs backwards so that an erase does not shift the indices still to be visited.
        for (size_t i = m->uses.size(); i-- > 0;) {
            if (SameFile(useFile, m->uses[i]->file)) {
                delete m->uses[i];
                m->uses.erase(m->uses.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

CMacroNodeInstance* CMacroInfo::GetFirstMacro() {
    cursor_ = entries_.begin();
    rangeEnd_ = entries_.end();
    return cursor_ == rangeEnd_ ? nullptr : cursor_->second;
}

CMacroNodeInstance* CMacroInfo::FindFirstMacro(const char* name) {
    if (!name) throw std::invalid_argument("null macro name");
    // The two bounds enclose every definition of the name, and they are equal when there is none.
    cursor_ = entries_.lower_bound(name);
    rangeEnd_ = entries_.upper_bound(name);
    return cursor_ == rangeEnd_ ? nullptr : cursor_->second;
}

CMacroNodeInstance* CMacroInfo::GetNextMacro() {
    if (cursor_ == rangeEnd_) return nullptr;
    ++cursor_;
    return cursor_ == rangeEnd_ ? nullptr : cursor_->second;
}

CMacroNodeInstance* CMacroInfo::FindFirstMacroInFile(const char* file) {
    cursor_ = entries_.begin();
    rangeEnd_ = entries_.end();
    for (; cursor_ != rangeEnd_; ++cursor_)
        if (SameFile(file, cursor_->second->file)) return cursor_->second;
    return nullptr;
}

CMacroNodeInstance* CMacroInfo::FindNextMacroInFile(const char* file) {
    if (cursor_ == rangeEnd_) return nullptr;
    // Steps past the last hit before comparing, otherwise the same macro would be returned again.
    for (++cursor_; cursor_ != rangeEnd_; ++cursor_)
        if (SameFile(file, cursor_->second->file)) return cursor_->second;
    return nullptr;
}

// Takes the column before the line, the reverse of MatchesPosition.
int CMacroInfo::FindMacroAtPosition(const char* name, const char* file, int column, int line,
                                    std::string* defFile, int* defLine, int* defColumn) {
    for (CMacroNodeInstance* m = FindFirstMacro(name); m; m = GetNextMacro())
        if (m->MatchesPosition(file, line, column, defFile, defLine, defColumn)) return 1;
    return 0;
}

void CMacroInfo::DumpMacroTable(std::FILE* out) const {
    auto line = [out](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), out);
        std::fwrite("\r\n", 1, 2, out);
    };
    line("================Macro Define================");
    for (const auto& [name, m] : entries_) {
        std::string def;
        m->GetDefinitionText(def);
        line(def + "   (" + std::to_string(m->line) + "   " + std::to_string(m->column) + "   " + m->file + ")");
    }
    line("================End Macro Define================");
    std::fflush(out);
}
