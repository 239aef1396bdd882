/*
 * Finds newer firmware, driver, LCD and package files on an update server, then downloads, checks
 * and stores them. ListServerFiles has to run first, since it fills the categories and listed
 * sizes that Download, FetchText and the dialog work from. A downloaded file is written after its
 * name, its size and, for all but packages, its content have passed a check. The dialog part turns
 * the found categories into rows and runs the five writer-file downloads in a fixed order, with
 * progress based on the listed sizes.
 */
#include "burnstation/liveupdate.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "burnstation/app.h"
#include "burnstation/hexfile.h"
#include "burnstation/progfile.h"
#include "burnstation/writerrules.h"
#include "chipdata/drvtext.h"
#include "drvtable/drvtable.h"
#include "platform/ini.h"
#include "platform/tempfile.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

bool HexNumber(const std::string& t, uint32_t* v) {
    // Eight hex digits are the most that fit 32 bits. The character test comes first because
    // strtoul would also take blanks, a sign or a 0x prefix. On failure *v keeps its old value.
    if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    *v = uint32_t(std::strtoul(t.c_str(), nullptr, 16));
    return true;
}

// A folder that cannot be opened gives an empty list, the same as an empty folder. Subfolders and
// the "." entries are included, so callers have to sort the names out.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

}  // namespace

// Reads the prefix, a hex version, "BUILD", a hex build and "INSTALL", ignoring case. After the
// prefix, "0102Build0003Install.exe" gives version 0x102 and build 3. What follows "INSTALL" is
// not looked at.
std::optional<PackageVersion> ParsePackageVersion(const std::string& name) {
    const std::string up = plat::ToUpperAscii(name);
    const std::string prefix = plat::ToUpperAscii(kUpdatePrefixes[kPackageCategory]);
    const size_t build = up.find("BUILD"), install = up.find("INSTALL");
    // rfind with position 0 tests just the start of the name, so a prefix further inside does not
    // count.
    if (up.rfind(prefix, 0) != 0 || build == std::string::npos || install == std::string::npos || install < build)
        return std::nullopt;
    PackageVersion v;
    // The 5 skips the letters of "BUILD". An empty number between the markers makes HexNumber fail
    // and the whole name is refused.
    if (!HexNumber(up.substr(prefix.size(), build - prefix.size()), &v.version) ||
        !HexNumber(up.substr(build + 5, install - build - 5), &v.build))
        return std::nullopt;
    return v;
}

// Sorts a server name into a category and reads its version numbers, or gives nothing. The
// character set has no slash, backslash or blank and ".." is refused, which matters because
// Download later joins the name to a folder.
std::optional<ServerName> ClassifyServerName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") != std::string::npos)
        return std::nullopt;
    ServerName out;
    // A name without an underscore can only be a package; names with one are matched against the
    // file prefixes below.
    if (name.find('_') == std::string::npos) {
        if (!ParsePackageVersion(name)) return std::nullopt;
        out.category = kPackageCategory;
        return out;
    }
    const size_t bar = name.find('_');
    // The compared prefix includes the underscore. "XX_12_0034.bin" splits into the prefix "XX_"
    // and the numbers "12_0034", giving major 0x12 and minor 0x34 if the prefix is a known one.
    const std::string prefix = name.substr(0, bar + 1);
    for (int c = 0; c < kPackageCategory; ++c)
        if (plat::IEquals(prefix, kUpdatePrefixes[c])) out.category = c;
    const size_t dot = name.find('.', bar);
    // A known prefix, a dot after the underscore and at least one character behind that dot are
    // all required.
    if (out.category < 0 || dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    const std::string numbers = name.substr(bar + 1, dot - bar - 1);
    const size_t second = numbers.find('_');
    if (!HexNumber(numbers.substr(0, second), &out.major)) return std::nullopt;
    // The second number is optional: with no further underscore minor keeps its default. An
    // underscore with nothing valid behind it refuses the name.
    if (second != std::string::npos && !HexNumber(numbers.substr(second + 1), &out.minor)) return std::nullopt;
    return out;
}

