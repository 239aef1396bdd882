/*
 * Keeps four tables keyed by file name: diagnostics by line and column range, the graph of which
 * file includes which, inactive lines, and brace blocks with their levels. The graph's map owns
 * the nodes, while edges are plain pointers stored at both ends, so a change must touch both
 * sides. Diagnostics, included files and blocks are walked with a first call and then next calls
 * that share remembered state, so each table serves one such walk at a time. Changing diagnostics
 * ends their walk, and removing the blocks being walked forgets them.
 */
#include "csense/tables.h"

#include <algorithm>

namespace {

void WriteLine(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fwrite("\r\n", 1, 2, out);
}

bool OnPath(const std::vector<const FileDependMapNode*>& path, const FileDependMapNode* n) {
    return std::find(path.begin(), path.end(), n) != path.end();
}

} // namespace

// ---- diagnostics ----

int DiagnosticTable::InsertDiagnostic(const char* file, int line, uint32_t start, uint32_t end, const char* text,
                                      int kind) {
    if (!file || !*file) return 0;
    // The walk holds an iterator into a line's list, so it is ended before the list can change.
    EndWalk();
    // The key is the line cut to 16 bits. The lookups cut it the same way, so these casts must
    // stay alike.
    auto& list = files_[file][static_cast<uint16_t>(line)];
    DiagnosticRecord rec{start, end, kind, text ? text : ""};
    for (auto it = list.begin(); it != list.end(); ++it) {
        DiagnosticRecord& r = *it;
        // A range that ends before a record starts goes in front of it, which keeps the list in
        // column order for the walk.
        if (end < r.start) {
            list.insert(it, std::move(rec));
            return 1;
        }
        // The new range clashes if it starts inside the record, or starts before it and ends
        // inside it. Against 5..9, both 7..12 and 3..6 clash.
        bool clash = (start >= r.start && start <= r.end) || (start < r.start && end <= r.end);
        if (clash) {
            // On a clash the stored record stays and 0 is returned, except that a new record of
            // kind 0 takes the place of one of kind 1.
            if (r.kind == 1 && kind == 0) {
                r = std::move(rec);
                return 1;
            }
            return 0;
        }
    }
    list.push_back(std::move(rec));
    return 1;
}

int DiagnosticTable::RemoveDiagnostic(const char* file, int line, uint32_t start) {
    if (!file) return 0;
    auto f = files_.find(file);
    if (f == files_.end()) return 0;
    auto l = f->second.find(static_cast<uint16_t>(line));
    if (l == f->second.end()) return 0;
    for (auto it = l->second.begin(); it != l->second.end(); ++it) {
        if (it->start == start) {
            // The walk ends only when a record is really removed; a failed search leaves it
            // running.
            EndWalk();
            l->second.erase(it);
            return 1;
        }
    }
    return 0;
}

void DiagnosticTable::RemoveFileDiagnostics(const std::string& file) {
    EndWalk();
    files_.erase(file);
}

void DiagnosticTable::ClearDiagnostics() {
    EndWalk();
    files_.clear();
}

// Both ends of a range belong to it, so 5..9 matches columns 5 and 9. The first match in the list
// wins; text and kind may be null if not wanted.
int DiagnosticTable::FindDiagnosticAt(const std::string& file, int line, uint32_t column, std::string* text,
                                      int* kind) const {
    auto f = files_.find(file);
    if (f == files_.end()) return 0;
    auto l = f->second.find(static_cast<uint16_t>(line));
    if (l == f->second.end()) return 0;
    for (const auto& r : l->second) {
        if (r.start <= column && column <= r.end) {
            if (text) *text = r.text;
            if (kind) *kind = r.kind;
            return 1;
        }
    }
    return 0;
}

// Only sets the walk up and tells whether the line has records; FindNextLineDiagnostic delivers
// the first of them.
int DiagnosticTable::FindFirstLineDiagnostic(const std::string& file, int line) {
    EndWalk();
    auto f = files_.find(file);
    if (f == files_.end()) return 0;
    auto l = f->second.find(static_cast<uint16_t>(line));
    if (l == f->second.end() || l->second.empty()) return 0;
    walkList_ = &l->second;
    walkPos_ = l->second.begin();
    return 1;
}

