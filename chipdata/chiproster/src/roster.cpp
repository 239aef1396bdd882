/*
 * Reads the available chips and the user's list, checks one against the other and writes the
 * user's list back. ChipRoster keeps only the folder path and reads the files again on each call,
 * so a result reflects the files at that moment. UserList() filters the stored names through
 * ReadStored() and may rewrite the file, and AddMcu() builds on it. BodyManagerModel works
 * differently: Init() copies both lists into memory, Add() and Remove() edit the copy, and
 * Commit() saves it.
 */
#include "chiproster/roster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/archive.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace chiproster {

namespace {

constexpr const char* kSection = "DISPLAY";
// A count from the file never runs the loops for long.
constexpr int32_t kMaxEntries = 65536;

// Limits a name to kMaxName bytes: a value of 300 bytes keeps its first 259.
std::string Cut(std::string s) {
    if (s.size() > ChipRoster::kMaxName) s.resize(ChipRoster::kMaxName);
    return s;
}

} // namespace

// Each record: version, an integer, a string list, a string, the chip name; from version 2 a
// time, a count and that many pairs of a string and a time; from version 3 one more integer.
std::optional<std::vector<std::string>> ParseAvailableList(std::string_view bytes) {
    // Fields that are not needed must still be read, in this order, because the reader only
    // reaches the next record by passing over them.
    plat::ArchiveReader ar(bytes);
    ar.U32();  // list version
    uint32_t count = ar.U32();
    std::vector<std::string> names;
    // Testing ok() stops the loop at the first failed read, however large the stored count is.
    for (uint32_t i = 0; i < count && ar.ok(); ++i) {
        uint32_t version = ar.U32();
        ar.U32();
        for (uint32_t n = ar.Count(), j = 0; j < n && ar.ok(); ++j) ar.String();
        ar.String();
        std::string name = ar.String();
        // A version 1 record ends at the name; reading further would consume the start of the next
        // record.
        if (version > 1) {
            ar.Time();
            for (uint32_t n = ar.U32(), j = 0; j < n && ar.ok(); ++j) {
                ar.String();
                ar.Time();
            }
        }
        if (version >= 3) ar.U32();
        if (ar.ok()) names.push_back(std::move(name));
    }
    // The result is all or nothing: if the seventh of ten records fails, the six names already
    // read are discarded. A count of 0 gives an empty list, not nullopt.
    if (!ar.ok()) return std::nullopt;
    return names;
}

char* MakeStringList(const std::vector<std::string>& names) {
    // The 1 is for the closing NUL. "AB" and "C" need 1 + 3 + 2 = 6 bytes, and an empty list needs
    // just 1.
    size_t size = 1;
    for (const std::string& n : names) size += n.size() + 1;
    auto* block = static_cast<char*>(std::malloc(size));
    if (!block) return nullptr;
    char* p = block;
    for (const std::string& n : names) {
        std::memcpy(p, n.c_str(), n.size() + 1);
        p += n.size() + 1;
    }
    *p = '\0';
    return block;
}

std::string ChipRoster::IniPath() const { return folder_.empty() ? std::string() : plat::JoinPath(folder_, "IDE.INI"); }
std::string ChipRoster::ListPath() const { return folder_.empty() ? std::string() : plat::JoinPath(folder_, "MCUSL7.LT"); }

std::optional<std::vector<std::string>> ChipRoster::Available() const {
    if (folder_.empty()) return std::nullopt;
    auto bytes = plat::ReadFileBytes(ListPath());
    if (!bytes) return std::nullopt;
    return ParseAvailableList(*bytes);
}

bool ChipRoster::NameMatches(std::string_view entry, std::string_view name) {
    // The search starts at index 1, so a leading "/" belongs to the name. Only the first slash
    // found splits: "A/B/C" answers to "A" and to "B/C".
    size_t slash = entry.size() > 1 ? entry.find('/', 1) : std::string_view::npos;
    if (slash == std::string_view::npos) return plat::IEquals(entry, name);
    return plat::IEquals(entry.substr(0, slash), name) || plat::IEquals(entry.substr(slash + 1), name);
}