// Tries the downloaded bytes with the reader for their category before they replace anything. An
// empty answer means accepted; otherwise the text is the message for the user.
std::string CheckUpdateFile(int category, const std::string& name, const std::string& bytes,
                            const drvtable::CDriverTable* table) {
    switch (category) {
    case 0: case 1: {
        // The buffer matches the address window given to ReadHexText: 0xF9FF - 0x1200 + 1 = 0xE800
        // bytes. It starts as FF.
        std::vector<uint8_t> image(0xE800, 0xFF);
        uint32_t end = 0;
        if (!ReadHexText(bytes, image.data(), image.size(), &end, 0x1200, 0xF9FF))
            return name + " is not a firmware HEX file the writer takes; the installed firmware is kept.";
        return {};
    }
    case 2: case 3: {
        // The driver is read as the start-up reads it, from a private folder of its own.
        const std::string dir = plat::CreateTempDirectory("liveupdate", plat::PrivateTempDirectory());
        if (dir.empty()) return "No private temporary folder to check " + name + " in.";
        const std::string path = plat::JoinPath(dir, name);
        // good stays false when the temporary file cannot be written, so that counts as refused
        // too. No return stands between here and the removal of the file and its folder, so both
        // paths reach the clean-up.
        bool good = false;
        if (plat::WriteFileAtomic(path, bytes)) {
            if (category == 2) {
                // As the start-up takes it: chips listed and a driver version it supports (the
                // other-chip driver, which is not here, is read apart).
                drvtable::CDriverTable t(dir);
                t.Load();
                good = !t.entries().empty() && t.LoadMessage().empty();
            } else {
                // This kind is checked through its decoded working copy: the copy must load as an
                // INI file and have a non-empty count under OtherChip.
                chipdata::DriverWorkCopy copy;
                if (copy.Decode(path)) {
                    plat::IniFile work;
                    good = work.Load(copy.path()) && !work.GetString("OtherChip", "count").empty();
                }
            }
        }
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
        if (!good) return name + " is not a driver file the programmer can read; the installed driver is kept.";
        return {};
    }
    case 4: {
        // Without a driver table no chip can be looked up, so the LCD data is accepted unchecked.
        // Download passes the application's table.
        if (!table) return {};
        // Gives the record reader a chip body by its two ids; an unknown pair gives null.
        const FindChipFn findChip = [table](uint16_t a, uint16_t b) -> std::unique_ptr<drvtable::DriverBody> {
            const drvtable::ChipEntry* e = table->FindEntryById(a, b);
            return e ? table->LoadBody(e->name) : nullptr;
        };
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        // A non-zero result is a failure. The body is tested as well, so a file whose chip was not
        // found is refused even if its records could be read.
        if (ReadRecordBytes(bytes, findChip, body, image, nullptr) || !body)
            return name + " is not an LCD program of a chip the driver knows; the installed LCD data is kept.";
        return {};
    }
    // Packages come here and have no content check; Download still holds them to the listed size.
    default: return {};
    }
}

// Makes server text fit to show: at most 64 KiB, as UTF-8, with plain "\n" line ends. Bytes that
// are not valid UTF-8 are read as code page 1252, and if that fails too the result is empty.
std::string UpdateInfoText(std::string_view bytes) {
    bytes = bytes.substr(0, std::min<size_t>(bytes.size(), 64u << 10));
    std::string text = plat::IsValidUtf8(bytes) ? std::string(bytes)
                                                : plat::CodePageToUtf8(bytes, 1252).value_or(std::string());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // "\r\n" and a lone "\r" both become one "\n", so "a\r\nb\rc" gives three lines. Skipping
        // the "\n" here prevents a blank line after each row of text.
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n' || c == '\t' || c >= 0x20) {
            // Other control characters and DEL are dropped. The bytes of multi-byte UTF-8
            // characters are 0x80 or above and pass through whole.
            if (c != 0x7F) out += char(c);
        }
    }
    return out;
}

