// The C source intelligence engine in mcubench: its client started with the main frame, the idle
// steps that post its work and redraw what it found, the project and editor settings it takes,
// and what each source view gets of it (the text it reads while the file is open, underlines,
// macro and inactive-line colours, hover texts).
#pragma once

#include <string>

#include "csclient/client.h"
#include "project/syntaxcolour.h"
#include "editorfeature/idle.h"

namespace project {
class CQXIdeProject;
}

namespace shellapp {

class SourceViewHost;
class SourceView;

// Loads the engine's module beside the program and starts its thread; false when the module or
// one of its entries is missing (the user was told, and no work is ever done).
bool StartSourceIntelligence(SourceViewHost* sources);
void StopSourceIntelligence();
// The idle steps' view of the client.
IntelliClient SourceIntelligenceIdle(SourceViewHost* sources);
// The editor settings changed: the features the engine serves; a full parse when one came on.
void SourceIntelligenceSettingsChanged(SourceViewHost* sources);
// A project was opened, created or made active: its settings go to the engine, then a full parse.
void SourceIntelligenceProjectActivated(SourceViewHost* sources);

// The current project's sources queued for a full parse (a build started, a file was excluded
// from or returned to the build).
void SourceIntelligenceRequestFullParse(SourceViewHost* sources);
// Stops the engine once no file is being parsed and empties its queues; false when a parse did
// not end within the wait. True at once without an engine.
bool ResetSourceIntelligence();

csclient::ProjectInfo ProjectInfoOf(const project::CQXIdeProject& p);

// A source view's part of it: the edits queued, the text served, the underlines, the hover tip.
void AttachSourceIntelligence(SourceView* view);
// The view's file was read (opened or reloaded): the engine parses it again.
void SourceIntelligenceDocumentLoaded(SourceView* view);
// The colouring of a line (from 0) of the file takes the engine's inactive lines and macros
// while the client is idle and the settings ask for them.
void FillEngineColouring(const std::string& path, int line, project::SyntaxContext& context);

} // namespace shellapp
