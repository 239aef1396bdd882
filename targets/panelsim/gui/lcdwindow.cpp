/*
 * Shows the panel picture in one of two states, told apart by active_. Docked in a parent, the
 * mouse selects cells and drags their patterns through the editor; floating as a window of its
 * own, it only shows the simulation and asks for it to stop. Float() and Dock() switch between the
 * two, and the window reports to the rest of the program through signals. Widget coordinates run
 * down from the top while pattern positions run up from the bottom, so y is converted on the way
 * in and out.
 */
#include "lcdwindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app.h"
#include "controls/titlefit.h"
#include "editor.h"
#include "state.h"

namespace panelsim {

CWndLcd::CWndLcd(QWidget* parent) : QWidget(parent) {
    // Positions are reported while the pointer merely hovers, which needs moves without a button
    // held.
    setMouseTracking(true);
    refreshTimer.setParent(this);
}

CWndLcd::~CWndLcd() {
    // The channel window's callback holds this pointer, so it must not outlive the widget.
    if (closeWindow_) plat::DestroyChannelWindow(closeWindow_);
}

void CWndLcd::Show(const BMP16_File& picture) {
    const auto& bytes = picture.data();
    image_ = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
    update();
}

void CWndLcd::SetPanelSize(int width, int height) {
    // Kept apart from the widget's own size, which Float() may make wider. The minimum of 1 avoids
    // an empty widget.
    panelSize_ = QSize(std::max(width, 1), std::max(height, 1));
    setFixedSize(panelSize_);
}

void CWndLcd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Floating, the window may be wider than the panel (for its title): the panel in the middle,
    // on its own background.
    const int left = active_ ? 0 : std::max(0, (width() - panelSize_.width()) / 2);
    // The margins take the colour of the picture's top left pixel. A 100 pixel panel in a 160
    // pixel window starts at (160 - 100) / 2 = 30.
    p.fillRect(rect(), left > 0 && !image_.isNull() ? image_.pixelColor(0, 0) : QColor(Qt::white));
    if (!image_.isNull()) p.drawImage(left, 0, image_);
    if (dragging_) {
        // White combined by XOR inverts what lies below, so the frame shows on dark and light
        // pixels alike.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(frame_.adjusted(0, 0, -1, -1));
    }
}

void CWndLcd::mousePressEvent(QMouseEvent* e) {
    if (!active_ || !editor_ || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    CItem* item = editor_->HitTest(at.x(), PanelY(at.y()));
    if (!item) {
        editor_->ClearSelection();
        return;
    }
    emit cellChosen(item->m_nCom, item->m_nSeg);
    // A cell without a bitmap can be chosen but not dragged.
    if (!item->m_pBitmap) return;
    const int w = item->m_pBitmap->Width(), h = item->m_pBitmap->Height();
    // Converts from the bottom edge to the top: in a panel 64 high, a pattern 16 high at y = 8 has
    // its top at 64 - 8 - 16 = 40.
    const int top = panelSize_.height() - item->m_nY - h;
    // Remembers where inside the pattern it was grabbed, so it doesn't jump to the pointer on the
    // first move.
    grab_ = QPoint(at.x() - item->m_nX, at.y() - top);
    frame_ = QRect(item->m_nX, top, w, h);
    dragged_ = item;
    dragging_ = true;
    editor_->BeginDrag(*item);
    grabMouse();
    update();
}

void CWndLcd::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (!active_) return;
    if (!dragging_) {
        emit positionShown(at.x(), PanelY(at.y()));
        return;
    }
    // The pattern stays inside the picture.
    int left = std::clamp(at.x() - grab_.x(), 0, std::max(0, panelSize_.width() - frame_.width()));
    // The inner max keeps the upper bound from going below 0 for a pattern taller than the panel,
    // since std::clamp needs ordered bounds.
    int top = std::clamp(at.y() - grab_.y(), 0, std::max(0, panelSize_.height() - frame_.height()));
    frame_.moveTo(left, top);
    emit patternMoved(left, panelSize_.height() - (top + frame_.height()));
    update();
}

// Turns the frame back into a position measured from the bottom and hands it to the editor, then
// tells listeners that the drag is over.
void CWndLcd::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    releaseMouse();
    if (editor_ && dragged_) editor_->Drop(*dragged_, frame_.left(), panelSize_.height() - (frame_.top() + frame_.height()));
    dragged_ = nullptr;
    emit dropped();
    update();
}

void CWndLcd::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!active_) {
        emit stopRequested();
        return;
    }
    if (!editor_) return;
    const QPoint at = e->position().toPoint();
    if (CItem* item = editor_->HitTest(at.x(), PanelY(at.y()))) emit cellDoubleClicked(item->m_nCom, item->m_nSeg);
}

void CWndLcd::leaveEvent(QEvent*) {
    // The pair -1, -1 reports that the pointer is over no position.
    if (active_) emit positionShown(-1, -1);
}

void CWndLcd::contextMenuEvent(QContextMenuEvent* e) {
    if (active_) return;
    QMenu menu(this);
    menu.addAction("Stop simulation", this, [this] { emit stopRequested(); });
    menu.exec(e->globalPos());
}

// The event is refused in both states; a floating window only notes the request and asks for the
// simulation to stop.
void CWndLcd::closeEvent(QCloseEvent* e) {
    if (!active_) {
        closeRequested_ = true;
        emit stopRequested();
    }
    e->ignore();
}

void CWndLcd::moveEvent(QMoveEvent*) {
    if (!active_ && isVisible()) WritePanelPosition(SettingsPath(), x(), y());
}

void CWndLcd::RegisterCloseRequest() {
    // iceport asks the floating window to close before it downloads a program.
    const uint32_t closeMsg = plat::RegisterWindowMessage(kCloseLcdSim);
    closeWindow_ = plat::CreateChannelWindow(kLcdWindowClass, kLcdWindowTitle,
                                             [this, closeMsg](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
                                                 // Other messages, and requests that arrive while
                                                 // docked, are answered with 0; 1 says that the stop
                                                 // was requested.
                                                 if (m.message != closeMsg || active_) return 0;
                                                 emit stopRequested();
                                                 return 1;
                                             });
}

void CWndLcd::Float(const QString& caption, QPoint at) {
    hide();
    active_ = false;
    closeRequested_ = false;
    setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(caption);
    setFixedSize(std::max(panelSize_.width(), controls::TitleBarWidth(caption)), panelSize_.height());
    move(at);
    show();
    if (!closeWindow_) RegisterCloseRequest();
}

void CWndLcd::Dock(QWidget* parent) {
    // Only a floating window listens for the close request. Zeroing the handle lets the next
    // Float() register again and keeps the destructor from destroying it twice.
    if (closeWindow_) {
        plat::DestroyChannelWindow(closeWindow_);
        closeWindow_ = 0;
    }
    hide();
    setParent(parent, Qt::Widget);
    setFixedSize(panelSize_);  // floating, it may have been widened for its title
    active_ = true;
    show();
}

} // namespace panelsim
