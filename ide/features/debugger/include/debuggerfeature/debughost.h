// What the debug session needs of the main window beyond the frame's services: the state it
// publishes for the enable rules, the status bar's indicators, the line marks of the open source
// views and the window the debugger console talks to. The frame implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/framestate.h"
#include "editorui/splitterwnd.h"

class QString;
class QWidget;

namespace shellapp {

class DebugHost {
public:
    virtual ~DebugHost() = default;

    // The state behind the enable rules; the session writes what it knows into it.
    virtual idecore::FrameState& Settings() = 0;
    // A command that uses the hardware itself runs: the device monitor waits.
    virtual bool MonitorBusy() const = 0;
    // The emulator's board type at its last image download, and whether its child board answered
    // with configuration id A0h.
    virtual void SetIceBoardType(int32_t type) = 0;
    virtual void SetChildBoardA0(bool on) = 0;
    // An indicator of the status bar that no enable rule writes (the counter, the reset line).
    virtual void SetIndicatorText(uint32_t indicator, const QString& text) = 0;
    virtual uint32_t TickCount() = 0;
    // The window through which the debugger console reaches the IDE (its requests that arrive there
    // reach the session's console link).
    virtual uint32_t ChannelHandle() const = 0;
    // The adapter came back with other firmware: the in-circuit programming looks again at what
    // the adapter supports (its model, its firmware version) and the commands' states follow.
    virtual void AdapterChanged() = 0;

    // The open source views.
    // The file opened at the line (from 1), or its open view brought up there; false when it
    // cannot be read (the user told).
    virtual bool OpenSourceAt(const std::string& path, int line) = 0;
    // A build is due before a run: a source of the current project changed since the last build
    // (in its open view, or on disk while closed), or its outputs are older than one of its files.
    virtual bool SourcesChangedSinceBuild() = 0;
    // The file opened at the line, which gets the mark of the current line; false when it cannot.
    virtual bool ShowCurrentLine(const std::string& path, int line) = 0;
    // The marks taken off every view, or off the view of the file.
    virtual void ClearLineMarks(uint32_t marks) = 0;
    virtual void ClearLineMarksOf(const std::string& path, uint32_t marks) = 0;
    // A mark set on, or taken off, a line of the view of the file (false: the file is not open).
    virtual bool AddLineMark(const std::string& path, uint32_t mark, int line) = 0;
    virtual void RemoveLineMark(const std::string& path, uint32_t mark, int line) = 0;
    // The first line with the mark in the view of the file; none when the file is not open.
    virtual std::optional<int> LineWithMark(const std::string& path, uint32_t mark) = 0;
    // The file and line (from 1) of the caret in the active source view; empty and -1 for none.
    virtual void CaretLine(std::string* path, int* line) = 0;
    // The number of lines of the view of the file; none when the file is not open.
    virtual std::optional<int> OpenLineCount(const std::string& path) = 0;
    // Each open view's file with the lines (from 1) that carry the mark.
    virtual std::vector<std::pair<std::string, std::list<int32_t>>> MarkedLines(uint32_t mark) = 0;
    // The view of the file takes the focus.
    virtual void FocusSource(const std::string& path) = 0;
    // A document window of the debugger's, added to the document windows: its panes, views of one
    // document, are made by makePane (one at first; the user splits the window into more). The
    // window closes with its frame.
    virtual QWidget* OpenDocumentWindow(const QString& title, editorui::CSplitterWnd::PaneMaker makePane) = 0;
    // The document window that holds the view brought to the front, the view focused.
    virtual void ShowDocumentWindow(QWidget* view) = 0;

    // The state of the build that the debugger console asks about.
    virtual bool BuildScriptRunning() = 0;
    virtual bool BuildReady() = 0;
};

} // namespace shellapp
