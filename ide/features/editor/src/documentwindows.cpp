// The project's record of its open documents: the main window's place and the source windows in
// it as the workspace state captures them when the project is saved or closed, and gives back,
// each source at its line, when the project is opened again.
#include "editorfeature/documentwindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>
#include <optional>

#include "editor/textview.h"
#include "editorfeature/sourceview.h"
#include "project/project.h"
#include "project/windowstate.h"

namespace shellapp {

namespace {

constexpr const char* kSourceTemplate = "Source";

// The show commands of a window placement.
constexpr uint32_t kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kShowMinimize = 6,
                   kShowMinNoActive = 7, kForceMinimize = 11;
// The placement's flag: a minimised window goes back to the maximised state.
constexpr uint32_t kRestoreToMaximized = 2;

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

void ApplyMainPlacementTo(QWidget& window, const project::WINDOWPLACEMENT& wp);

// What the main window keeps of a project's placement. The rectangle it returns to from the
// maximised state is the project's (Qt keeps only the one the window had itself before it was
// maximised, and the window manager puts it back there). And a placement given before the window
// manager has taken the window onto the screen waits for it: the manager would lay the window out
// by the state it found on it, and a change asked of it before then is lost.
class MainPlace : public QObject {
public:
    explicit MainPlace(QWidget& window) : QObject(&window), window_(window) {
        setObjectName("ProjectMainPlace");
        window.installEventFilter(this);
    }
    static MainPlace& Of(QWidget& window) {
        auto* p = window.findChild<MainPlace*>("ProjectMainPlace", Qt::FindDirectChildrenOnly);
        return p ? *p : *new MainPlace(window);
    }
    // The rectangle for the next return to the normal state.
    void Keep(const QRect& r) { rect_ = r; }
    std::optional<QRect> Kept() const {
        return window_.isMaximized() && rect_.isValid() ? std::optional(rect_) : std::nullopt;
    }
    // Whether the placement must wait for the window's first coming onto the screen; it is applied
    // once it has. (Later, a window out of sight, minimised, takes it at once.)
    bool Wait(const project::WINDOWPLACEMENT& wp) {
        QWindow* handle = window_.windowHandle();
        if (handle && handle->isExposed()) seen_ = true;
        if (seen_ || !window_.isVisible() || !handle) return false;
        if (!waiting_) handle->installEventFilter(this);
        waiting_ = wp;
        return true;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == window_.windowHandle() && e->type() == QEvent::Expose && waiting_ &&
            window_.windowHandle()->isExposed()) {
            const project::WINDOWPLACEMENT wp = *waiting_;
            waiting_.reset();
            seen_ = true;
            o->removeEventFilter(this);
            QPointer<QWidget> w(&window_);
            QMetaObject::invokeMethod(
                &window_,
                [w, wp] {
                    if (w) ApplyMainPlacementTo(*w, wp);
                },
                Qt::QueuedConnection);
        }
        if (o == &window_ && e->type() == QEvent::WindowStateChange && rect_.isValid()) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(e);
            const Qt::WindowStates now = window_.windowState();
            if ((change->oldState() & Qt::WindowMaximized) &&
                !(now & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
                const QRect r = rect_;
                rect_ = QRect();
                window_.setGeometry(r);
            }
        }
        return false;
    }

private:
    QWidget& window_;
    QRect rect_;
    std::optional<project::WINDOWPLACEMENT> waiting_;
    bool seen_ = false;
};

QRect AvailableDesktop(const QWidget& window) {
    QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A rectangle that lies on no screen (another monitor that is gone, another desktop's size) is
// brought onto the nearest one, shrunk to fit it.
QRect OntoAScreen(QRect r, const QWidget& window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->availableGeometry().intersects(r)) return r;
    QRect best = AvailableDesktop(window);
    qint64 bestDistance = -1;
    for (QScreen* s : screens) {
        const QPoint d = s->availableGeometry().center() - r.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = s->availableGeometry();
        }
    }
    r.setWidth(std::min(r.width(), best.width()));
    r.setHeight(std::min(r.height(), best.height()));
    r.moveLeft(std::clamp(r.left(), best.left(), best.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), best.top(), best.bottom() - r.height() + 1));
    return r;
}

