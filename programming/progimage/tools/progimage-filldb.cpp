// progimage-filldb: makes a body database from the [Body] list of a programming-format
// description (a plain driver file or PROGSPEC.ini form).
//
//   progimage-filldb DATABASE TABLE DESCRIPTION [8|32]
//
// The database is written beside its final name and moved there only when the fill read every
// body, so a failed run leaves the old database, or none. Exit 0 filled, 1 failed, 2 usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/usage.h"
#include "progimage/bodydb.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: progimage-filldb DATABASE TABLE DESCRIPTION [8|32]\n"
    "Makes a body database from the [Body] list of a programming-format description.\n"
    "Exit status: 0 filled, 1 failed, 2 usage.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "8") && std::strcmp(argv[4], "32"))) {
        std::fputs("usage: progimage-filldb DATABASE TABLE DESCRIPTION [8|32]\n", stderr);
        return 2;
    }
    std::string database = argv[1], table = argv[2], description = argv[3];
    int kind = argc == 5 && std::strcmp(argv[4], "32") == 0 ? progimage::SQLiteDB::kBodies32 : progimage::SQLiteDB::kBodies8;
    if (!progimage::IsPlainTableName(table)) {
        std::fprintf(stderr, "progimage-filldb: \"%s\" is not a table name (letters, digits and _)\n", table.c_str());
        return 1;
    }
    // Filled under a name of this run's own beside it, then renamed into place.
    const std::string folder = plat::DirOf(database);
    const std::string part =
        plat::CreateTempFile("." + plat::FileNameOf(database) + "-", ".part", folder.empty() ? "." : folder);
    std::error_code ec;
    if (part.empty()) {
        std::fprintf(stderr, "progimage-filldb: cannot write %s\n", database.c_str());
        return 1;
    }
    bool filled = false;
    {
        auto db = progimage::SQLiteDB::Open(part, table, kind, true);
        filled = db && db->FillTable(table, description);
    }
    if (!filled) {
        std::filesystem::remove(part, ec);
        std::fprintf(stderr, "progimage-filldb: the bodies of %s could not all be read\n", description.c_str());
        return 1;
    }
    // The scratch name is private (0600); the database is read by every user of an installed suite.
    std::filesystem::permissions(part,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
    if (!ec) std::filesystem::rename(part, database, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        std::fprintf(stderr, "progimage-filldb: cannot write %s\n", database.c_str());
        return 1;
    }
    return 0;
}
