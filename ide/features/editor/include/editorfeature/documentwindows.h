// The project's record of the main window's open documents.
#pragma once

#include <cstdint>
#include <memory>

namespace project {
class CQXIdeProject;
class WindowHost;
} // namespace project

namespace shellapp {

class SourceViewHost;

// The source windows and the main window as the project's workspace state sees them.
std::unique_ptr<project::WindowHost> MakeDocumentWindows(SourceViewHost& sources);
// Opens the documents the project recorded when it was last saved or closed, each at its place;
// *modified is set when one of them could not be opened (the recorded state has changed).
void ReopenProjectDocuments(SourceViewHost& sources, const project::CQXIdeProject& project, int32_t* modified);

} // namespace shellapp
