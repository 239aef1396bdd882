// The main window the debugger's panes and dialogs belong to, as they reach it.
#pragma once

#include <QPointer>

#include "core/services.h"

class QFont;
class QObject;
class QWidget;

namespace chipinfo {
class CChipInfo;
}

namespace project {
class CQXIdeProject;
}

namespace shellapp {

class DebugSession;

// The window's services, and the window itself, whose child the debug session is.
struct DebugWindow {
    DebugWindow(const idecore::FrameServices* s, QObject* w) : services(s), window(w) {}
    const idecore::FrameServices* services = nullptr;
    QObject* window = nullptr;

    // The window's debug session: looked up among the window's children once, then held (the
    // panes ask for it per trace row and per memory word).
    DebugSession* Session() const;
    project::CQXIdeProject* CurrentProject() const;
    const chipinfo::CChipInfo& Chip() const;
    // The parent of the debugger's message boxes.
    QWidget* Widget() const;

    // The window of the services kept until it is destroyed; the same record for every call.
    static const DebugWindow* Register(const idecore::FrameServices* services);
    // The window as it was registered; null for any other.
    static const DebugWindow* Of(const QObject* window);

private:
    mutable QPointer<DebugSession> session_;
};

// The editor's font, for the panes that show code and addresses (the fixed system font while
// there is no session).
QFont EditorFontOf(const DebugWindow& window);

} // namespace shellapp
