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

QString PaneTitle(const idecore::Pane& p) {
    std::string t = IdeString(p.titleId);
    if (p.secondField) t = SecondField(t);
    if (p.titleId == IDS_WATCH) t += std::to_string(p.controlId - 8642 + 1);
    return QString::fromStdString(BrandText(t));
}

} // namespace

FramePanes::FramePanes(QMainWindow& window, const idecore::CommandRegistry& registry, std::function<void()> shown)
    : window_(window), registry_(registry), shown_(std::move(shown)) {}

bool FramePanes::Create() {
    for (const idecore::Pane* p : registry_.Panes()) {
        auto* dock = new QDockWidget(PaneTitle(*p), &window_);
        dock->setObjectName(p->name);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        QWidget* content = p->content ? p->content(dock) : new QWidget(dock);
        content->setObjectName(QString(p->name) + "View");
        dock->setWidget(content);
        if (p->tabOf && Pane(p->tabOf))
            window_.tabifyDockWidget(Pane(p->tabOf), dock);
        else
            window_.addDockWidget(static_cast<Qt::DockWidgetArea>(p->side), dock);
        panesByCommand_[p->command] = dock;
        panesById_[p->controlId] = dock;
        QObject::connect(dock, &QDockWidget::visibilityChanged, &window_, [this] { ReportShown(); });
    }
    // The active tabs of their groups.
    for (uint32_t c : {cmd::kPaneWorkspace, cmd::kPaneOutput, cmd::kPaneRam, cmd::kPaneProgram})
        if (QDockWidget* d = Pane(c)) d->raise();
    return true;
}

void FramePanes::ReportShown() {
    // Once for all the panes that a layout pass shows or hides (the window's first show moves
    // every pane), from the event loop.
    if (shownPending_ || disconnected_) return;
    shownPending_ = true;
    QTimer::singleShot(0, &window_, [this] {
        shownPending_ = false;
        if (!disconnected_) shown_();
    });
}

void FramePanes::Retitle() {
    for (const idecore::Pane* p : registry_.Panes())
        if (QDockWidget* d = PaneByControlId(p->controlId)) d->setWindowTitle(PaneTitle(*p));
}

void FramePanes::Disconnect() {
    disconnected_ = true;
    for (auto& [command, dock] : panesByCommand_) QObject::disconnect(dock, nullptr, &window_, nullptr);
}

QDockWidget* FramePanes::Pane(uint32_t command) const {
    auto it = panesByCommand_.find(command);
    return it == panesByCommand_.end() ? nullptr : it->second;
}

QDockWidget* FramePanes::PaneByControlId(int controlId) const {
    auto it = panesById_.find(controlId);
    return it == panesById_.end() ? nullptr : it->second;
}

bool FramePanes::Toggle(uint32_t command) {
    if (!panesByCommand_.count(command)) return false;
    QDockWidget* d = Pane(command);
    bool visible = d->isVisible();
    bool activate = command == cmd::kPaneWorkspace || command == cmd::kPaneOutput || !visible;
    d->setVisible(!visible);
    if (!visible && activate) d->raise();
    return true;
}

void FramePanes::CheckCommands(const std::function<QAction*(uint32_t)>& action) const {
    for (auto& [command, dock] : panesByCommand_) {
        if (QAction* a = action(command)) {
            a->setChecked(dock->isVisible() || (window_.isHidden() && !dock->isHidden()));
            if (const idecore::Command* c = registry_.Find(command); !c || !c->rule) a->setEnabled(true);
        }
    }
}

} // namespace shellapp
