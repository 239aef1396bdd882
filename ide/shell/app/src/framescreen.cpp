#include "shellapp/framescreen.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>

#include "shellapp/commands.h"
#include "shellapp/framemenus.h"
#include "shellapp/idestrings.h"
#include "shellapp/session.h"
#include "shellapp/toolbarcustom.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/text.h"

namespace shellapp {

namespace {

// Said on the output as the boxes' texts are (QXMSGBOX=show), for a program that drives this
// one: the title of the document window that became active, empty when none is.
void SayActiveWindow(QMdiSubWindow* w) {
    static const bool said = [] {
        const char* mode = std::getenv("QXMSGBOX");
        return mode && plat::IEquals(mode, "show");
    }();
    if (!said) return;
    static std::string last = "\n";
    const std::string title = w ? w->windowTitle().toStdString() : std::string();
    if (title == last) return;
    last = title;
    std::fprintf(stderr, "ActiveWindow: %s\n", title.c_str());
    std::fflush(stderr);
}

} // namespace

FrameScreen::FrameScreen(QMainWindow& window, const FrameMenus& menus, bool& fullScreen)
    : window_(window), menus_(menus), fullScreen_(fullScreen) {}

QMdiArea* FrameScreen::CreateArea() {
    mdi_ = new QMdiArea(&window_);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setDocumentMode(true);
    mdi_->setTabsClosable(true);
    mdi_->setTabPosition(QTabWidget::North);
    window_.setCentralWidget(mdi_);
    QObject::connect(mdi_, &QMdiArea::subWindowActivated, mdi_, SayActiveWindow);
    return mdi_;
}

void FrameScreen::CloseActive() {
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->close();
}

void FrameScreen::CloseAll() {
    // A child that refuses to close ends the command and stays open.
    while (QMdiSubWindow* w = mdi_->activeSubWindow()) {
        if (!w->close()) break;
    }
}

void FrameScreen::ToggleTabs() {
    tabFlag_ = !tabFlag_;
    mdi_->setViewMode(tabFlag_ ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
}

void FrameScreen::ToggleFullScreen() {
    if (fullScreen_)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void FrameScreen::EnterFullScreen() {
    normalState_ = window_.saveState();
    normalGeometry_ = window_.geometry();
    for (QDockWidget* d : window_.findChildren<QDockWidget*>()) d->hide();
    fullScreenBar_ = new QToolBar(QString::fromStdString(IdeString(IDS_FULL_SCREEN)), &window_);
    fullScreenBar_->setObjectName("FullScreenBar");
    fullScreenBar_->addAction(menus_.Action(cmd::kViewFullScreen));
    window_.addToolBar(fullScreenBar_);
    fullScreenBar_->setFloatable(true);
    window_.showFullScreen();
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->showMaximized();
    fullScreen_ = true;
}

void FrameScreen::LeaveFullScreen() {
    if (fullScreenBar_) {
        window_.removeToolBar(fullScreenBar_);
        delete fullScreenBar_;
        fullScreenBar_ = nullptr;
    }
    window_.showNormal();
    window_.restoreState(normalState_);
    window_.menuBar()->show();
    window_.setGeometry(normalGeometry_);
    fullScreen_ = false;
}

// ---------------------------------------------------------------- layout

namespace {

// Where the profile keeps the layout.
constexpr const char* kLayoutSection = "Workspace";
constexpr const char* kLayoutEntry = "State";

} // namespace

void FrameLayout::Restore(const QByteArray& layout) {
    if (QScreen* s = window_.screen()) window_.resize(s->availableGeometry().size());
    window_.restoreState(layout);
    // A floating pane shown before its main window is on the screen is taken by the window manager
    // as a window of its own, which the main window then covers: it waits for ShowFloatingPanes.
    if (window_.isVisible()) return;
    for (QDockWidget* dock : window_.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (dock->isFloating() && !dock->isHidden()) {
            dock->hide();
            floatingWaiting_.push_back(dock);
        }
}

void FrameLayout::ShowFloatingPanes() {
    for (const QPointer<QDockWidget>& dock : floatingWaiting_)
        if (dock && dock->isHidden()) {
            dock->show();
            dock->raise();
        }
    floatingWaiting_.clear();
}

void FrameLayout::RestoreStored() {
    if (auto layout = session_.Stores().profile.GetBinary(kLayoutSection, kLayoutEntry))
        Restore(QByteArray(reinterpret_cast<const char*>(layout->data()), static_cast<qsizetype>(layout->size())));
}

void FrameLayout::RestoreDefault() {
    session_.Stores().profile.WriteString(kLayoutSection, kLayoutEntry, nullptr);
    restartOnClose_ = true;
    QMetaObject::invokeMethod(&window_, [this] { window_.close(); }, Qt::QueuedConnection);
}

void FrameLayout::BeginClose() {
    closingToRestart_ = restartOnClose_;
    restartOnClose_ = false;
}

void FrameLayout::StoreOnClose() {
    if (closingToRestart_) {
        // The next start lays the panes out as they come, the bars as they were made.
        session_.Stores().profile.WriteString(kLayoutSection, kLayoutEntry, nullptr);
        ToolBarCustomizer::ForgetStored(session_.Stores().profile);
        session_.restartPending = true;
    } else if (!session_.CommandLine().IsCommandLineMode() || !session_.CommandLine().m_bSilent) {
        QByteArray layout = window_.saveState();
        session_.Stores().profile.WriteBinary(kLayoutSection, kLayoutEntry,
                                              std::span(reinterpret_cast<const uint8_t*>(layout.constData()),
                                                        static_cast<size_t>(layout.size())));
    }
}

} // namespace shellapp