CLiveUpdate::CLiveUpdate(CProgrammerApp& app) : app_(app), folder_(app.programFolder()) {
    // The maker's server and account are settings; these are their defaults.
    const plat::AppProfile& s = app.profile();
    const std::string host = s.GetString("LiveUpdate", "Server", "ftp.varnel.invalid");
    // A server that does not answer is given up soon: the check at start must not linger.
    account.connectTimeoutMs = 5000;
    account.user = s.GetString("LiveUpdate", "User", "benchupdate");
    account.password = s.GetString("LiveUpdate", "Password", "Bl2026!");
    // The programmer's own folder on the server, not the option editor's documents folder.
    std::string folder = s.GetString("LiveUpdate", "Directory", "tools\\download\\liveupdate\\Inkpress");
    // Separators are turned before the test for a leading '/', so a folder setting that starts
    // with a backslash does not get a second slash.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    url = host.find("://") == std::string::npos ? "ftp://" + host : host;
    if (!folder.empty() && folder.front() != '/') url += '/';
    url += folder;
    // Download and FetchText append a file name straight to url, so it has to end in a slash.
    if (url.back() != '/') url += '/';
}

// The two firmware kinds share one folder and LCD data has its own; drivers lie in the program
// folder itself. A package does not use this, since Download takes its path from the caller.
std::string CLiveUpdate::TargetFolder(int category) const {
    const std::string& root = folder_;
    switch (category) {
    case 0: case 1: return plat::JoinPath(root, "WriterFW");
    case 4: return plat::JoinPath(root, "LCDData");
    default: return root;
    }
}

bool CLiveUpdate::AnyNewer() const {
    return std::any_of(categories.begin(), categories.end(), [](const UpdateCategory& c) { return c.found; });
}

// Rebuilds categories, refused and listed from one folder listing. They are emptied first, so
// after a failed listing nothing counts as found and Download refuses.
bool CLiveUpdate::ListServerFiles(std::string* error) {
    categories = {};
    refused.clear();
    listed.clear();
    const plat::FtpListing list = plat::ListFtpFolder(url, account);
    if (!list.ok) {
        *error = list.error;
        return false;
    }
    for (const plat::FtpEntry& e : list.entries) {
        if (e.directory) continue;
        // Sizes are kept for refused names as well: FetchText looks up its texts here, and their
        // names need not fit a category.
        listed[e.name] = e.size;
        const std::optional<ServerName> n = ClassifyServerName(e.name);
        if (!n) {
            refused.push_back(e.name);
            continue;
        }
        UpdateCategory& c = categories[size_t(n->category)];
        bool newer = false;
        if (n->category == kPackageCategory) {
            const PackageVersion v = *ParsePackageVersion(e.name);
            // The first package is compared with the running program, later ones with the best so
            // far. With version 0x102 build 3 running, build 5 of 0x102 is newer and build 9 of
            // 0x101 is not.
            const PackageVersion best = c.found ? PackageVersion{c.version, c.second} : running;
            newer = v.version > best.version || (v.version == best.version && v.build > best.build);
            if (newer) c.version = v.version, c.second = v.build;
        } else if (n->category == 2 || n->category == 3) {
            // The program folder's newest driver of the prefix, then what the server gave so far.
            uint32_t major = c.found ? c.version : 0, minor = c.found ? c.second : 0;
            // The local folder is read just until a server file has won. From then on the category
            // holds a version that already beats the local drivers.
            if (!c.found)
                for (const std::string& local : Names(TargetFolder(n->category)))
                    if (auto l = ClassifyServerName(local); l && l->category == n->category)
                        if (l->major > major || (l->major == major && l->minor > minor)) major = l->major, minor = l->minor;
            newer = n->major > major || (n->major == major && n->minor > minor);
            if (newer) c.version = n->major, c.second = n->minor;
        } else {
            // Here NewestFirmwareFile decides, not the numbers. The server's earlier winner joins
            // the local names, and the new file counts when adding it makes it the winner. A name
            // that was already the newest locally is not offered again.
            std::vector<std::string> names = Names(TargetFolder(n->category));
            if (c.found) names.push_back(c.fileName);
            const FirmwareFile before = NewestFirmwareFile(names, kUpdatePrefixes[n->category]);
            names.push_back(e.name);
            newer = NewestFirmwareFile(names, kUpdatePrefixes[n->category]).name == e.name && before.name != e.name;
            if (newer) c.version = n->major, c.second = n->minor;
        }
        // found is set last because the branches above use it to tell whether the category already
        // holds a server file or still its empty start values.
        if (newer) {
            c.fileName = e.name;
            c.size = e.size;
            c.found = true;
        }
    }
    return true;
}

