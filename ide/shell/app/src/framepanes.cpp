/*
 * Builds one dock widget for each pane in the registry and answers later requests to find, toggle,
 * retitle or focus it. Create fills two maps, by command and by control id, and the other methods
 * look docks up there. A pane may start with an empty placeholder, noted in waiting_; MakeContent
 * swaps in the real content when the pane is shown, when it is asked for through Pane or
 * PaneByControlId, or when the MakeWaitingLater timer reaches it. Visibility changes are gathered
 * into one call of shown_, and Disconnect ends all reporting before the owner goes away.
 */
#include "shellapp/framepanes.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QTimer>

#include <string>

#include "shellapp/commands.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

// The number is added to the IDS_WATCH title only: control id 8642 gives 1, 8643 gives 2. The
// brand's wording is applied last, over the finished title.
QString PaneTitle(const idecore::Pane& p) {
    std::string t = IdeString(p.titleId);
    if (p.secondField) t = SecondField(t);
    if (p.titleId == IDS_WATCH) t += std::to_string(p.controlId - 8642 + 1);
    return QString::fromStdString(BrandText(t));
}

} // namespace

FramePanes::FramePanes(QMainWindow& window, const idecore::CommandRegistry& registry, std::function<void()> shown)
    : window_(window), registry_(registry), shown_(std::move(shown)) {}

bool FramePanes::Create(bool deferHidden) {
    for (const idecore::Pane* p : registry_.Panes()) {
        auto* dock = new QDockWidget(PaneTitle(*p), &window_);
        dock->setObjectName(p->name);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        // Only panes that ask for it are deferred. The connection made here comes before the
        // ReportShown one below, so the content exists by the time the report is queued.
        if (deferHidden && p->madeWhenShown) {
            dock->setWidget(new QWidget(dock));
            waiting_[dock] = p;
            QObject::connect(dock, &QDockWidget::visibilityChanged, &window_, [this, dock](bool visible) {
                if (visible) MakeContent(dock);
            });
        } else {
            dock->setWidget(MadeContent(*p, dock));
        }
        // Dock is used and not Pane, so tabbing onto a deferred pane does not build its content.
        // The maps are filled below, so only a pane created earlier in the registry's order can be
        // found; otherwise this one goes to its own side.
        if (QDockWidget* group = p->tabOf ? Dock(p->tabOf) : nullptr)
            window_.tabifyDockWidget(group, dock);
        else
            window_.addDockWidget(static_cast<Qt::DockWidgetArea>(p->side), dock);
        panesByCommand_[p->command] = dock;
        panesById_[p->controlId] = dock;
        QObject::connect(dock, &QDockWidget::visibilityChanged, &window_, [this] { ReportShown(); });
    }
    // The active tabs of their groups.
    for (uint32_t c : {cmd::kPaneWorkspace, cmd::kPaneOutput, cmd::kPaneRam, cmd::kPaneProgram})
        if (QDockWidget* d = Dock(c)) d->raise();
    return true;
}

QWidget* FramePanes::MadeContent(const idecore::Pane& p, QDockWidget* dock) {
    QWidget* content = p.content ? p.content(dock) : new QWidget(dock);
    content->setObjectName(QString(p.name) + "View");
    return content;
}

// Does nothing for a dock that is not waiting, so callers need not check first. It is const
// because the const lookups call it.
void FramePanes::MakeContent(QDockWidget* dock) const {
    auto it = waiting_.find(dock);
    if (it == waiting_.end()) return;
    const idecore::Pane* p = it->second;
    // Erased before the content is built, so a nested call for the same dock finds nothing and
    // cannot build it twice.
    waiting_.erase(it);
    QWidget* stand = dock->widget();
    QWidget* content = MadeContent(*p, dock);
    dock->setWidget(content);
    // Shown now, before the pane's next paint, not by the layout's queued show.
    if (dock->isVisible()) content->show();
    // setWidget only takes the old widget out of the layout and leaves it a child of the dock;
    // without this the placeholder would live as long as the pane.
    delete stand;
}

