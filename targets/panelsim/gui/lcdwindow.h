// The LCD window: the panel picture, docked in the view for editing (click, drag and double-click
// on patterns) or floating on top of everything while a refresh runs.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "panel.h"
#include "platform/window.h"

namespace panelsim {

class PanelEditor;

class CWndLcd : public QWidget, public PanelTarget {
    Q_OBJECT
public:
    explicit CWndLcd(QWidget* parent);
    ~CWndLcd() override;

    void Show(const BMP16_File& picture) override;
    void SetEditor(PanelEditor* editor) { editor_ = editor; }
    void SetPanelSize(int width, int height);
    QSize sizeHint() const override { return panelSize_; }
    const QImage& image() const { return image_; }

    bool active() const { return active_; }
    // Floating: a top-level window with a caption, on top of the others, at the given position.
    void Float(const QString& caption, QPoint at);
    void Dock(QWidget* parent);
    bool closeRequested() const { return closeRequested_; }

    QTimer refreshTimer;  // one refresh step per tick while running

signals:
    void stopRequested();
    void cellChosen(int com, int seg);        // a click selected a pattern
    void cellDoubleClicked(int com, int seg);  // the pattern dialog for it
    void positionShown(int x, int y);          // in panel coordinates; -1 when off the picture
    void patternMoved(int x, int y);           // while dragging
    void dropped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void RegisterCloseRequest();
    int PanelY(int widgetY) const { return panelSize_.height() - widgetY - 1; }

    PanelEditor* editor_ = nullptr;
    QImage image_;
    QSize panelSize_{1, 1};
    bool active_ = true;
    bool closeRequested_ = false;
    // Dragging a pattern: the cursor's offset to its left and top edges and the frame drawn.
    bool dragging_ = false;
    CItem* dragged_ = nullptr;
    QPoint grab_;
    QRect frame_;
    plat::Hwnd closeWindow_ = 0;
};

} // namespace panelsim
