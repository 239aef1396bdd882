// CToolTip: the small light-yellow pop-up that shows a short text beside the mouse (the value of
// a variable under the mouse while debugging), a part of it possibly marked in red. It never
// takes the focus; moving the mouse onto it closes it.
#pragma once

#include <QFont>
#include <QWidget>

#include <string>

namespace shellapp {

class SourceView;

class CToolTip : public QWidget {
public:
    explicit CToolTip(QWidget* owner);

    // The text (lines split at line feeds) and its marked part; equal ends mark nothing.
    void SetText(const QString& text, int markStart = 0, int markEnd = 0);
    // Placed below a point of the owner (its client coordinates), sized for the text.
    void MoveTo(const QPoint& ownerPoint);
    void ShowIfText();
    void Hide();
    // The text emptied, the window left as it stands (a shown tip stays until it is hidden).
    void ForgetText();

    const QString& Text() const { return text_; }
    bool Shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Layout();
    QWidget* owner_;
    QString text_;
    QPoint position_;
    QFont font_;
    int markStart_ = 0, markEnd_ = 0;
    bool shown_ = false;
};

// The variable under the mouse in a source view (outside the margin and comments), shown with its
// value in the view's tip as the mouse moves onto it, for a second.
void AttachValueTip(SourceView* view);
// The view's tip; null before one was attached.
CToolTip* ValueTipOf(SourceView* view);
// What the tip shows for the word at a text position of a view (line and character from 0), or
// for the text selected on that line when not empty: set by the debugger; empty shows nothing.
using ValueTipTextFn = std::string (*)(SourceView* view, int line, int character, const std::u16string& selected);
void SetValueTipText(ValueTipTextFn text);
// Whether the view shows value tips now (the debugger's conditions); while it does, the mouse
// brings no hover tip. Set by the debugger.
using ValueTipsShownFn = bool (*)(SourceView* view);
void SetValueTipsShown(ValueTipsShownFn shown);
bool ValueTipsShownIn(SourceView* view);


} // namespace shellapp
