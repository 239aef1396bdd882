// The debug session's host over the main frame: its state, its indicators and the source views of
// its MDI area.
#include <QMdiArea>
#include <QMdiSubWindow>

#include <chrono>
#include <memory>

#include "builddriver/buildenv.h"
#include "debuggerfeature/debugcommands.h"
#include "debuggerfeature/debughost.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "project/buildhelpers.h"
#include "project/project.h"
#include "icpfeature/icp.h"
#include "shellapp/features.h"
#include "shellapp/framechannel.h"
#include "shellapp/framestatusbar.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "shellapp/smallwindows.h"

namespace shellapp {

namespace {

// Keeps nothing but the frame pointer, which it does not own, so the frame must outlive it. The
// source views are looked up anew on each call, so a view closed in the meantime leaves no stale
// pointer here.
class FrameDebugHost : public DebugHost {
public:
    explicit FrameDebugHost(CMainFrame* frame) : frame_(frame) {}

    idecore::FrameState& Settings() override { return frame_->States().Settings(); }
    bool MonitorBusy() const override { return frame_->States().MonitorBusy(); }
    void SetIceBoardType(int32_t type) override { frame_->Services().target->SetIceBoardType(type); }
    void SetChildBoardA0(bool on) override { frame_->Features().Debugger().m_bChildBoardA0 = on ? 1 : 0; }
    void SetIndicatorText(uint32_t indicator, const QString& text) override {
        frame_->Status().SetIndicatorText(indicator, text);
    }
    // Counts milliseconds on a clock that changes of the system time do not move. The cast to 32
    // bits wraps after about 49.7 days, so spans should be taken by unsigned subtraction, which
    // stays right across one wrap.
    uint32_t TickCount() override {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    uint32_t ChannelHandle() const override { return frame_->Channel().Handle(); }
    void AdapterChanged() override {
        frame_->Features().Icp().Refreshed();
        frame_->States().UpdateCommandUi();
    }

    // With a real project, unsaved edits and file times are both weighed against the task file;
    // without one, only the edits in open views count.
    bool SourcesChangedSinceBuild() override {
        project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
        // A missing or default project has no list of sources to compare with a build output.
        if (!p || p->m_bDefault) {
            for (SourceView* v : Views())
                if (v->IsModified()) return true;
            return false;
        }
        // The task file is the build's last output: a file written after it changed since.
        const std::string task = build::ExistingCase(p->GetOutputFilePath("TSK"));
        const bool built = plat::FileExists(task);
        // A path that does not exist is not newer, so a deleted source does not count as a change.
        auto newer = [&](const std::string& path) { return plat::FileExists(path) && build::IsFileNewerByWriteTime(path, task); };
        for (const project::PRJSOURCEFILE& s : p->m_listOfSources) {
            if (s.Attribute == 1) continue;  // not built
            // For an open file this pass asks only for unsaved edits; its time on disk is left to
            // the last loop. A closed file is judged by its time, provided there is a task file to
            // compare with.
            if (SourceView* v = Find(s.path)) {
                if (v->IsModified()) return true;
            } else if (built && newer(s.path)) {
                return true;
            }
        }
        // The outputs, once the class view has the list of files they come from.
        if (frame_->Features().Sources().ClassViewParsing()) return false;
        if (!built) return true;
        // Catches what the first pass lets through, such as a file edited and saved after the
        // build whose view is still open: the view is unmodified, but the file is newer than the
        // task file.
        for (const project::SourceList* list : {&p->m_listOfSources, &p->m_listExternalFiles})
            for (const project::PRJSOURCEFILE& s : *list)
                if (s.Attribute != 1 && newer(s.path)) return true;
        return false;
    }
    bool OpenSourceAt(const std::string& path, int line) override {
        return frame_->Features().Sources().OpenSourceAt(path, line) != nullptr;
    }
    bool ShowCurrentLine(const std::string& path, int line) override {
        return frame_->Features().Sources().ShowExecutionLine(path, line) != nullptr;
    }
    void ClearLineMarks(uint32_t marks) override {
        for (SourceView* v : Views()) v->ClearLineMarks(marks);
    }
    void ClearLineMarksOf(const std::string& path, uint32_t marks) override {
        if (SourceView* v = Find(path)) v->ClearLineMarks(marks);
    }
    // Marks live in open views only; false tells the caller that the file has no view and nothing
    // was marked.
    bool AddLineMark(const std::string& path, uint32_t mark, int line) override {
        SourceView* v = Find(path);
        if (!v) return false;
        v->AddLineMark(mark, line);
        return true;
    }
    void RemoveLineMark(const std::string& path, uint32_t mark, int line) override {
        if (SourceView* v = Find(path)) v->RemoveLineMark(mark, line);
    }
    // An empty optional means the file is not open. What an open view reports is passed on as it
    // is.
    std::optional<int> LineWithMark(const std::string& path, uint32_t mark) override {
        SourceView* v = Find(path);
        if (!v) return std::nullopt;
        return v->LineWithMark(mark);
    }
    void CaretLine(std::string* path, int* line) override {
        // Without an active source view the caller gets line -1 and an empty path.
        SourceView* v = frame_->Features().Sources().ActiveSourceView();
        *line = v ? v->CurrentLine() : -1;
        *path = v ? v->Path() : std::string();
    }
    std::optional<int> OpenLineCount(const std::string& path) override {
        if (SourceView* v = Find(path)) return v->Buffer().GetLineCount();
        return std::nullopt;
    }
    // Lists each open source view, including those without the mark, whose list is then empty. A
    // caller can so tell an open file that has lost its marks from one that is not open.
    std::vector<std::pair<std::string, std::list<int32_t>>> MarkedLines(uint32_t mark) override {
        std::vector<std::pair<std::string, std::list<int32_t>>> marked;
        for (SourceView* v : Views()) {
            std::list<int32_t> lines;
            for (int i = 0; i < v->Buffer().GetLineCount(); ++i)
                if (v->Buffer().GetLineFlags(i) & mark) lines.push_back(i + 1);
            marked.emplace_back(v->Path(), std::move(lines));
        }
        return marked;
    }
    void FocusSource(const std::string& path) override {
        if (SourceView* v = Find(path)) v->setFocus();
    }
    // The window deletes itself when it is closed, so the returned pointer must not be used after
    // that.
    QWidget* OpenDocumentWindow(const QString& title, editorui::CSplitterWnd::PaneMaker makePane) override {
        QMdiArea* mdi = frame_->Screen().MdiArea();
        auto* w = new CChildFrame(std::move(makePane));
        mdi->addSubWindow(w);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(title);
        w->show();
        return w;
    }
    void ShowDocumentWindow(QWidget* view) override {
        QMdiArea* mdi = frame_->Screen().MdiArea();
        // The caller may hold either the MDI window itself or a widget inside it, so both are
        // matched. A view found in no window changes nothing.
        for (QMdiSubWindow* w : mdi->subWindowList())
            if (w == view || w->isAncestorOf(view)) {
                mdi->setActiveSubWindow(w);
                view->setFocus();
                return;
            }
    }

    bool BuildScriptRunning() override { return frame_->States().WaitState().m_bWaitBuildScript != 0; }
    bool BuildReady() override { return frame_->Features().Projects().m_bBuildReady != 0; }

private:
    std::vector<SourceView*> Views() const {
        std::vector<SourceView*> views;
        // The cast yields null for windows that hold something other than a source view, which
        // leaves them out.
        for (QMdiSubWindow* w : frame_->Screen().MdiArea()->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget())) views.push_back(v);
        return views;
    }
    // Returns the first view with a matching path, or null when the file is not open. The callers
    // must test for null, since marks and focus are often asked for files without a view.
    SourceView* Find(const std::string& path) const {
        for (SourceView* v : Views())
            if (plat::IEquals(v->Path(), path)) return v;
        return nullptr;
    }

    CMainFrame* frame_;
};

} // namespace

std::unique_ptr<DebugHost> MakeFrameDebugHost(CMainFrame* frame) { return std::make_unique<FrameDebugHost>(frame); }

} // namespace shellapp
