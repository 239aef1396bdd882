// The voice ROM editor's grid with in-place editing: per column (and, for chosen columns, per
// row by the text of a key column) a click or a double click lays an edit box or a drop-down list
// over the cell; leaving the editor commits its text and tells the owner.
#pragma once

#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace voicebench {

class CMyListControl : public QTableWidget {
public:
    // Editor kinds: bits 0 to 3 say which editor (1 edit box, 2 drop-down list, else the row kind
    // table's), bits 4 to 7 what opens it (0 a click, 1 a double click).
    static constexpr unsigned kEdit = 1;
    static constexpr unsigned kDropDown = 2;
    static constexpr unsigned kDoubleClick = 0x10;

    explicit CMyListControl(QWidget* parent = nullptr);
    void InsertColumn(int index, const QString& heading, int width, unsigned kind);
    // Row kinds keyed by `keyColumn`: a row whose key text is names[i] (any case) gets, for column
    // keyColumn + 1 + k, the editor values[i][k].
    void SetRowKinds(int keyColumn, std::vector<std::string> names, std::vector<std::vector<unsigned>> values);
    void ClearRowKinds();
    // The drop-down list's entries, the one the current cell's text starts (any case) selected.
    void FillCombo(const std::vector<std::string>& texts);
    std::string GetCellText(int row, int column) const;
    void SetCellText(int row, int column, const std::string& text);
    int GetCurRow() const { return m_nCurRow; }
    int GetCurCol() const { return m_nCurCol; }
    void ResetCurRow() { m_nCurRow = -1; }
    // What a click (or, with kDoubleClick, a double click) on the cell does; row -1 is outside
    // the rows.
    void ClickCell(int row, int column, unsigned trigger = 0);

    // The owner hears of every click (row -1 outside the rows) after the grid opened its editor,
    // and of every committed change.
    std::function<void(int row, int column)> onClick;
    std::function<void(int row, int column)> onDoubleClick;
    std::function<void()> onChange;

    QLineEdit* Edit() const { return m_edit; }
    QComboBox* Combo() const { return m_combo; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BeginCellEdit(unsigned trigger);
    void ShowEditor(unsigned kind, const QRect& cell, const QString& text);
    void CommitEdit();
    void CommitCombo();
    void Changed();

    bool m_doubleClicked = false;
    int m_nCurRow = -1;
    int m_nCurCol = -1;
    int m_nKeyColumn = 0;
    std::vector<std::string> m_rowKindNames;
    std::vector<std::vector<unsigned>> m_rowKinds;
    std::vector<unsigned> m_arrColumnKinds;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
};

} // namespace voicebench
