/*
 * Keeps the rows of an editable list together with its selected, current and edited indexes, and
 * places four small buttons beside it. An edit runs from BeginEdit, which sets edited, to EndEdit,
 * which puts it back to -1 and then replaces, deletes or keeps the row. Moving a row is a swap
 * with its neighbour, and the row operations check their index against Count() first.
 */
#include "controls/listboxexmodel.h"

#include <utility>

namespace controls {

bool ListBoxExModel::BeginEdit(int index) {
    if (!editingAllowed || Editing()) return false;
    // Here -1 asks for the current row; if that is negative too, the next check refuses.
    if (index == -1) index = current;
    if (index < 0) return false;
    // However far past the end the index lies, one blank row is added: with 3 rows, index 9 edits
    // new row 3.
    if (index >= Count()) {
        items.push_back({});
        index = Count() - 1;
    }
    selected = current = edited = index;
    return true;
}

void ListBoxExModel::EndEdit(const std::string& text, bool discard) {
    int index = edited;
    edited = -1;
    if (index < 0 || index >= Count()) return;
    // Empty text removes the row even when discard is set, so a new row left blank does not stay.
    if (text.empty()) {
        DeleteItem(index);
        return;
    }
    if (!discard) {
        ReplaceItem(index, text, items[static_cast<size_t>(index)].data);
        selected = index;
    }
}

void ListBoxExModel::ReplaceItem(int index, const std::string& text, intptr_t data) {
    if (index < 0 || index >= Count()) return;
    items[static_cast<size_t>(index)] = {text, data};
}

void ListBoxExModel::SwapItems(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    ListItemEx ia = items[static_cast<size_t>(a)], ib = items[static_cast<size_t>(b)];
    ReplaceItem(a, ib.text, ib.data);
    ReplaceItem(b, ia.text, ia.data);
}

bool ListBoxExModel::MoveItemUp(int index) {
    if (index <= 0 || index >= Count()) return false;
    SwapItems(index, index - 1);
    selected = index - 1;
    return true;
}

bool ListBoxExModel::MoveItemDown(int index) {
    if (index < 0 || index >= Count() - 1) return false;
    SwapItems(index, index + 1);
    selected = index + 1;
    return true;
}

bool ListBoxExModel::DeleteItem(int index) {
    if (index < 0 || index >= Count()) return false;
    items.erase(items.begin() + index);
    // Deleting selected row 2 of 3 moves selected to 1, and to -1 once the list is empty; current
    // is dropped instead of moved.
    if (selected >= Count()) selected = Count() - 1;
    if (current >= Count()) current = -1;
    return true;
}

int BuddyButtons::At(int x, int y, int w, int h) {
    for (int i = 0; i < 4; ++i) {
        int bx, by;
        Rect(i, w, h, bx, by);
        if (x >= bx && x < bx + 22 && y >= by && y < by + 20) return i;
    }
    return kNone;
}

void BuddyButtons::Rect(int index, int w, int h, int& x, int& y) {
    // With w = 200 the buttons start at 112, 134, 156 and 178, the last ending at the right edge.
    x = w - 88 + 22 * index;
    y = (h - 20) / 2;
}

const char* BuddyButtons::TooltipText(int index) {
    static const char* const kTexts[] = {"New", "Delete", "Move Up", "Move Down"};
    return index >= 0 && index < 4 ? kTexts[index] : "";
}

}  // namespace controls
