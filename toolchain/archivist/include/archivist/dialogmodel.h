// What the main dialog shows and does, without widgets: the open library and its two lists, the
// object folder with its "*.obj" files, the buttons' enable rules, and the ADD, EXTract and
// Delete actions on the selected lines.
#pragma once

#include <string>
#include <vector>

#include "archivist/session.h"

namespace archivist {

class DialogModel {
public:
    // Messages go to `sink` (the program's message box).
    explicit DialogModel(MessageSink sink);

    Session& session() { return session_; }
    const Session& session() const { return session_; }

    // Opens the library ("Open" and "New"); on failure nothing is shown as open.
    bool OpenLibrary(const std::string& path, bool asNew);
    // The library path shown; "" when none is open.
    const std::string& shownLibrary() const { return session_.libraryPath(); }

    // The object folder and its "*.obj" files, sorted.
    void SetObjectFolder(const std::string& folder);
    void RefreshDirectory();
    const std::string& objectFolder() const { return folder_; }
    const std::vector<std::string>& directoryObjects() const { return directory_; }

    std::vector<std::string> LibraryList() const { return session_.ModuleNames(); }
    std::vector<std::string> InformationList() const { return session_.InformationLines(); }
    // The line of the information list that holds the module's name.
    int InformationLineOf(size_t moduleIndex) const;

    bool AddEnabled() const { return session_.isOpen() && !directory_.empty(); }
    bool ModuleActionsEnabled(bool anySelected) const {
        return session_.isOpen() && !session_.library().modules.empty() && anySelected;
    }

    // The selected objects of the folder list, added in order.
    void Add(const std::vector<std::string>& objectNames);
    // The selected modules, taken out into the object folder; a name the folder list holds is refused.
    void Extract(const std::vector<std::string>& moduleNames);
    // The selected modules in list order; they are deleted from the last to the first.
    void Delete(const std::vector<std::string>& moduleNames);

private:
    MessageSink sink_;
    Session session_;
    std::string folder_;
    std::vector<std::string> directory_;
};

} // namespace archivist
