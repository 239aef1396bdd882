// Find in files: the Edit command that starts the search library's search (or cancels the running
// one), its results pane, the text it proposes, and the find box of the Standard toolbar with the
// find history.
#pragma once

#include <string>

#include "core/commandregistry.h"
#include "core/services.h"

class QComboBox;

namespace shellapp {

namespace cmd {
inline constexpr uint32_t kFindInFiles = 38171;
} // namespace cmd

class IdeSession;
class OutputPane;

class FindInFiles : public idecore::FindService {
public:
    // The services may be null where only the rules are registered; the session keeps the find
    // history in its settings file.
    FindInFiles(const idecore::FrameServices* services, IdeSession& session) : services_(services), session_(session) {}

    // Starts the search, or cancels the running one.
    void OnFindInFiles();
    // The text the search proposes: the focused source view's selection or word, the results
    // pane's when it has the focus, else the find box's.
    void GetFindText(std::string* text);
    void LoadFindHistory();
    void AddFindHistory(const std::string& text) override;
    std::string FindText() override;
    void ClearFoundMark() override;
    bool TakeSearchLine(const std::string& line) override;
    // A search runs (its lines go to the results pane).
    bool IsSearching() const;

    QComboBox* FindCombo() const { return combo_; }
    OutputPane* FindOutput() const { return output_; }

private:
    friend void RegisterFindFeature(idecore::CommandRegistry& registry, FindInFiles* find);
    const idecore::FrameServices* services_;
    IdeSession& session_;
    QComboBox* combo_ = nullptr;
    OutputPane* output_ = nullptr;
};

// The command, the results pane and the find box; find may be null (the rules alone).
void RegisterFindFeature(idecore::CommandRegistry& registry, FindInFiles* find);

} // namespace shellapp
