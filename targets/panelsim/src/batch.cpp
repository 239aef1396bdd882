// The matrix definition (.def) and add-item batch (.bth) files of the panel document.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "document.h"
#include "files.h"
#include "state.h"

namespace panelsim {

namespace {

// The pieces of a text as a line reader of 255 characters takes them: a longer line is
// several pieces, each with the line end only on its last.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        size_t stop = end == std::string::npos ? text.size() : end + 1;
        stop = std::min(stop, at + 255);
        out.push_back(text.substr(at, stop - at));
        at = stop;
    }
    return out;
}

std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> out;
    size_t at = 0;
    constexpr std::string_view seps = " <=>,\t\r\n";
    while (at < line.size()) {
        at = line.find_first_not_of(seps, at);
        if (at == std::string_view::npos) break;
        size_t end = line.find_first_of(seps, at);
        if (end == std::string_view::npos) end = line.size();
        out.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// A decimal integer from the start of the token: optional sign and digits, 0 without digits;
// beyond the int range it stops at the range's end.
int Number(const std::string& token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    long long v = 0;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
        v = v * 10 + (token[i] - '0');
        if (v > INT_MAX) v = INT_MAX + 1LL;
    }
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool StartsWithDigit(const std::string& token) {
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0]));
}

// Whether the text is the four numbers of a panel editor line: "n, n, n, n", then optionally a
// comment from ";", then only the line end.
bool IsEditorNumbers(std::string_view rest) {
    size_t i = 0;
    auto blanks = [&] {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    };
    for (int field = 0; field < 4; ++field) {
        blanks();
        if (field > 0) {
            if (i >= rest.size() || rest[i] != ',') return false;
            ++i;
            blanks();
        }
        if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) ++i;
        size_t digits = i;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
        if (i == digits) return false;
    }
    blanks();
    if (i < rest.size() && rest[i] == ';') return true;
    return rest.find_first_not_of("\r\n", i) == std::string_view::npos;
}

// A pattern name with blanks, as the panel editor writes it: the line's text up to a blank
// before the four numbers. Every such split is tried, the first naming a file is taken, and the
// tokens are the name followed by those of the rest of the line.
std::optional<std::vector<std::string>> TokensWithBlankName(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    for (size_t at = line.find(' ', start); at != std::string_view::npos; at = line.find(' ', at + 1)) {
        if (line[at - 1] == ' ' || line[at - 1] == '\t' || !IsEditorNumbers(line.substr(at))) continue;
        std::string name(line.substr(start, at - start));
        if (!IsFile(name)) continue;
        std::vector<std::string> out{name};
        std::vector<std::string> rest = Tokens(line.substr(at));
        out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return out;
    }
    return std::nullopt;
}

struct Cell {
    int com = -1, seg = -1;
};

// The largest matrix any cell size can draw.
constexpr int64_t kMaxCells = 600LL * 800;

} // namespace

int CPANELSIMDoc::ApplyMatrixDefinition(const std::string& path) {
    std::string text;
    if (!IsFile(path) || !ReadWholeFile(path, text)) {
        ShowMessage("Error 0026 : Unable to open the matrix definition file : " + path);
        return 0;
    }
    int rows = 0, cols = 0;
    bool setUp = false;
    std::vector<Cell> cells;
    for (const std::string& line : Pieces(text)) {
        std::vector<std::string> t = Tokens(line);
        if (t.empty() || t[0][0] == ';') continue;
        char first = t[0][0];
        bool ok = true;
        if (first == 'R' || first == 'r' || first == 'C' || first == 'c') {
            if (setUp) continue;
            if (t.size() < 2 || !(StartsWithDigit(t[1]) || t[1][0] == '-' || t[1][0] == '+')) {
                ok = false;
            } else {
                (first == 'R' || first == 'r' ? rows : cols) = Number(t[1]);
                if (rows > 0 && cols > 0) {
                    if (int64_t{rows} * cols > kMaxCells) {
                        ok = false;
                    } else {
                        cells.assign(static_cast<size_t>(rows) * cols, Cell{});
                        setUp = true;
                    }
                }
            }
        } else if (std::isdigit(static_cast<unsigned char>(first))) {
            int row = Number(t[0]);
            if (!setUp || t.size() < 4) {
                ok = false;
            } else {
                int col = Number(t[1]), com = Number(t[2]), seg = Number(t[3]);
                if (row >= rows || col < 0 || col >= cols || com >= 64 || seg >= 128) {
                    ok = false;
                } else {
                    Cell& cell = cells[static_cast<size_t>(row) * cols + col];
                    cell = (com < 0 || seg < 0) ? Cell{} : Cell{com, seg};
                }
            }
        } else {
            ok = false;
        }
        if (!ok) {
            ShowMessage("Error 0027 : Unable to process the matrix definition file : " + t[0]);
            return 0;
        }
    }
    if (!setUp) rows = cols = 0;
    int index = ChooseCellSize(rows, cols);
    if (index == 0) return 0;
    int side = CellSide(index);
    m_nPanelWidth = side * cols;
    m_nPanelHeight = side * rows;
    if (!m_pPanel) return 0;
    m_pPanel->Resize(m_nPanelWidth, m_nPanelHeight, m_pGrid);
    const SharedState& s = Shared();
    // The cell picture is the one ChooseCellSize wrote, by the name it wrote it under.
    const std::string cellName = "Grid.bmp";
    for (int r = 0; r < rows; ++r) {
        int y = m_nPanelHeight - (r + 1) * side;
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = cells[static_cast<size_t>(r) * cols + c];
            if (cell.com < 0) continue;
            if (!s.Permitted(cell.com, cell.seg)) {
                ShowMessage(MaskMessage(cell.com, cell.seg));
                break;
            }
            m_pPanel->RemoveItem(cell.seg, cell.com);
            auto bitmap = std::make_unique<BMP_File>();
            bitmap->ReadFile(JoinPath(s.g_strPatternDir, cellName));
            m_pPanel->AddItem(std::make_unique<CItem>(cellName, cell.seg, cell.com, c * side, y, std::move(bitmap)));
        }
    }
    return 1;
}