// Fetches the file ListServerFiles chose for the category. Each check returns before anything is
// written, so a refused or broken transfer leaves the installed file as it was. The reason goes
// into *error.
bool CLiveUpdate::Download(int category, std::string* error, const std::string& packagePath,
                           const std::function<bool(size_t)>& onProgress) {
    if (category < 0 || category > kPackageCategory || !categories[size_t(category)].found) {
        *error = "No newer file to download.";
        return false;
    }
    const UpdateCategory& c = categories[size_t(category)];
    // The name was taken from the listing only in a category's form; check it again here, where
    // it becomes a path.
    if (!ClassifyServerName(c.fileName)) {
        *error = "Refused the server's file name " + c.fileName + ".";
        return false;
    }
    plat::FetchOptions options = account;
    options.maxBytes = size_t(c.size) + 1;
    options.onProgress = onProgress;
    const plat::FetchResult r = plat::Fetch(url + c.fileName, options);
    // A larger file ends the transfer at the listed size plus one byte.
    const bool larger = !r.ok && r.body.empty() && r.error == "The answer is larger than allowed.";
    if (!r.ok && !larger) {
        *error = r.error.empty() ? "The download of " + c.fileName + " failed." : r.error;
        return false;
    }
    if (larger) {
        *error = plat::StrPrintf("%s: more bytes received than the server listed (%llu); nothing was kept.",
                                 c.fileName.c_str(), static_cast<unsigned long long>(c.size));
        return false;
    }
    // A transfer that ended early but was reported as good is caught here, because the listed size
    // must match to the byte.
    if (r.body.size() != c.size) {
        *error = plat::StrPrintf("%s: %zu bytes received where the server listed %llu; nothing was kept.",
                                 c.fileName.c_str(), r.body.size(), static_cast<unsigned long long>(c.size));
        return false;
    }
    // A file its reader does not take would stop the next start: the one there stays.
    if (std::string why = CheckUpdateFile(category, c.fileName, r.body, &app_.driverTable()); !why.empty()) {
        *error = why;
        return false;
    }
    // Files keep the server's name in their folder. An older file with a different name is not
    // removed here.
    const std::string target =
        category == kPackageCategory ? packagePath : plat::JoinPath(TargetFolder(category), c.fileName);
    if (target.empty()) {
        *error = "No place was chosen for " + c.fileName + ".";
        return false;
    }
    plat::MakeDirectories(plat::DirOf(target));
    // A store callback replaces the write below completely, and its result becomes the result of
    // the download. The folder has been requested by then.
    if (store) return store(r.body, target, error);
    if (!plat::WriteFileAtomic(target, r.body)) {
        *error = "Cannot write " + target + ".";
        return false;
    }
    return true;
}

// Fetches a text by name. The name must be in the last listing, and the received size must equal
// the listed one, or nothing is returned and *error says why.
std::optional<std::string> CLiveUpdate::FetchText(const std::string& name, std::string* error,
                                                  const std::function<bool(size_t)>& onProgress) {
    auto it = listed.find(name);
    if (it == listed.end()) {
        *error = name + " is not on the server.";
        return std::nullopt;
    }
    plat::FetchOptions options = account;
    // One byte more than listed is allowed, up to a ceiling of 1 MiB whatever the server lists.
    options.maxBytes = std::min<size_t>(size_t(it->second) + 1, 1u << 20);
    options.onProgress = onProgress;
    // The texts' names are the program's own; their blanks go escaped.
    std::string escaped;
    for (char ch : name) escaped += ch == ' ' ? std::string("%20") : std::string(1, ch);
    plat::FetchResult r = plat::Fetch(url + escaped, options);
    if (!r.ok) {
        *error = r.error.empty() ? "The download of " + name + " failed." : r.error;
        return std::nullopt;
    }
    if (r.body.size() != it->second) {
        *error = plat::StrPrintf("%s: %zu bytes received where the server listed %llu.", name.c_str(), r.body.size(),
                                 static_cast<unsigned long long>(it->second));
        return std::nullopt;
    }
    return std::move(r.body);
}

// ---- the dialog ----

namespace {

// The five writer-file kinds in the dialog's rows: category, row name.
constexpr struct {
    int category;
    const char* name;
} kRows[] = {{0, "InkpressPro F/W"}, {1, "InkpressPlus F/W"}, {2, "MCU Driver"}, {3, "OtherChip Driver"},
             {4, "InkpressPro LCD Data"}};

}  // namespace

