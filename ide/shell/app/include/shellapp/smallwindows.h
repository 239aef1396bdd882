// The MDI child frame that most document windows use, with its splitter.
#pragma once

#include <QMdiSubWindow>

#include "editorui/splitterwnd.h"

namespace shellapp {

// The MDI child of most document windows: its views sit in a dynamic splitter of at most two
// rows and two columns, panes no smaller than 10 x 10, with both scroll bars.
class CChildFrame : public QMdiSubWindow {
public:
    explicit CChildFrame(editorui::CSplitterWnd::PaneMaker makePane, QWidget* parent = nullptr);
    editorui::CSplitterWnd* Splitter() const { return splitter_; }

private:
    editorui::CSplitterWnd* splitter_;
};

} // namespace shellapp
