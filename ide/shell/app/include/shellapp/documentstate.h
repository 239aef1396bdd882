// The project's record of the main frame's open documents.
#pragma once

#include <memory>

namespace project {
class CQXIdeProject;
class WindowHost;
} // namespace project

class QWidget;

namespace shellapp {

class SourceWindows;

// The frame's source windows as the project's workspace state sees them.
std::unique_ptr<project::WindowHost> MakeFrameWindowHost(QWidget* frame, SourceWindows& sources);
// Opens the documents the project recorded when it was last saved or closed, each at its place.
void ReopenProjectDocuments(QWidget* frame, SourceWindows& sources, const project::CQXIdeProject& project);

} // namespace shellapp
