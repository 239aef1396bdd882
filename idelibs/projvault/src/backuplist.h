// The backup list file (<project>.BFL in the backup folder): every numbered backup of a project
// with its description, by day. A binary stream of 32-bit little-endian integers and counted
// 8-bit texts:
//   collection  u32 0, u32 days, then per day its date key (text) and its list
//   day list    u32 0, u32 records, then the records in the order they were made
//   record      u32 0, the archive's file name (text), the description (text)
//   text        length below 255: one byte; below 65534: 255 and a u16; else 255, FFFFh and a u32
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace projvault {

// The number of an archive name: the digits after its last '_' up to its last '.' (none: 0);
// -1 when the name has no '_' or no '.'.
int BackupNumber(std::string_view fileName);
// The date key of an archive name: the text between its last two '_'; "" with fewer than two.
std::string BackupDateKey(std::string_view fileName);

struct CBackupFile {
    std::string fileName;
    std::string description;
};

// The backups of one day, in the order they were made; one per number.
class CBackupFileList {
public:
    // False (the earlier record stays) when the list holds the number already.
    bool Add(CBackupFile file);
    // True when a record of that number was removed.
    bool Remove(int number);
    const std::vector<CBackupFile>& Files() const { return files_; }

private:
    std::vector<CBackupFile> files_;
};

// The whole list file of a project.
class CBackupFileListCol {
public:
    // missingAllowed: a file that does not exist loads as an empty list (the backup's way).
    CBackupFileListCol(std::string path, bool missingAllowed) : path_(std::move(path)), missingAllowed_(missingAllowed) {}

    // False with *error the text to show the user: the file could not be read, or is damaged.
    bool Load(std::string* error);
    bool Save(std::string* error) const;

    void AddBackup(const std::string& fileName, const std::string& description);
    bool RemoveBackup(const std::string& fileName);
    const CBackupFileList* Lookup(const std::string& dateKey) const;
    // Appends the days of that month that have backups; true when it appended one.
    bool DaysWithBackups(int year, int month, std::vector<int>* days) const;

    const std::string& path() const { return path_; }
    std::string Serialize() const;
    // False (the collection left empty) for bytes that are not a whole list.
    bool Deserialize(std::string_view bytes);

private:
    std::string path_;
    bool missingAllowed_;
    std::map<std::string, CBackupFileList> days_;
};

// The text shown for a file that cannot be read (errno cause) or written.
std::string FileErrorText(const std::string& path, int cause, bool writing);

} // namespace projvault
