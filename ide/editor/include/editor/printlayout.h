// The page layout of printed text: the page margins kept in "EDIT\PageSetup", the print font's
// scaling, the print area inside a page and the split of the lines into pages. The printer itself
// is the window layer's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace editor {

// Hundredths of a millimetre.
struct PageMargins {
    int left = 1000, right = 1000, top = 1000, bottom = 1000;
    bool operator==(const PageMargins&) const = default;
};
PageMargins LoadPageMargins();
void SavePageMargins(const PageMargins& margins);

struct PrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PrintRect&) const = default;
};

// a × b / c rounded to the nearest integer (halves away from zero).
int MulDiv(int a, int b, int c);
// A screen font measure on the printer, at half size.
int ScaleToPrinter(int value, int printerDpi, int screenDpi);
// The page rectangle less the margins (device units) and the header and footer bands.
PrintRect PrintArea(PrintRect page, PrintRect marginsInUnits, int lineHeight, bool header, bool footer);
// The first line of every page: lineHeight(i) is the height line i takes when drawn.
std::vector<int> Paginate(int lineCount, const std::function<int(int)>& lineHeight, const PrintRect& area);
std::string PageFooterText(int page, int pageCount);

} // namespace editor
