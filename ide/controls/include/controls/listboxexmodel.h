// The editable list box's items and its edit cycle, without widgets: CListBoxEx shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace controls {

struct ListItemEx {
    std::string text;
    intptr_t data = 0;
};

class ListBoxExModel {
public:
    std::vector<ListItemEx> items;
    int current = -1;    // set by a click
    int edited = -1;     // -1: no edit in progress
    int selected = -1;
    bool editingAllowed = true;
    bool movingAllowed = true;

    int Count() const { return static_cast<int>(items.size()); }
    bool Editing() const { return edited >= 0; }

    // Starts an edit; -1 means the current item, an index past the end appends an empty item.
    // False when no edit starts.
    bool BeginEdit(int index);
    // Ends the edit with the edit box's text: an empty text deletes the item, otherwise the text is
    // stored unless discarding.
    void EndEdit(const std::string& text, bool discard);
    void ReplaceItem(int index, const std::string& text, intptr_t data);
    void SwapItems(int a, int b);
    bool MoveItemUp(int index);
    bool MoveItemDown(int index);
    bool DeleteItem(int index);
};

// The button bar's four buttons (New, Delete, Move Up, Move Down): 22 x 20 each, right-aligned.
struct BuddyButtons {
    static constexpr int kNone = 4;
    // Button under a point of a bar w x h, or kNone.
    static int At(int x, int y, int w, int h);
    static void Rect(int index, int w, int h, int& x, int& y);
    static const char* TooltipText(int index);
};

}  // namespace controls
