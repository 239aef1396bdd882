// What the editor does in the frame beyond its views: the settings stores and fonts it starts with,
// File > Open of a source, the editor settings sheet, and the active source view's state for the
// frame's enable rules and status bar.
#pragma once

#include <functional>
#include <string>

#include <cstdint>

#include "core/framestate.h"

class QWidget;

namespace idecore {
struct FrameServices;
}

namespace shellapp {

struct EditorSettings;
struct IdeStores;
class SourceView;
class SourceViewHost;

// Points the editor at the IDE's profile and settings file, collects the fixed-pitch fonts, reads
// the colours and takes the file-encoding setting.
void StartEditor(IdeStores& stores, const EditorSettings& settings);
// The editor settings a source view takes: tab size and mode, auto indent, font.
void ApplyEditorSettingsTo(SourceView& view);
// File > Open: a file chosen in the file dialog opens in a text view.
void OnFileOpen(SourceViewHost* sources);
// File > Save As (and the save of a document without a file): the name and encoding asked for,
// the text written there; false when cancelled or not written (said).
bool SaveSourceAs(QWidget* parent, SourceView* view);
// A source opened or saved under a new name goes to the top of File > Recent File.
void RememberRecentFile(const idecore::FrameServices& services, const std::string& path);
// Edit > Go To: the dialog with the cursor's line; a line the text has gets the cursor.
void OnGoToLine(SourceView* view);
// Options > Editor Settings: the sheet; after OK the settings go to every open source view.
void OnEditorSettings(SourceViewHost* sources, std::function<void(uint32_t hint)> applied = {});
// The commands the source view handles, as the frame's rules see them.
extern const uint32_t kSourceViewCommands[];
extern const size_t kSourceViewCommandCount;
void FillSourceViewState(const SourceView* active, bool anyOpen, idecore::FrameState& s);
// Without a source view, the editing commands a focused line of text can take (a find box, a
// field of a pane): enabled as it can do them.
void FillTextFieldState(const QWidget* focus, idecore::FrameState& s);

} // namespace shellapp
