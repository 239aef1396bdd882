// A buffer with an edit view over it, sized as a window of 80 columns by 20 rows of 8 x 16
// pixels, for the view tests that run without a screen.
#pragma once

#include <string>
#include <vector>

#include "editor/editview.h"
#include "platform/text.h"

namespace edtest {

inline std::u16string U(std::string_view s) { return plat::Utf8ToUtf16(s); }
inline std::string A(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

constexpr int kRow = 16, kCol = 8;

struct Editor {
    editor::CCrystalTextBuffer buffer;
    editor::CCrystalEditView view;

    explicit Editor(const std::vector<std::string>& lines, int visibleRows = 20) {
        buffer.InitNew();
        std::string all;
        for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\r\n" : "") + lines[i];
        buffer.InternalInsertText(nullptr, 0, 0, U(all), nullptr);
        buffer.SetModified(false);
        view.SetTextBuffer(&buffer);
        view.AttachBuffer();
        view.SetFontMetrics(kRow, kCol);
        view.SetClientSize(23 + 80 * kCol, visibleRows * kRow);
        view.SetFocus(true);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < buffer.GetLineCount(); ++i) out.push_back(A(buffer.GetLineChars(i)));
        return out;
    }
    void Type(std::string_view s) {
        for (char16_t c : U(s)) view.OnChar(c == u'\n' ? u'\r' : c);
    }
    void Select(editor::CPoint a, editor::CPoint b) {
        view.SetAnchor(a);
        view.SetCursorPosition(b);
        view.ChangeSelection(a, b);
    }
    void Place(editor::CPoint p) { Select(p, p); }
    // The client point of the middle of a text position's cell (no half-column shift needed).
    editor::MouseState At(editor::CPoint p, bool shift = false, bool ctrl = false, bool alt = false) const {
        int x = 0, y = 0;
        view.TextToClient(p, &x, &y);
        editor::MouseState m;
        m.x = x;
        m.y = y + kRow / 2;
        m.shift = shift;
        m.ctrl = ctrl;
        m.alt = alt;
        return m;
    }
};

} // namespace edtest
