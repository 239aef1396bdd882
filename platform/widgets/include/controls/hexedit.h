// CHexEdit: rows of hexadecimal cells over a byte buffer the owner keeps, with an optional address
// and character column, a block caret, mouse selection, typing over the data and the clipboard.
#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>

#include "controls/hexeditmodel.h"

class QPainter;

namespace controls {

// The clipboard format of raw bytes.
inline constexpr const char* kBinaryDataFormat = "BinaryData";

class CHexEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // fullEditor: the control style with the inset text area, scroll bars, automatic cells per row
    // and a selection that stays visible without the focus; without it all cells lie in one row.
    explicit CHexEdit(QWidget* parent = nullptr, bool fullEditor = true);

    HexEditModel& Model() { return model_; }

    void SetData(int addressBase, int byteLength, uint8_t* buffer, bool repaint = true);
    void SetCaption(const QString& text, bool repaint, int headerMargin);
    void SetSelection(int end, int anchor, bool scrollIntoView);
    bool HasSelection() const { return model_.HasSelection(); }
    virtual void SetReadOnly(bool readOnly, bool repaint = true);
    void EnsureVisible(int first, int last, bool repaint);
    int ComputeChecksum() const { return model_.ComputeChecksum(); }
    // Layout after the owner changed members of the model.
    void Relayout();

    void Copy();
    void Cut();
    void Paste();
    void SelectAll();

    // The caret box in viewport coordinates, empty when no caret shows.
    QRect CaretRect() const;

signals:
    // A typed character was stored.
    void charTyped();
    void byteChanged(int byteIndex, int value);
    // After byteChanged: the changed bytes at their address (base address + offset).
    void changed(int address, const QByteArray& bytes);

protected:
    virtual void DrawHex(QPainter& p);
    virtual void DrawAscii(QPainter& p);
    virtual bool OnCharInput(char32_t ch);
    virtual void MoveCaret(int cellDelta, int nibbleDelta);
    virtual int HitTest(const QPoint& pt, int& cell, int& nibble);

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    HexEditModel model_;
    bool fullEditor_;
    bool syncing_ = false;
    void UpdateScrollBars();
    void DrawAddressHeading(QPainter& p, int x0, int y);
    void DrawBand(QPainter& p, int x0, int pitch, int charsPerCell, bool hex);
};

// The data grid of the RAM pane: cells shown in hexadecimal or decimal (signed or unsigned) of
// one, two or four bytes, chosen on its context menu.
class CHexDecEdit : public CHexEdit {
    Q_OBJECT
public:
    explicit CHexDecEdit(QWidget* parent = nullptr);
    void SetRadix(int radix);
    void SetCellSize(int bytes);
    void SetSigned(bool on);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// An edit box of at most a set number of hexadecimal digits, in upper case: a keystroke that would
// pass the limit or put another character before the caret is taken back.
class CHexIDEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHexIDEdit(QWidget* parent = nullptr, int maxDigits = 4);
    void SetMaxDigits(int n) { maxDigits_ = n; }
    int MaxDigits() const { return maxDigits_; }

private:
    void OnEdited(const QString& text);
    QString accepted_;
    int maxDigits_;
};

}  // namespace controls
