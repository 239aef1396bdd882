/*
 * Finds the text to complete before the cursor, builds the completion list for such text and
 * locates the call being typed. CompletionTextBefore cuts out a chain such as "obj.", the form
 * that Update splits at its last member operator to choose between visible names and members.
 * Update filters, sorts and selects, and Selected, Move and Select then work on its result.
 * FindCallStart scans backwards for the open call and counts arguments from 0, the same numbering
 * ParameterEmphasis takes.
 */
#include "editor/completion.h"

#include <algorithm>

namespace editor {

namespace {

bool IsNameChar(char16_t c) {
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(std::u16string_view name, std::u16string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(name[i]) != Lower(prefix[i])) return false;
    return true;
}

} // namespace

int CompletionIcon(int kind, bool macroWithParameters) {
    switch (kind) {
    case 3: case 4: return 0;
    case 2: return 1;
    case 5: return macroWithParameters ? 1 : 4;
    case 8: return 4;
    case 6: case 7: return 3;
    case 1: case 9: return 2;
    default: return -1;
    }
}

std::u16string& CompletionList::LastFailedPrefix() {
    static std::u16string prefix;
    return prefix;
}

bool CompletionList::Update(std::u16string_view typed, const std::string& path, int line,
                            const CompletionSource& source) {
    std::u16string& failed = LastFailedPrefix();
    std::u16string text(typed);
    // A longer word than one that found nothing finds nothing either.
    if (!failed.empty() && failed.size() < text.size() && text.compare(0, failed.size(), failed) == 0) return shown_;
    // Recorded as failed up front and cleared at the end if something is selected, so the early
    // returns below leave it set. The raw text is stored, before "->" becomes ".", because it is
    // compared with raw text.
    failed = text;
    for (size_t at; (at = text.find(u"->")) != std::u16string::npos;) text.replace(at, 2, u".");
    shown_ = false;
    if (text.empty()) return false;
    items_.clear();
    selection_ = -1;
    longest_ = 0;
    std::optional<std::vector<CompletionItem>> found;
    size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos) {
        if (source.visible) found = source.visible(path, line);
    } else {
        // For "a.b->c", by now "a.b.c", members are asked for "a.b" and the filter is "c". The
        // view points into text, so the call must finish before the erase below.
        if (source.members) found = source.members(path, line, std::u16string_view(text).substr(0, dot));
        text.erase(0, dot + 1);
    }
    if (!found) return false;
    for (CompletionItem& item : *found) {
        if (!StartsWithNoCase(item.name, text)) continue;
        longest_ = std::max(longest_, item.name.size());
        items_.push_back(std::move(item));
    }
    // Names sort by code unit, which puts ASCII capitals before lower case; the stable sort leaves
    // items of equal name in the order the source gave them.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const CompletionItem& a, const CompletionItem& b) { return a.name < b.name; });
    for (size_t i = 0; i < items_.size(); ++i)
        if (StartsWithNoCase(items_[i].name, text)) {
            selection_ = static_cast<int>(i);
            break;
        }
    // After "obj." the word to match is empty, so the list counts as shown even when it has no
    // items; a non-empty word with no match hides it.
    shown_ = selection_ >= 0 || text.empty();
    if (selection_ >= 0) failed.clear();
    return shown_;
}

const CompletionItem* CompletionList::Selected() const {
    return selection_ >= 0 && selection_ < static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(selection_)]
                                                                           : nullptr;
}

void CompletionList::Move(int step) {
    if (items_.empty()) return;
    Select(std::clamp(selection_ + step, 0, static_cast<int>(items_.size()) - 1));
}

void CompletionList::Select(int index) {
    if (index >= 0 && index < static_cast<int>(items_.size())) selection_ = index;
}

std::optional<CallStart> FindCallStart(const std::function<std::u16string(int line)>& lineText, int line,
                                       int column) {
    int depth = 0;
    int argument = 0;
    for (int l = line; l >= 0; --l) {
        std::u16string text = lineText(l);
        int from = l == line ? std::min(column, static_cast<int>(text.size())) : static_cast<int>(text.size());
        for (int i = from - 1; i >= 0; --i) {
            char16_t c = text[static_cast<size_t>(i)];
            char16_t before = i > 0 ? text[static_cast<size_t>(i - 1)] : 0;
            if ((c == u'"' || c == u'\'') && before == u'\\') {
                --i;
                continue;
            }
            if ((c == u'/' || c == u'*') && before == u'/') return std::nullopt;
            if (c == u';') return std::nullopt;
            if (c == u'(') {
                // Closing brackets take depth below zero and their openers bring it back, so 1 is
                // reached at the bracket left open. For "f(a, g(b, c), " with the cursor at the
                // end, the comma inside g is seen at depth -1 and skipped, giving the bracket at 1
                // and argument 2.
                if (++depth == 1) return CallStart{l, i, argument};
            } else if (c == u')') {
                --depth;
            } else if (c == u',' && depth == 0) {
                ++argument;
            }
        }
    }
    return std::nullopt;
}

// Returns a half-open range. For "f(int a, int b)", index 1 gives {8, 14}, leading space included,
// and index 2 gives the empty {15, 15}.
std::pair<int, int> ParameterEmphasis(std::u16string_view text, int index) {
    size_t open = text.find(u'(');
    if (open == std::u16string_view::npos) return {0, 0};
    int first = static_cast<int>(open) + 1;
    int n = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != u',' && text[i] != u')') continue;
        if (n == index) return {first, static_cast<int>(i)};
        ++n;
        first = static_cast<int>(i) + 1;
        if (text[i] == u')') break;
    }
    return {first, static_cast<int>(text.size())};
}

std::u16string ExpressionAt(std::u16string_view line, int at, int* start) {
    if (at < 0 || at >= static_cast<int>(line.size()) || !IsNameChar(line[static_cast<size_t>(at)])) return {};
    size_t end = static_cast<size_t>(at);
    while (end < line.size() && IsNameChar(line[end])) ++end;
    size_t first = static_cast<size_t>(at);
    for (;;) {
        while (first > 0 && IsNameChar(line[first - 1])) --first;
        if (first >= 1 && line[first - 1] == u'.') {
            // A dot with no name character before it isn't joined on: in "f().x" the result for x
            // is "x".
            if (first < 2 || !IsNameChar(line[first - 2])) break;
            --first;
        } else if (first >= 2 && line[first - 1] == u'>' && line[first - 2] == u'-') {
            if (first < 3 || !IsNameChar(line[first - 3])) break;
            first -= 2;
        } else {
            break;
        }
    }
    if (start) *start = static_cast<int>(first);
    return std::u16string(line.substr(first, end - first));
}

// Unlike ExpressionAt, this stops at the column and accepts an empty word after an operator, so
// "obj." at column 4 comes back whole. The operators stay as typed.
std::u16string CompletionTextBefore(std::u16string_view line, int column, int* start) {
    size_t end = static_cast<size_t>(std::clamp(column, 0, static_cast<int>(line.size())));
    size_t first = end;
    for (;;) {
        while (first > 0 && IsNameChar(line[first - 1])) --first;
        if (first >= 1 && line[first - 1] == u'.' && first >= 2 && IsNameChar(line[first - 2])) {
            first -= 1;
        } else if (first >= 3 && line[first - 1] == u'>' && line[first - 2] == u'-' && IsNameChar(line[first - 3])) {
            first -= 2;
        } else {
            break;
        }
    }
    if (start) *start = static_cast<int>(first);
    return std::u16string(line.substr(first, end - first));
}

} // namespace editor
