// The project's record of the main frame's open documents.
#pragma once

namespace project {
class CQXIdeProject;
class WindowHost;
} // namespace project

namespace shellapp {

class CMainFrame;

// The frame's source windows as the project's workspace state sees them (null without a frame).
project::WindowHost* FrameWindowHost(CMainFrame* frame);
// Opens the documents the project recorded when it was last saved or closed, each at its place.
void ReopenProjectDocuments(CMainFrame* frame, const project::CQXIdeProject& project);

} // namespace shellapp
