// chiproster: the user's own short list of chips (the chips offered first) and the names of all
// chips the installation knows. Two files of the per-user application-data folder carry them:
// "MCUSL7.LT", the available-chip list the IDE writes (read only here), and "IDE.INI", whose
// section DISPLAY holds the user's list (count, MCU0, MCU1, ...).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace chiproster {

// The chip names of an available-chip list file's bytes, in file order; nullopt when the bytes do
// not read as such a list.
std::optional<std::vector<std::string>> ParseAvailableList(std::string_view bytes);

// A returned string list: each name with its NUL and one more NUL after the last (a single NUL
// for an empty list), in one block from malloc. Null when memory runs out.
char* MakeStringList(const std::vector<std::string>& names);

class ChipRoster {
public:
    static constexpr size_t kMaxName = 259;

    // `folder` holds both files; "" when no folder is known: then neither file exists and
    // nothing is written.
    explicit ChipRoster(std::string folder) : folder_(std::move(folder)) {}

    // The names of "MCUSL7.LT"; nullopt when it is missing or unreadable.
    std::optional<std::vector<std::string>> Available() const;
    // The user list without the names that are no available chip (compared without regard to
    // case, whole names); when any was dropped the kept list is written back. Empty when the
    // available list cannot be read.
    std::vector<std::string> UserList() const;
    // The user list as stored: every non-empty value in order.
    std::vector<std::string> StoredUserList() const;
    // Replaces "IDE.INI" by the list alone. False when nothing could be written.
    bool WriteUserList(const std::vector<std::string>& names) const;
    // 1 when the chip is in the user list afterwards (already there, or added and saved); 0 when
    // it is no available chip or the available list cannot be read.
    int AddMcu(std::string_view name) const;

    // An entry that joins two names with "/" (after its first character) stands for either half;
    // any other entry for itself. Without regard to case.
    static bool NameMatches(std::string_view entry, std::string_view name);

    std::string IniPath() const;
    std::string ListPath() const;

private:
    std::vector<std::string> ReadStored(bool cleaned, const std::vector<std::string>* available,
                                        bool* dropped) const;
    std::string folder_;
};

// The "Body Manager" dialog without its widgets: the available chips, the user's box and the set
// of shown names. The boxes are sorted; `userBox` is the box in its order.
class BodyManagerModel {
public:
    explicit BodyManagerModel(const ChipRoster& roster) : roster_(roster) {}

    // Reads the available list (empty when it cannot be read) and the stored user list.
    void Init();
    const std::vector<std::string>& available() const { return available_; }
    const std::vector<std::string>& userBox() const { return user_; }

    // ">>": each selected available name not shown yet joins the user box.
    void Add(const std::vector<std::string>& selected);
    // "<<": the items at these places of the user box go (and their names leave the set).
    void Remove(std::vector<size_t> rows);
    // OK: the user box in its order becomes the user list.
    bool Commit() const;

    // The order of the dialog's sorted boxes.
    static bool SortsBefore(const std::string& a, const std::string& b);

private:
    void Insert(const std::string& name);
    const ChipRoster& roster_;
    std::vector<std::string> available_;
    std::vector<std::string> user_;
    std::set<std::string> shown_;
};

} // namespace chiproster