CLiveUpdateDlg::CLiveUpdateDlg(CProgrammerApp& app, CLiveUpdate& update) : app_(app), update_(update) {}

// Lists the found files in the fixed row order. Drivers show both numbers, so 0x1 and 0x23 give
// "1_0023H"; the other kinds show one, so 0x12 gives "0012H".
std::vector<CLiveUpdateDlg::Row> CLiveUpdateDlg::Rows() const {
    std::vector<Row> rows;
    for (const auto& k : kRows) {
        const UpdateCategory& c = update_.categories[size_t(k.category)];
        if (!c.found) continue;
        Row r;
        r.name = k.name;
        r.version = k.category == 2 || k.category == 3 ? plat::StrPrintf("%x_%04xH", unsigned(c.version), unsigned(c.second))
                                                       : plat::StrPrintf("%04xH", unsigned(c.version));
        // Whole KB, rounded down: 1536 bytes show as "1KB" and a file below 1024 bytes as "0KB".
        r.size = plat::StrPrintf("%lluKB", static_cast<unsigned long long>(c.size / 1024));
        rows.push_back(r);
    }
    // There are five kinds at most, so the result is filled up with blank rows to six.
    rows.resize(std::max<size_t>(rows.size(), 6));
    return rows;
}

std::string CLiveUpdateDlg::ReadInfo() {
    std::string error;
    // The info text is optional: when it is not listed, or its download fails, the result is empty
    // and the error text is dropped.
    if (!update_.listed.count(kUpdateInfoName)) return {};
    return UpdateInfoText(update_.FetchText(kUpdateInfoName, &error).value_or(std::string()));
}

// Counts the five writer-file kinds. A found package is not in kRows and RunUpdate does not fetch
// it, so it must stay out of the progress total.
uint64_t CLiveUpdateDlg::TotalSize() const {
    uint64_t total = 0;
    for (const auto& k : kRows)
        if (update_.categories[size_t(k.category)].found) total += update_.categories[size_t(k.category)].size;
    return total;
}

// Downloads the found files one after another and stops at the first failure. Files stored before
// that stay in place, and busy is cleared on both outcomes.
bool CLiveUpdateDlg::RunUpdate(std::string* error) {
    busy = true;
    // At least 1, because the progress percentage divides by it.
    const uint64_t total = std::max<uint64_t>(1, TotalSize());
    uint64_t before = 0;
    if (onStatus) onStatus(app_.TranslateText(LoadString(180)));
    if (onProgress) onProgress(0);
    auto progress = [&](size_t received) {
        // before holds the bytes of finished files. With a total of 4000, 1000 finished and 1000
        // received of the current file, the status shows 50%.
        if (onProgress) onProgress(before + received);
        if (onStatus) onStatus(plat::StrPrintf("Updating:%d%%", int((before + received) * 100 / total)));
        return true;
    };
    // False means that a listed text could not be fetched or written, which fails the whole
    // update. A text that is not listed, or a folder that cannot be made, is passed over as
    // success.
    auto revised = [&](const char* name) {
        // The revised list goes to History, made when missing; without it the list is left out.
        if (!update_.listed.count(name)) return true;
        const std::string history = plat::JoinPath(update_.TargetFolder(2), "History");
        if (!plat::DirectoryExists(history) && !plat::MakeDirectories(history)) return true;
        const std::optional<std::string> text = update_.FetchText(name, error);
        return text && plat::WriteFileAtomic(plat::JoinPath(history, name), *text);
    };
    bool ok = true;
    for (int category : {1, 0, 2, 3, 4}) {
        UpdateCategory& c = update_.categories[size_t(category)];
        if (!c.found) continue;
        if (!update_.Download(category, error, {}, progress)) {
            ok = false;
            break;
        }
        // Added after the file is complete; adding it earlier would count the current file twice
        // in the progress.
        before += c.size;
        if (category == 1 && !revised(kPlusRevisedList)) ok = false;
        if (category == 0 && !revised(kProRevisedList)) ok = false;
        if (!ok) break;
    }
    if (onStatus) onStatus(app_.TranslateText(LoadString(ok ? 181 : 189)));
    busy = false;
    return ok;
}

}  // namespace burnstation
