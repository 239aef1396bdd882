// panelpaint's windows: the main frame "Panel Editor" with its menu, tool bar and status bar, the
// canvas that shows the drawing and takes the mouse, and the Save pattern dialog.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>

#include <functional>
#include <string>

#include "paint.h"

class QPrinter;
namespace controls {
class RecentFileMenu;
}

namespace panelpaint {

class CSavePatternDlg : public QDialog {
    Q_OBJECT
public:
    CSavePatternDlg(QWidget* parent, int com, int seg, int x, int y);
    int com() const;
    int seg() const;
    std::string file() const;
    QLineEdit* comEdit;
    QLineEdit* segEdit;
    QLineEdit* fileEdit;

    void accept() override;
};

class CPanelpaintView : public QWidget {
    Q_OBJECT
public:
    explicit CPanelpaintView(Editor& editor, QWidget* parent);
    void DrawingChanged();
    // The drawing as shown; null without one.
    QImage Picture() const { return editor_.drawing().empty() ? QImage() : image_; }
    // How the Save pattern dialog is asked: true on OK with its COM, SEG and file name.
    std::function<bool(const Proposal&, int* com, int* seg, std::string* file)> askPattern;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    void Cut(const Proposal& p, bool region);

    Editor& editor_;
    QImage image_;
    QPoint press_, current_;
    bool pressed_ = false, dragged_ = false, hover_ = false;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    // Opens a drawing; the message is shown when it cannot be.
    bool OpenDrawing(const std::string& path);
    void Save();
    // The tool bar's Print: the print dialog, then the drawing on one page.
    void Print();
    bool PrintTo(QPrinter& printer);
    Editor& editor() { return editor_; }
    controls::RecentFileMenu* recentFiles() const { return recent_; }
    CPanelpaintView* canvas() const { return canvas_; }
    QAction* saveAction = nullptr;
    QAction* newAction = nullptr;
    QAction* printAction = nullptr;

private:
    Editor editor_;
    QScrollArea* scroll_;
    CPanelpaintView* canvas_;
    controls::RecentFileMenu* recent_ = nullptr;
};

// The program's start: the drawing named on the command line opened, the window shown, then a
// stale "additem.bth" in the current folder removed.
void Start(CMainFrame& frame, const std::string& drawing);

} // namespace panelpaint
