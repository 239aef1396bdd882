// Path helpers of panelsim: pattern files live in a folder by plain file name.
#pragma once

#include <string>

#include "archive.h"

namespace panelsim {

// A load the user ended in the missing-pattern dialog.
class LoadCancelled : public FileError {
public:
    using FileError::FileError;
};

// folder + "/" + name; the name alone when the folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// The file name plus extension of a path written with either separator.
std::string BaseName(const std::string& path);
// The folder of a path (its text before the last separator); empty when it has none.
std::string FolderOf(const std::string& path);
bool SamePath(const std::string& a, const std::string& b);  // case-insensitive
// Copies a pattern file into folder/name, overwriting. Only a plain file name is written to:
// a name taken from a panel file never places a file outside the folder (nothing is copied).
// The reason the copy failed, "" when it did not.
std::string CopyPattern(const std::string& from, const std::string& folder, const std::string& name);
// Writes a whole file through a temporary beside it, so that a failure leaves the old file.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);
bool PictureSizeOk(int width, int height);
// An existing regular file (never throws, whatever the name).
bool IsFile(const std::string& path);

} // namespace panelsim
