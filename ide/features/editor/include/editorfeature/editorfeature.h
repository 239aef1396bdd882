// The editor's commands in the frame: the File commands of documents, the Edit commands, Go To,
// the comment toggle and the outline's folding, printing, the editor settings, the line numbers,
// the bookmarks and their pane, the class view's pane, Back and Forward, the source backup, the
// check of sources changed outside, and the line and column and the overwrite mode in the status
// bar.
#pragma once

#include "core/commandregistry.h"

namespace shellapp {

class SourceWindows;

// The source windows may be null: then only the rules and the layout are of use.
void RegisterEditorFeature(idecore::CommandRegistry& registry, SourceWindows* sources);

} // namespace shellapp