void FramePanes::MakeWaitingLater() {
    if (waiting_.empty() || disconnected_) return;
    // One pane a pass of the event loop, so that input and the window's messages are answered
    // between them.
    auto* timer = new QTimer(&window_);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, &window_, [this, timer] {
        // Checked on each pass, since panes may have been made meanwhile by being shown or looked
        // up, and the frame may have been disconnected.
        if (disconnected_ || waiting_.empty()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        MakeContent(waiting_.begin()->first);
    });
    timer->start();
}

void FramePanes::ReportShown() {
    // Once for all the panes that a layout pass shows or hides (the window's first show moves
    // every pane), from the event loop.
    if (shownPending_ || disconnected_) return;
    shownPending_ = true;
    QTimer::singleShot(0, &window_, [this] {
        // Cleared before the call, so a pane that changes while shown_ runs gets a report of its
        // own.
        shownPending_ = false;
        if (!disconnected_) shown_();
    });
}

void FramePanes::Retitle() {
    // Goes by control id straight to the dock, so a waiting pane gets its new title without its
    // content being made.
    for (const idecore::Pane* p : registry_.Panes())
        if (auto it = panesById_.find(p->controlId); it != panesById_.end()) it->second->setWindowTitle(PaneTitle(*p));
}

void FramePanes::Disconnect() {
    // The flag stops timer calls that are already queued; the loop below cuts the docks' signals
    // to the window.
    disconnected_ = true;
    for (auto& [command, dock] : panesByCommand_) QObject::disconnect(dock, nullptr, &window_, nullptr);
}

// Finds the dock without making its content, unlike Pane.
QDockWidget* FramePanes::Dock(uint32_t command) const {
    auto it = panesByCommand_.find(command);
    return it == panesByCommand_.end() ? nullptr : it->second;
}

QDockWidget* FramePanes::Pane(uint32_t command) const {
    auto it = panesByCommand_.find(command);
    if (it == panesByCommand_.end()) return nullptr;
    MakeContent(it->second);
    return it->second;
}

QDockWidget* FramePanes::PaneByControlId(int controlId) const {
    auto it = panesById_.find(controlId);
    if (it == panesById_.end()) return nullptr;
    MakeContent(it->second);
    return it->second;
}

bool FramePanes::Toggle(uint32_t command) {
    // False tells the caller that the command belongs to no pane, so it can try other handlers.
    if (!panesByCommand_.count(command)) return false;
    QDockWidget* d = Pane(command);
    bool visible = d->isVisible();
    bool activate = command == cmd::kPaneWorkspace || command == cmd::kPaneOutput || !visible;
    d->setVisible(!visible);
    if (!visible && activate) d->raise();
    // The Workspace and the Output pane come with the keyboard focus; any other pane leaves it where
    // it was.
    if (!visible && (command == cmd::kPaneWorkspace || command == cmd::kPaneOutput)) FocusPane(d);
    return true;
}

void FramePanes::FocusPane(QDockWidget* d) {
    QWidget* content = d->widget();
    if (!content) return;
    // A content widget that takes no focus itself passes it to its first descendant that is
    // reachable by Tab and not hidden within the dock. If there is none, the content stays the
    // target.
    if (content->focusPolicy() == Qt::NoFocus)
        for (QWidget* w : content->findChildren<QWidget*>())
            if (w->isVisibleTo(d) && (w->focusPolicy() & Qt::TabFocus)) {
                content = w;
                break;
            }
    content->setFocus(Qt::OtherFocusReason);
}

void FramePanes::CheckCommands(const std::function<QAction*(uint32_t)>& action) const {
    for (auto& [command, dock] : panesByCommand_) {
        if (QAction* a = action(command)) {
            // While the main window is hidden, isVisible is false for its docked panes, so the
            // pane's own hidden flag decides and the check mark shows what will appear with the
            // window.
            a->setChecked(dock->isVisible() || (window_.isHidden() && !dock->isHidden()));
            if (const idecore::Command* c = registry_.Find(command); !c || !c->rule) a->setEnabled(true);
        }
    }
}

} // namespace shellapp
