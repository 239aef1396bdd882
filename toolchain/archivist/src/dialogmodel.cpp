// The main dialog's data and actions.
#include "archivist/dialogmodel.h"

#include <algorithm>
#include <filesystem>

#include "archivist/messages.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace archivist {

DialogModel::DialogModel(MessageSink sink) : sink_(sink), session_(std::move(sink)) {
    // The dialog starts with the remove-debug box checked and the root folder shown.
    session_.removeDebug = true;
    SetObjectFolder("/");
}

bool DialogModel::OpenLibrary(const std::string& path, bool asNew) { return session_.Open(path, asNew); }

void DialogModel::SetObjectFolder(const std::string& folder) {
    folder_ = folder;
    RefreshDirectory();
}

void DialogModel::RefreshDirectory() {
    directory_.clear();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code fec;
        if (it->is_regular_file(fec) && plat::MatchSpec(name, "*.obj")) directory_.push_back(std::move(name));
    }
    std::sort(directory_.begin(), directory_.end());
}

int DialogModel::InformationLineOf(size_t moduleIndex) const {
    const auto& modules = session_.library().modules;
    int line = 0;
    for (size_t i = 0; i < modules.size() && i < moduleIndex; ++i)
        line += static_cast<int>(session_.InformationLines(modules[i]).size());
    return moduleIndex < modules.size() ? line : -1;
}

void DialogModel::Add(const std::vector<std::string>& objectNames) {
    for (const std::string& name : objectNames)
        if (!session_.AddObject(plat::JoinPath(folder_, name))) break;
}

void DialogModel::Extract(const std::vector<std::string>& moduleNames) {
    for (const std::string& name : moduleNames) {
        if (std::find(directory_.begin(), directory_.end(), name) != directory_.end()) {
            if (sink_) sink_(plat::StrPrintf(Strings().Load(kStrExistsInDirectory).c_str(), name.c_str()));
            continue;
        }
        if (!session_.GetModule(name, plat::JoinPath(folder_, name))) break;
        directory_.push_back(name);
    }
}

void DialogModel::Delete(const std::vector<std::string>& moduleNames) {
    if (!session_.isOpen()) {
        session_.ReportId(kMsgBadLibrary);
        return;
    }
    for (auto it = moduleNames.rbegin(); it != moduleNames.rend(); ++it)
        if (!session_.DeleteModule(*it)) break;
}

} // namespace archivist
