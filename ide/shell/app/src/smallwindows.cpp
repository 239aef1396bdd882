#include "shellapp/smallwindows.h"


namespace shellapp {

CChildFrame::CChildFrame(editorui::CSplitterWnd::PaneMaker makePane, QWidget* parent) : QMdiSubWindow(parent) {
    splitter_ = new editorui::CSplitterWnd(std::move(makePane), 2, 2, QSize(10, 10));
    setWidget(splitter_);
}

} // namespace shellapp
