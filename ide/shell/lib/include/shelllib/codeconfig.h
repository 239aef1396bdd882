// The code configuration tool's results taken into a project: the exchange file it writes (the
// project's identity, its tool version, the files it generates, the switches and clock options),
// the generated files copied into the project folder, and the stale ones dropped from the project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace shell {

// The exchange file's keys; each gives nullopt when missing.
std::optional<std::string> ReadPinforgeGuid(const std::string& exchangeFile);
uint32_t ReadPinforgeVersion(const std::string& exchangeFile);
std::optional<std::string> ReadPinforgeSourceList(const std::string& exchangeFile);

// Appends each ';'-separated item that the text does not already hold, followed by a blank.
void AppendPinforgeToolFlags(std::string_view items, std::string& text);

// A generated file's name below the tool's folder; nullopt for a file outside that folder or a
// name that climbs out of it, which is never copied.
std::optional<std::string> GeneratedRelativeName(const std::string& toolFolder, const std::string& file);

// What an update did, for the messages the caller shows.
struct CodeConfigUpdate {
    std::vector<std::pair<std::string, std::string>> failedCopies;  // source, destination
    bool missingSourceList = false;  // a newer tool wrote no list of all its files
};

// The update of a project the tool manages under the same identity: copies the listed files into
// the project folder (generated C files the project already holds stay as the user edited them),
// adds the copies, and drops the sources the tool no longer generates.
CodeConfigUpdate UpdateProjectFromCodeConfig(project::CQXIdeProject& project, const std::string& toolFolder,
                                             const std::string& files, const std::string& exchangeFile);

// Copies the listed files into the project folder, folders made as needed; the ';'-separated
// copies made.
std::string CopyPinforgeFiles(const std::string& projectFolder, const std::string& toolFolder,
                              const std::string& files, CodeConfigUpdate* result);

} // namespace shell
