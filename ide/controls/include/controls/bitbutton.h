// CBitButtonNL: a push button that shows one of up to four pictures by state (normal, pressed,
// pointer over it, disabled) and can draw a caption over them.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>

#include "controls/smallcontrols.h"

namespace controls {

class CBitButtonNL : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitButtonNL(QWidget* parent = nullptr);

    // Takes the faces; false (and no faces) when a given face is unusable. Without a normal face
    // none is set.
    bool SetBitmaps(const QPixmap& normal, const QPixmap& pressed = {}, const QPixmap& hover = {},
                    const QPixmap& disabled = {});
    // The refresh faces: green, blue when pressed, yellow under the pointer, 16 x 16.
    void LoadDefaultBitmaps();
    void FreeBitmaps();

    CBitButtonNL& SetShowText(bool on, bool repaint = true);
    CBitButtonNL& SetFontBold(bool bold, bool repaint = true);
    CBitButtonNL& SetFontName(const QString& face, bool repaint = true);
    CBitButtonNL& SetFontUnderline(bool on, bool repaint = true);
    CBitButtonNL& SetFontItalic(bool on, bool repaint = true);
    CBitButtonNL& SetFontSize(int points, bool repaint = true);
    CBitButtonNL& SetLogFont(const QFont& font, bool repaint = true);
    CBitButtonNL& SetTextShadow(bool on, int dx = 3, int dy = 2, bool repaint = true);
    CBitButtonNL& SetShadowColor(const QColor& color, bool repaint = true);
    CBitButtonNL& SetDisabledEmboss(bool on, bool repaint = true);

    QColor normalColor, pressedColor, hoverColor;
    int alignment = 2;  // 0 one fifth from the left, 1 four fifths, 2 centred

    bool IsHot() const { return hover_; }
    bool HasFace(int face) const { return !faces_[face].isNull(); }
    // The face the button shows now and how.
    FaceChoice CurrentFace() const;
    QSize sizeHint() const override;

protected:
    virtual void DrawBitmap(QPainter& p, const QRect& item, bool pressed, bool disabled);
    virtual void DrawButtonText(QPainter& p, const QString& caption, const QRect& item, bool pressed, bool disabled);
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPixmap faces_[4];
    bool showText_ = false;
    bool emboss_ = true;
    bool shadow_ = false;
    QColor shadowColor_ = Qt::black;
    QPoint shadowOffset_{3, 2};
    QPoint pressedOffset_{1, 1};
    QFont captionFont_;
    bool hover_ = false;
    CBitButtonNL& Changed(bool repaint);
};

}  // namespace controls
