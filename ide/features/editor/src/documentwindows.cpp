// The project's record of its open documents: the source windows of the main window as the
// workspace state captures them when the project is saved or closed, and reopens them, each at
// its line, when the project is opened again.
#include "editorfeature/documentwindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <memory>

#include "editor/textview.h"
#include "editorfeature/sourceview.h"
#include "project/project.h"
#include "project/windowstate.h"

namespace shellapp {

namespace {

constexpr const char* kSourceTemplate = "Source";

// The show commands of a window placement.
constexpr uint32_t kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kShowMinimize = 6,
                   kShowMinNoActive = 7;

project::WINDOWPLACEMENT PlacementOf(const QMdiSubWindow& frame) {
    project::WINDOWPLACEMENT wp;
    wp.showCmd = frame.isMinimized() ? kShowMinimized : frame.isMaximized() ? kShowMaximized : kShowNormal;
    const QRect g = frame.geometry();
    wp.rcNormalPositionLeft = g.left();
    wp.rcNormalPositionTop = g.top();
    wp.rcNormalPositionRight = g.right() + 1;
    wp.rcNormalPositionBottom = g.bottom() + 1;
    return wp;
}

class SourceDocumentWindows : public project::WindowHost {
public:
    explicit SourceDocumentWindows(SourceViewHost& sources) : sources_(sources) {}

    project::WINDOWPLACEMENT MainPlacement() override {
        project::WINDOWPLACEMENT wp;
        QWidget* window = Window();
        wp.showCmd = window->isMaximized() ? 3 : 1;
        const QRect g = window->normalGeometry();
        wp.rcNormalPositionLeft = g.left();
        wp.rcNormalPositionTop = g.top();
        wp.rcNormalPositionRight = g.right() + 1;
        wp.rcNormalPositionBottom = g.bottom() + 1;
        return wp;
    }
    std::vector<SourceView> SourceViews() override {
        std::vector<SourceView> out;
        for (shellapp::SourceView* v : Views()) {
            SourceView s;
            s.templateName = kSourceTemplate;
            s.path = v->Path();
            s.known = true;
            s.cursorX = v->View().GetCursorPos().x;
            s.cursorY = v->View().GetCursorPos().y;
            s.firstLine = v->View().TopLine();
            if (auto* frame = qobject_cast<QMdiSubWindow*>(v->parentWidget())) s.frame = PlacementOf(*frame);
            out.push_back(std::move(s));
        }
        return out;
    }
    // The documents go with the project that closes them; here nothing is left open to close.
    void CloseAllWindows() override {}
    Rect DesktopRect() override { return {0, 0, Window()->width(), Window()->height()}; }
    // The main window keeps the layout of the desktop's session, not the project's.
    void ApplyMainPlacement(const project::WINDOWPLACEMENT&) override {}
    bool HasTemplate(const std::string& name) override { return name == kSourceTemplate; }
    int OpenDocument(const std::string&, const std::string& path) override {
        shellapp::SourceView* v = sources_.OpenSourceAt(path, 0);
        if (!v) return -1;
        opened_.push_back(v);
        return static_cast<int>(opened_.size()) - 1;
    }
    bool IsSourceView(int doc) override { return At(doc) != nullptr; }
    int32_t LineCount(int doc) override { return At(doc) ? At(doc)->Buffer().GetLineCount() : 0; }
    int32_t LineLength(int doc, int32_t line) override { return At(doc) ? At(doc)->View().GetLineLength(line) : 0; }
    // Where a source window stood: its place among the free-standing windows; while the windows
    // are tabs, Qt keeps them maximised and the record applies once they stand free again.
    void PlaceView(int doc, const project::WINDOWPLACEMENT& wp) override {
        shellapp::SourceView* v = At(doc);
        auto* frame = v ? qobject_cast<QMdiSubWindow*>(v->parentWidget()) : nullptr;
        if (!frame || wp.showCmd == 0 || sources_.MdiArea()->viewMode() != QMdiArea::SubWindowView) return;
        const QRect r(QPoint(wp.rcNormalPositionLeft, wp.rcNormalPositionTop),
                      QPoint(wp.rcNormalPositionRight - 1, wp.rcNormalPositionBottom - 1));
        if (wp.showCmd == kShowMaximized) {
            frame->showMaximized();
        } else if (wp.showCmd == kShowMinimized || wp.showCmd == kShowMinimize || wp.showCmd == kShowMinNoActive) {
            frame->showMinimized();
        } else {
            frame->showNormal();
            if (r.isValid()) frame->setGeometry(r);
        }
    }
    void SetViewPosition(int doc, int32_t firstLine, int32_t cursorX, int32_t cursorY) override {
        shellapp::SourceView* v = At(doc);
        if (!v) return;
        v->View().SetCursorPosition({cursorX, cursorY});
        v->View().ScrollToTopLine(firstLine);
    }

private:
    QWidget* Window() const { return sources_.Services().window->Window(); }
    std::vector<shellapp::SourceView*> Views() {
        std::vector<shellapp::SourceView*> out;
        for (QMdiSubWindow* w : sources_.MdiArea()->subWindowList())
            if (auto* v = dynamic_cast<shellapp::SourceView*>(w->widget()); v && !v->Path().empty()) out.push_back(v);
        return out;
    }
    shellapp::SourceView* At(int doc) {
        return doc >= 0 && static_cast<size_t>(doc) < opened_.size() ? opened_[static_cast<size_t>(doc)] : nullptr;
    }

    SourceViewHost& sources_;
    std::vector<shellapp::SourceView*> opened_;
};

} // namespace

std::unique_ptr<project::WindowHost> MakeDocumentWindows(SourceViewHost& sources) {
    return std::make_unique<SourceDocumentWindows>(sources);
}

void ReopenProjectDocuments(SourceViewHost& sources, const project::CQXIdeProject& project, int32_t* modified) {
    SourceDocumentWindows host(sources);
    project.m_WorkSpace.Restore(host, project.GetFilePath(), modified);
}

} // namespace shellapp
