// The Output pane's writers: every feature's lines go there through the output service.
#pragma once

#include <string>

#include "core/services.h"

namespace shellapp {

class OutputPane;

// A line shows the pane when it is hidden; while a find in files runs its lines are the search's.
// In command-line mode each line goes to the console too, and a red line (an error) fails the run.
class OutputWriter : public idecore::OutputService {
public:
    // The services may be null: the lines then go to the pane alone.
    explicit OutputWriter(const idecore::FrameServices* services) : services_(services) {}

    // The pane, made with the window (null before: the lines go nowhere).
    OutputPane* Pane() const { return pane_; }
    void AttachPane(OutputPane* pane) { pane_ = pane; }

    void AppendOutputText(const std::string& text) override;
    void ReplaceLastOutputLine(const std::string& text) override;
    void AppendOutputError(const std::string& text) override;
    void ClearOutput() override;
    // A build's report starts: the pane emptied and brought in front of the panes it shares its
    // place with.
    void StartReport();

private:
    void ShowPane() const;

    const idecore::FrameServices* services_;
    OutputPane* pane_ = nullptr;
};

} // namespace shellapp
