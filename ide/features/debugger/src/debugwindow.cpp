#include "debuggerfeature/debugwindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QObject>

#include <map>

#include "debuggerfeature/debugsession.h"
#include "editorui/textviewwidget.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

std::map<const QObject*, DebugWindow>& Windows() {
    static std::map<const QObject*, DebugWindow> windows;
    return windows;
}

} // namespace

DebugSession* DebugWindow::Session() const {
    if (!session_) session_ = DebugSession::Of(window);
    return session_.data();
}

project::CQXIdeProject* DebugWindow::CurrentProject() const {
    return services->projects ? services->projects->CurrentProject() : nullptr;
}

const chipinfo::CChipInfo& DebugWindow::Chip() const { return services->buildState->BuildChip(); }

QWidget* DebugWindow::Widget() const { return services->window ? services->window->Window() : nullptr; }

const DebugWindow* DebugWindow::Register(const idecore::FrameServices* services) {
    QObject* window = services->window->Window();
    auto [it, made] = Windows().try_emplace(window, DebugWindow(services, window));
    if (made) QObject::connect(window, &QObject::destroyed, [window] { Windows().erase(window); });
    return &it->second;
}

const DebugWindow* DebugWindow::Of(const QObject* window) {
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : &it->second;
}

QFont EditorFontOf(const DebugWindow& window) {
    if (!window.services || !window.services->session) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const EditorSettings& editor = window.services->session->Editor();
    return editorui::CTextViewWidget::EditorFont(QString::fromStdString(editor.fontName), editor.fontSize);
}

} // namespace shellapp