bool CPANELSIMDoc::ReadBatchFile(const std::string& path) {
    std::string text;
    if (!IsFile(path) || !ReadWholeFile(path, text)) {
        ShowMessage("Error 0028 : Unable to open the add item batch file : " + path);
        return false;
    }
    if (!m_pPanel) return false;
    int number = 0;
    for (const std::string& line : Pieces(text)) {
        ++number;
        std::vector<std::string> t = Tokens(line);
        if (t.empty() || t[0][0] == ';') continue;
        if (!IsFile(t[0])) {
            if (auto named = TokensWithBlankName(line)) t = std::move(*named);
        }
        auto field = [&](size_t i) -> std::optional<int> {
            if (i >= t.size()) return std::nullopt;
            return Number(t[i]);
        };
        std::string reason;
        std::string pattern;
        auto bitmap = std::make_unique<BMP_File>();
        bool comment = false;
        std::optional<int> com, seg, x, y;
        if (!IsFile(t[0]) || !ReadWholeFile(t[0], pattern)) {
            reason = "Fail to open BMP file";
        } else if (t.size() > 1 && t[1][0] == ';') {
            comment = true;
        } else if (t.size() > 1 && !StartsWithDigit(t[1])) {
            reason = "unrecoginzed line";
        } else if (!(com = field(1)) || *com >= m_pPanel->ComCount()) {
            reason = "illegal com";
        } else if (!(seg = field(2)) || *seg < 0 || *seg >= m_pPanel->SegCount()) {
            reason = "illegal segment";
        } else if (!(x = field(3)) || *x < 0 || *x >= m_pPanel->Width()) {
            reason = "illegal X position";
        } else if (!(y = field(4)) || *y < 0 || *y >= m_pPanel->Height()) {
            reason = "illegal Y position";
        } else if (!Shared().Permitted(*com, *seg)) {
            ShowMessage(MaskMessage(*com, *seg));
            reason = "invalid com/segment";
        } else if (bitmap->Read(pattern) != 1) {
            reason = "Fail to open BMP file";
        }
        if (comment) continue;
        if (!reason.empty()) {
            char where[32];
            std::snprintf(where, sizeof where, "\nLine %d: ", number);
            ShowMessage("Error 0029 : Unable to process the add item batch file :" + path + where + line + "\n" + reason);
            return false;
        }
        auto item = std::make_unique<CItem>(t[0], *seg, *com, *x, *y, nullptr);
        if (t.size() >= 9) {
            int left = Number(t[5]), top = Number(t[6]), right = Number(t[7]), bottom = Number(t[8]);
            item->SetArea(left, top, right, bottom);
            int64_t w = int64_t{right} - left, h = int64_t{bottom} - top;
            if (w > 0 && h > 0 && w <= bitmap->Width() && h <= bitmap->Height()) {
                auto part = std::make_unique<BMP_File>();
                part->CreateMono(static_cast<int>(w), static_cast<int>(h));
                part->CopyArea(0, 0, *bitmap, left, top, right, bottom);
                bitmap = std::move(part);
            }
        }
        item->m_pBitmap = std::move(bitmap);
        m_pPanel->RemoveItem(*seg, *com);
        m_pPanel->AddItem(std::move(item));
    }
    m_pPanel->SetAllOn();
    m_pPanel->Render();
    SetModifiedFlag();
    return true;
}

bool CPANELSIMDoc::WriteBatchFile(const std::string& path) const {
    std::string out;
    if (m_pPanel) {
        for (const auto& item : m_pPanel->Items()) {
            char numbers[160];
            std::snprintf(numbers, sizeof numbers, ", %d, %d, %d, %d,%d,%d,%d,%d\r\n", item->m_nCom, item->m_nSeg,
                          item->m_nX, item->m_nY, item->m_area[0], item->m_area[1], item->m_area[2], item->m_area[3]);
            out += item->m_strName + numbers;
        }
    }
    if (!WriteWholeFile(path, out)) {
        ShowMessage("Unable to create the add item batch file : " + path);
        return false;
    }
    return true;
}

} // namespace panelsim