// The main window as a window placement: its state and its normal rectangle; the positions of a
// minimised and a maximised window are the window manager's, so none is recorded (-1, as for a
// window never placed that way).
project::WINDOWPLACEMENT MainPlacementOf(QWidget& window) {
    project::WINDOWPLACEMENT wp;
    const Qt::WindowStates state = window.windowState();
    if (state & Qt::WindowMinimized) {
        wp.showCmd = kShowMinimized;
        if (state & Qt::WindowMaximized) wp.flags = kRestoreToMaximized;
    } else {
        wp.showCmd = state & Qt::WindowMaximized ? kShowMaximized : kShowNormal;
    }
    wp.ptMinPositionX = wp.ptMinPositionY = wp.ptMaxPositionX = wp.ptMaxPositionY = -1;
    const QRect g = MainPlace::Of(window).Kept().value_or(window.normalGeometry());
    wp.rcNormalPositionLeft = g.left();
    wp.rcNormalPositionTop = g.top();
    wp.rcNormalPositionRight = g.right() + 1;
    wp.rcNormalPositionBottom = g.bottom() + 1;
    return wp;
}

void ApplyMainPlacementTo(QWidget& window, const project::WINDOWPLACEMENT& wp) {
    // Full screen is left as the user chose it; it ends at the place it began from.
    if (window.isFullScreen()) return;
    QRect r(QPoint(wp.rcNormalPositionLeft, wp.rcNormalPositionTop),
            QPoint(wp.rcNormalPositionRight - 1, wp.rcNormalPositionBottom - 1));
    // A placement without a rectangle (an old project read where no desktop was known): the
    // desktop inset by a fifth on each side, as for a project that stores none.
    if (!r.isValid()) {
        const QRect d = AvailableDesktop(window);
        project::WINDOWPLACEMENT def =
            project::DefaultMainPlacement({d.left(), d.top(), d.left() + d.width(), d.top() + d.height()});
        r = QRect(QPoint(def.rcNormalPositionLeft, def.rcNormalPositionTop),
                  QPoint(def.rcNormalPositionRight - 1, def.rcNormalPositionBottom - 1));
    }
    r = OntoAScreen(r, window);
    const bool minimized = wp.showCmd == kShowMinimized || wp.showCmd == kShowMinimize ||
                           wp.showCmd == kShowMinNoActive || wp.showCmd == kForceMinimize;
    const bool maximized = wp.showCmd == kShowMaximized || (minimized && (wp.flags & kRestoreToMaximized));
    MainPlace& place = MainPlace::Of(window);
    if (place.Wait(wp)) return;
    if (maximized) {
        if (window.isMaximized()) {
            // Already maximised: only the rectangle it returns to changes, without a flicker.
            place.Keep(r);
            if (window.isMinimized()) window.showMaximized();
        } else {
            if (window.windowState() & Qt::WindowMinimized) window.showNormal();
            window.setGeometry(r);
            window.showMaximized();
        }
    } else if (window.isMaximized()) {
        place.Keep(r);
        window.showNormal();
    } else {
        if (window.isMinimized()) window.showNormal();
        window.setGeometry(r);
    }
    if (minimized) window.showMinimized();
    window.update();
}

class SourceDocumentWindows : public project::WindowHost {
public:
    explicit SourceDocumentWindows(SourceViewHost& sources) : sources_(sources) {}

    project::WINDOWPLACEMENT MainPlacement() override { return MainPlacementOf(*Window()); }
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
    // The desktop: the screen the main window stands on, without the desktop's panels.
    Rect DesktopRect() override {
        const QRect d = AvailableDesktop(*Window());
        return {d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
    }
    void ApplyMainPlacement(const project::WINDOWPLACEMENT& wp) override {
        ApplyMainPlacementTo(*Window(), wp);
    }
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
