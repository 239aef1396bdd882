// The source view's typing aids without their windows: the completion list of the symbols that
// start with the word being typed (or of a structure's members after "." and "->"), the call whose
// argument list the cursor is in with the argument it is at, the emphasis of that argument in the
// parameter tip, and the expression under a point.
//
// The list holds copies of what the symbol records said when it was filled (name, kind, icon and
// declaration text), never the records themselves: a parse that replaces the records while the
// list is shown leaves it whole.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct CompletionItem {
    std::u16string name;
    int kind = 0;        // the class view's symbol kinds: 1 variable, 2 function, 3 structure, ...
    int icon = -1;       // -1: none
    std::u16string tip;  // the declaration text
};

// The class view's image for a symbol kind; -1 for a kind shown without one.
int CompletionIcon(int kind, bool macroWithParameters);

// Where the list's symbols come from, at a line (from 0) of a file; nullopt when the file has no
// parse or the expression names no variable of a structure type.
struct CompletionSource {
    std::function<std::optional<std::vector<CompletionItem>>(const std::string& path, int line)> visible;
    std::function<std::optional<std::vector<CompletionItem>>(const std::string& path, int line,
                                                             std::u16string_view expression)>
        members;
};

class CompletionList {
public:
    static constexpr int kVisibleRows = 10;

    // Fills the list for the text before the cursor; whether it is to be shown. A text that starts
    // with the last one that found nothing is not looked up again.
    bool Update(std::u16string_view text, const std::string& path, int line, const CompletionSource& source);
    void Hide() { shown_ = false; }
    bool Shown() const { return shown_; }

    const std::vector<CompletionItem>& Items() const { return items_; }
    int Selection() const { return selection_; }
    const CompletionItem* Selected() const;
    // Moves the selection by a step, never past either end.
    void Move(int step);
    void Select(int index);
    // The longest name, in characters (the list's width).
    size_t LongestName() const { return longest_; }

    // The last text that found nothing, one for every view of the process.
    static std::u16string& LastFailedPrefix();

private:
    std::vector<CompletionItem> items_;
    int selection_ = -1;
    size_t longest_ = 0;
    bool shown_ = false;
};

// The '(' of the call the cursor is in (line and column from 0) and the index of the argument
// there; nullopt outside a call, after a comment start or a ';' on the way back.
struct CallStart {
    int line = -1;
    int column = -1;
    int argument = 0;
};
std::optional<CallStart> FindCallStart(const std::function<std::u16string(int line)>& lineText, int line,
                                       int column);

// The characters of argument `index` of a parameter tip's text (its first to its last character,
// the end exclusive); past the last argument, to the end of the text.
std::pair<int, int> ParameterEmphasis(std::u16string_view text, int index);

// From the character at `at` back over names, '.' and "->", on to the end of the word there; the
// start in *start. Empty off a name.
std::u16string ExpressionAt(std::u16string_view line, int at, int* start = nullptr);

// The text the completion list looks up for a cursor at `column` of the line: the name before it
// with the member path in front ("p", "p.", "p->x"); where it starts in *start.
std::u16string CompletionTextBefore(std::u16string_view line, int column, int* start = nullptr);

} // namespace editor
