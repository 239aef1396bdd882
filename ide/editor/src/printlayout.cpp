/*
 * Keeps the page margins in the editor profile and works out how text lines fall on printed pages.
 * ScaleToPrinter converts lengths through MulDiv, PrintArea takes margins and header or footer
 * bands off the page, and Paginate fills the area that is left.
 */
#include "editor/printlayout.h"

#include <cstdint>

#include "editor/settingsstore.h"

namespace editor {

PageMargins LoadPageMargins() {
    CSettingsStore& p = EditorProfile();
    return {p.GetInt("EDIT\\PageSetup", "LeftMargin", 1000), p.GetInt("EDIT\\PageSetup", "RightMargin", 1000),
            p.GetInt("EDIT\\PageSetup", "TopMargin", 1000), p.GetInt("EDIT\\PageSetup", "BottomMargin", 1000)};
}

void SavePageMargins(const PageMargins& m) {
    CSettingsStore& p = EditorProfile();
    p.WriteInt("EDIT\\PageSetup", "LeftMargin", m.left);
    p.WriteInt("EDIT\\PageSetup", "RightMargin", m.right);
    p.WriteInt("EDIT\\PageSetup", "TopMargin", m.top);
    p.WriteInt("EDIT\\PageSetup", "BottomMargin", m.bottom);
}

// The product is formed in 64 bits so that it cannot overflow, and halves round away from zero: 7
// * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t n = static_cast<int64_t>(a) * b;
    int64_t d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return static_cast<int>(q);
}

int ScaleToPrinter(int value, int printerDpi, int screenDpi) {
    if (value == 0) return 0;
    // The divisor is doubled, so 100 at 600 and 96 dpi gives 60000 / 192, rounded to 313.
    return MulDiv(value, printerDpi, 2 * screenDpi);
}

PrintRect PrintArea(PrintRect page, PrintRect m, int lineHeight, bool header, bool footer) {
    PrintRect a{page.left + m.left, page.top + m.top, page.right - m.right, page.bottom - m.bottom};
    // A band is one and a half lines, rounded down: a height of 15 gives 22.
    int band = lineHeight + lineHeight / 2;
    if (header) a.top += band;
    if (footer) a.bottom -= band;
    return a;
}

// Returns the index of the first line of each page. With an area of 100 and five lines of 40 the
// result is 0, 2, 4. A line taller than the area still gets a page, so the loop always moves on.
std::vector<int> Paginate(int lineCount, const std::function<int(int)>& lineHeight, const PrintRect& area) {
    std::vector<int> pages{0};
    if (lineCount <= 0) return pages;
    int y = area.top + lineHeight(0);
    for (int i = 1; i < lineCount; ++i) {
        int h = lineHeight(i);
        if (y + h > area.bottom) {
            pages.push_back(i);
            y = area.top + h;
        } else {
            y += h;
        }
    }
    return pages;
}

std::string PageFooterText(int page, int pageCount) {
    return "Page " + std::to_string(page) + "/" + std::to_string(pageCount);
}

} // namespace editor
