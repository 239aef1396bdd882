// The project's place in the main window: the Project menu, the File menu's recent projects and
// backups, the Work Space and Documents panes, Tools > Pinforge and the project host.
#pragma once

#include <functional>

#include "core/commandregistry.h"
#include "core/services.h"

namespace shellapp {

class CDocumentWnd;
class CProjectPane;
class CodeConfigCommands;
class ProjectCommands;

// What the frame holds of the project; the panes are told to it once made.
struct ProjectFeature {
    ProjectCommands* commands = nullptr;
    CodeConfigCommands* codeConfig = nullptr;
    std::function<void(CProjectPane*)> treeMade;
    std::function<void(CDocumentWnd*)> documentsMade;
};

// Services null: registered for the rules and the layout alone (the handlers are never called).
void RegisterProjectFeature(idecore::CommandRegistry& registry, const idecore::FrameServices* services,
                            const ProjectFeature& parts);

} // namespace shellapp
