// The code configuration tool on the IDE's side: its start for the project, and its results (the
// identity, switches and clock options of the exchange file) stored into a project.
#pragma once

#include <optional>
#include <string>

#include "core/commandregistry.h"
#include "core/services.h"
#include "project/project.h"
#include "shelllib/codeconfig.h"

class QWidget;

namespace shellapp {

using ProjectRequest = idecore::ProjectRequest;

// Stores the identity, appends the tool's switches (withFlags), sets the clock options through
// the option editor library and deletes the exchange file: 1, or 0 when the identity is missing
// or the clock options fail. A missing exchange file gives 1.
int ApplyPinforgeToolFlags(project::CQXIdeProject& project, const std::string& exchangeFile, bool withFlags,
                           QWidget* owner);

// A request handed over at start-up as an exchange file: its Console section as a request and
// the action asked for (281 create a project, 282 update the current one); nullopt when a value
// is missing.
struct PinforgeNotify {
    ProjectRequest request;
    int32_t action = 0;
};
std::optional<PinforgeNotify> ReadPinforgeNotify(const std::string& exchangeFile);

// The code configuration tool of the current project: Tools > Pinforge starts it for the project (or
// hands the running one the project), and what it sends back (a project to make, or the results of
// an update of the project) is applied here, handed over through the window channel or on the
// command line.
class CodeConfigCommands {
public:
    explicit CodeConfigCommands(const idecore::FrameServices* services) : services_(services) {}

    // The tool is offered: the current project is one of the tool's and the tool is installed.
    bool IsPinforgeAvailable() const;
    // The tool started for the current project, or the running one told.
    void OnLaunchPinforge();
    // A request handed over on the command line ("-pinforge" and its exchange file).
    void OnPinforgeNotify(const std::string& exchangeFile);
    // The tool's results: the project opened and brought up to date with them, or made anew when
    // it is not the tool's (the user agreeing).
    void ImportCodeConfigResults(const ProjectRequest& request);

private:
    QWidget* Window() const;

    const idecore::FrameServices* services_;
};

// Tools > Pinforge.
void RegisterCodeConfigCommand(idecore::CommandRegistry& registry, CodeConfigCommands* commands);

} // namespace shellapp