// `available` is dereferenced only when `cleaned` is set and may be null otherwise. `dropped` may
// be null too; it is only ever set to true, so the caller must start it at false. An empty value
// counts as dropped, which lets UserList() close gaps: A, empty, B is saved again as A, B with
// count 2.
std::vector<std::string> ChipRoster::ReadStored(bool cleaned, const std::vector<std::string>* available,
                                                bool* dropped) const {
    std::vector<std::string> out;
    if (folder_.empty()) return out;
    std::string ini = IniPath();
    // A negative count passes through min() unchanged, and the loop then does not run.
    int32_t count = std::min(plat::ini::GetInt(ini, kSection, "count", 0), kMaxEntries);
    for (int32_t i = 0; i < count; ++i) {
        std::string value = Cut(plat::ini::GetString(ini, kSection, plat::StrPrintf("MCU%d", i), ""));
        bool keep = !value.empty();
        if (keep && cleaned)
            keep = std::any_of(available->begin(), available->end(),
                               [&](const std::string& a) { return plat::IEquals(a, value); });
        if (keep)
            out.push_back(std::move(value));
        else if (dropped)
            *dropped = true;
    }
    return out;
}

std::vector<std::string> ChipRoster::StoredUserList() const { return ReadStored(false, nullptr, nullptr); }

std::vector<std::string> ChipRoster::UserList() const {
    auto available = Available();
    // Returning here leaves the stored list untouched. Filtering against nothing would drop every
    // name and save an empty list.
    if (!available) return {};
    bool dropped = false;
    std::vector<std::string> kept = ReadStored(true, &*available, &dropped);
    if (dropped) WriteUserList(kept);
    return kept;
}

// Numbers the entries from 0 without gaps, as ReadStored() expects: "A" and "B" become count=2,
// MCU0=A, MCU1=B.
bool ChipRoster::WriteUserList(const std::vector<std::string>& names) const {
    if (folder_.empty()) return false;
    std::string text = std::string("[") + kSection + "]\n" + plat::StrPrintf("count=%zu\n", names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string n = names[i];
        // One line per entry: a line break inside a name would start another.
        std::replace_if(n.begin(), n.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        text += plat::StrPrintf("MCU%zu=%s\n", i, n.c_str());
    }
    // The file is replaced whole: it holds nothing but this section.
    return plat::WriteFileAtomic(IniPath(), text);
}

int ChipRoster::AddMcu(std::string_view name) const {
    for (const std::string& entry : UserList())
        if (NameMatches(entry, name)) return 1;
    auto available = Available();
    if (!available) return 0;
    for (const std::string& a : *available) {
        if (!NameMatches(a, name)) continue;
        std::vector<std::string> list = UserList();
        // Saves the full available entry, not the name asked for. Asking for "b" when "A/B" is
        // available stores "A/B"; a bare "b" would be dropped by the next UserList(), which
        // compares whole names.
        list.push_back(a);
        return WriteUserList(list) ? 1 : 0;
    }
    return 0;
}

// Compares without case first and breaks ties by the exact bytes, so "AB" comes before "ab" and
// only identical names rank as equal.
bool BodyManagerModel::SortsBefore(const std::string& a, const std::string& b) {
    std::string la = plat::ToLowerAscii(a), lb = plat::ToLowerAscii(b);
    return la != lb ? la < lb : a < b;
}

void BodyManagerModel::Insert(const std::string& name) {
    // upper_bound needs user_ to be sorted by SortsBefore already, so names should enter the box
    // only through here. shown_ is updated alongside it.
    user_.insert(std::upper_bound(user_.begin(), user_.end(), name, SortsBefore), name);
    shown_.insert(name);
}

void BodyManagerModel::Init() {
    available_ = roster_.Available().value_or(std::vector<std::string>());
    std::stable_sort(available_.begin(), available_.end(), SortsBefore);
    user_.clear();
    shown_.clear();
    // Takes the stored list unfiltered, so opening the dialog never rewrites the file, and names
    // that are not available still appear.
    for (const std::string& n : roster_.StoredUserList()) Insert(n);
}

void BodyManagerModel::Add(const std::vector<std::string>& selected) {
    // The set is checked again for each name, so one that occurs twice in `selected` is added
    // once.
    for (const std::string& n : selected)
        if (!shown_.count(n)) Insert(n);
}

void BodyManagerModel::Remove(std::vector<size_t> rows) {
    std::sort(rows.begin(), rows.end());
    // A repeated row would otherwise erase the item that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Goes from the highest row down so that the remaining rows stay valid. For rows 1 and 3,
    // erasing 1 first would move the other item to 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= user_.size()) continue;
        // Must come before the erase below, while the row still holds this name. Once it has left
        // the set, Add() can bring it back.
        shown_.erase(user_[*it]);
        user_.erase(user_.begin() + static_cast<ptrdiff_t>(*it));
    }
}

// Saves in the sorted order of the box, which replaces the order the file had before.
bool BodyManagerModel::Commit() const { return roster_.WriteUserList(user_); }

} // namespace chiproster