int DiagnosticTable::FindNextLineDiagnostic(int* start, int* end, int* kind) {
    if (!walkList_ || walkPos_ == walkList_->end()) return 0;
    if (start) *start = static_cast<int>(walkPos_->start);
    if (end) *end = static_cast<int>(walkPos_->end);
    if (kind) *kind = walkPos_->kind;
    ++walkPos_;
    return 1;
}

// ---- include graph ----

FileDependMapNode* IncludeGraph::Find(const std::string& name) const {
    auto it = nodes_.find(name);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// A null or empty included name just registers the includer as a node. Otherwise both files get
// nodes and the edge is stored at both ends.
void IncludeGraph::AddInclude(const char* includer, const char* included, int line) {
    if (!includer) return;
    auto& from = nodes_[includer];
    if (!from) {
        from = std::make_unique<FileDependMapNode>();
        from->name = includer;
    }
    if (!included || !*included) return;
    auto& to = nodes_[included];
    if (!to) {
        to = std::make_unique<FileDependMapNode>();
        to->name = included;
    }
    FileDependMapNode* a = from.get();
    FileDependMapNode* b = to.get();
    // A repeated include of the same file adds no second edge, so the line of the first one stays.
    if (std::none_of(a->includeList.begin(), a->includeList.end(), [&](const IncludeNode& e) { return e.node == b; }))
        a->includeList.push_back({line, b});
    if (std::none_of(b->beIncludedList.begin(), b->beIncludedList.end(),
                     [&](const IncludeNode& e) { return e.node == a; }))
        b->beIncludedList.push_back({line, a});
}

// Removes the file with its edges, and also the files that nothing else includes any more. If
// b.cpp alone includes a.h, removing b.cpp takes a.h with it; a second includer would keep it.
void IncludeGraph::RemoveFile(const std::string& name) {
    auto it = nodes_.find(name);
    if (it == nodes_.end()) return;
    // The node leaves the map first but lives on in this pointer, because the loops below still
    // walk its lists and compare its address.
    std::unique_ptr<FileDependMapNode> node = std::move(it->second);
    nodes_.erase(it);
    for (auto& [key, other] : nodes_)
        if (other->owner == node.get()) other->owner = nullptr;
    for (const IncludeNode& e : node->beIncludedList) {
        if (e.node == node.get()) continue;
        auto& list = e.node->includeList;
        auto f = std::find_if(list.begin(), list.end(), [&](const IncludeNode& r) { return r.node == node.get(); });
        if (f != list.end()) list.erase(f);
    }
    for (const IncludeNode& e : node->includeList) {
        FileDependMapNode* y = e.node;
        if (y == node.get()) continue;
        auto& list = y->beIncludedList;
        auto f = std::find_if(list.begin(), list.end(), [&](const IncludeNode& r) { return r.node == node.get(); });
        if (f != list.end()) list.erase(f);
        // A file left with only itself as includer counts as unused too. A later entry of this
        // loop can't be destroyed by the recursion, since it still lists the removed node as an
        // includer until its turn comes.
        if (list.empty() || (list.size() == 1 && list[0].node == y)) RemoveFile(y->name);
    }
}

// Depth-first search along includeList. path holds the files of the current branch, so an include
// cycle is not followed twice; it is restored before each return, which lets callers reuse the
// vector.
bool IncludeGraph::Reaches(const FileDependMapNode* from, const FileDependMapNode* to,
                           std::vector<const FileDependMapNode*>& path) const {
    path.push_back(from);
    for (const IncludeNode& e : from->includeList) {
        if (e.node == to) {
            path.pop_back();
            return true;
        }
        if (!OnPath(path, e.node) && Reaches(e.node, to, path)) {
            path.pop_back();
            return true;
        }
    }
    path.pop_back();
    return false;
}

int IncludeGraph::Includes(const std::string& from, const std::string& to) const {
    const FileDependMapNode* a = Find(from);
    const FileDependMapNode* b = Find(to);
    if (!a || !b) return 0;
    std::vector<const FileDependMapNode*> path;
    return Reaches(a, b, path) ? 1 : 0;
}

// Lists files in the order of a depth-first walk. Only the current branch is checked for repeats,
// so a file reached two ways appears twice: if a includes b and c, and both include d, the list is
// b, d, c, d.
void IncludeGraph::CollectDown(const FileDependMapNode* n, std::vector<const FileDependMapNode*>& path,
                               std::vector<std::string>& list) const {
    path.push_back(n);
    for (const IncludeNode& e : n->includeList) {
        if (OnPath(path, e.node)) continue;
        list.push_back(e.node->name);
        CollectDown(e.node, path, list);
    }
    path.pop_back();
}

void IncludeGraph::CollectIncludedFiles(const std::string& from, std::vector<std::string>& list) const {
    const FileDependMapNode* n = Find(from);
    if (!n) return;
    std::vector<const FileDependMapNode*> path;
    CollectDown(n, path, list);
}

// Returns whether it added a name. An includer that yields nothing further up is itself a root and
// is added by its caller; this also ends a cycle whose includers are already on the path.
bool IncludeGraph::CollectUp(const FileDependMapNode* n, std::vector<const FileDependMapNode*>& path,
                             std::vector<std::string>& list) const {
    if (n->beIncludedList.empty()) return false;
    size_t before = list.size();
    path.push_back(n);
    for (const IncludeNode& e : n->beIncludedList) {
        if (OnPath(path, e.node)) continue;
        if (!CollectUp(e.node, path, list)) list.push_back(e.node->name);
    }
    path.pop_back();
    return list.size() != before;
}

// The result of CollectUp is not used here, so a file that nobody includes gives an empty list,
// not its own name.
void IncludeGraph::CollectRootFiles(const std::string& from, std::vector<std::string>& list) const {
    const FileDependMapNode* n = Find(from);
    if (!n) return;
    std::vector<const FileDependMapNode*> path;
    CollectUp(n, path, list);
}

int IncludeGraph::GetIncludeLine(const std::string& from, const std::string& to, int* line) const {
    const FileDependMapNode* a = Find(from);
    const FileDependMapNode* b = Find(to);
    if (!a || !b) return 0;
    std::vector<const FileDependMapNode*> path;
    // Finds the first include in from that is the target or leads to it, and gives the line of
    // that include, not of a deeper one. An include of from itself is not followed.
    for (const IncludeNode& e : a->includeList) {
        if (e.node == b || (e.node != a && Reaches(e.node, b, path))) {
            if (line) *line = e.line;
            return 1;
        }
    }
    return 0;
}

int IncludeGraph::GetFirstIncludedFile(std::string* name) {
    walkDone_ = false;
    walkAfter_.clear();
    auto it = nodes_.begin();
    for (; it != nodes_.end(); ++it) {
        if (!it->second->beIncludedList.empty()) {
            walkAfter_ = it->first;
            if (name) *name = it->first;
            return 1;
        }
    }
    walkDone_ = true;
    if (name) name->clear();
    return 0;
}

int IncludeGraph::GetNextIncludedFile(std::string* name) {
    if (!walkDone_) {
        // Goes on from the last name instead of a kept iterator, so files may be added or removed
        // between two calls. walkDone_ then holds the end until the walk is started again.
        for (auto it = nodes_.upper_bound(walkAfter_); it != nodes_.end(); ++it) {
            if (!it->second->beIncludedList.empty()) {
                walkAfter_ = it->first;
                if (name) *name = it->first;
                return 1;
            }
        }
    }
    walkDone_ = true;
    if (name) name->clear();
    return 0;
}

int IncludeGraph::IsIncludedFile(const std::string& file) const {
    const FileDependMapNode* n = Find(file);
    return n && !n->beIncludedList.empty() ? 1 : 0;
}

void IncludeGraph::DumpIncludeGraph(std::FILE* out) const {
    WriteLine(out, "================File Depend================");
    size_t i = 0;
    for (const auto& [key, n] : nodes_) {
        WriteLine(out, n->name);
        WriteLine(out, "[Include]");
        for (const IncludeNode& e : n->includeList) WriteLine(out, std::to_string(e.line) + "   " + e.node->name);
        WriteLine(out, "[Be Included]");
        for (const IncludeNode& e : n->beIncludedList)
            WriteLine(out, std::to_string(e.line) + "   " + e.node->name);
        if (++i < nodes_.size()) WriteLine(out, std::string(39, '-'));
    }
    WriteLine(out, "================End File Depend================");
    std::fflush(out);
}

// ---- inactive lines ----

void SkipLineTable::AddSkipLine(const std::string& file, unsigned line) {
    FileLines& f = files_[file];
    // top is the highest line so far, so a larger one can't be in the list and the search is
    // skipped. Lines that arrive in rising order are therefore added without a scan.
    if (!f.lines.empty() && line <= f.top && std::find(f.lines.begin(), f.lines.end(), line) != f.lines.end()) return;
    f.lines.push_back(line);
    f.top = std::max(f.top, line);
}

// Points to the table's own list, in order of arrival; null means that the file has no entry.
const std::vector<unsigned>* SkipLineTable::GetSkipLines(const std::string& file) const {
    auto it = files_.find(file);
    return it == files_.end() ? nullptr : &it->second.lines;
}

int SkipLineTable::IsSkipLine(const std::string& file, unsigned line) const {
    auto* lines = GetSkipLines(file);
    return lines && std::find(lines->begin(), lines->end(), line) != lines->end() ? 1 : 0;
}

void SkipLineTable::DumpSkipLines(std::FILE* out) const {
    WriteLine(out, "================Skip Line================");
    for (const auto& [file, f] : files_) {
        WriteLine(out, "[" + file + "]");
        std::string text;
        for (unsigned l : f.lines) text += std::to_string(l) + " ";
        WriteLine(out, text);
    }
    WriteLine(out, "================End Skip Line================");
    std::fflush(out);
}

// ---- brace blocks ----

void BlockTable::BeginBlock(const std::string& file, int start, int level) {
    FileBlocks& f = files_[file];
    // Open blocks are kept as indexes into nodes, which stay right when that list grows. The end
    // of -1 marks the block as open.
    f.open[level].push_back(f.nodes.size());
    f.nodes.push_back({start, -1, level});
}

void BlockTable::EndBlock(const std::string& file, int end, int level) {
    auto it = files_.find(file);
    if (it == files_.end()) return;
    auto open = it->second.open.find(level);
    if (open == it->second.open.end() || open->second.empty()) return;
    // Closes the block that has been open longest on this level. An end without an open block is
    // ignored above.
    it->second.nodes[open->second.front()].end = end;
    // An end of -1 leaves the block open, for the next end to close.
    if (end != -1) open->second.pop_front();
}

int BlockTable::FindEnclosingBlock(const std::string& file, int line, int level, int* start) const {
    auto it = files_.find(file);
    if (it == files_.end()) return 0;
    for (const ScopeNode& s : it->second.nodes) {
        if (s.start < line && s.level == level - 1 && (s.end == -1 || s.end > line)) {
            if (start) *start = s.start;
            return 1;
        }
    }
    return 0;
}

BlockPosition BlockTable::NextClosed(const std::vector<ScopeNode>& list, size_t from) const {
    // A position is the index plus 1, which leaves 0 free to mean that no block is left. Blocks
    // still open are passed over because they have no length yet.
    for (size_t i = from; i < list.size(); ++i)
        if (list[i].end != -1) return static_cast<BlockPosition>(i + 1);
    return 0;
}

BlockPosition BlockTable::GetFirstBlock(const std::string& file) {
    auto it = files_.find(file);
    if (it == files_.end()) return 0;
    remembered_ = &it->second.nodes;
    return NextClosed(it->second.nodes, 0);
}

// Delivers the block at the position and moves the position to the next closed one, so the caller
// loops until it is 0. GetFirstBlock must come first, as it chooses the list. A block from 3 to 20
// has length 17.
void BlockTable::GetNextBlock(BlockPosition* position, int* start, int* level, int* length) const {
    if (!remembered_ || !position || *position <= 0) return;
    size_t i = static_cast<size_t>(*position - 1);
    if (i >= remembered_->size()) {
        *position = 0;
        return;
    }
    const ScopeNode& s = (*remembered_)[i];
    if (start) *start = s.start;
    if (level) *level = s.level;
    if (length) *length = s.end - s.start;
    *position = NextClosed(*remembered_, i + 1);
}

void BlockTable::RemoveFile(const std::string& file) {
    auto it = files_.find(file);
    if (it == files_.end()) return;
    // The list is about to be destroyed, so a walk over it must not keep pointing there. A walk
    // over another file goes on.
    if (remembered_ == &it->second.nodes) remembered_ = nullptr;
    files_.erase(it);
}

void BlockTable::ClearBlocks() {
    files_.clear();
    remembered_ = nullptr;
}
