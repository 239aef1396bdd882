#include "progimage/bodydb.h"

#include <netdb.h>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ini.h"
#include "platform/sync.h"
#include "progimage/checks.h"

namespace progimage {

namespace {

constexpr size_t kMaxStatement = 259;
const char kHead8[] = "SELECT BodyIndex, Name, MCU_Type, PID, OID, VoiceAddress, Authority, SupportWriters FROM ";
const char kHead32[] = "SELECT BodyIndex, Name, MDID, Reserved, IC_Status, SupportWriters FROM ";
constexpr int kColName = 1;

// One compiled statement, finalized when it goes.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& text) {
        if (db && !text.empty() && sqlite3_prepare_v2(db, text.c_str(), -1, &s_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s_);
            s_ = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    bool Bind(int pos, std::string_view text) {
        return s_ && sqlite3_bind_text(s_, pos, text.data(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Bind(int pos, int64_t value) { return s_ && sqlite3_bind_int64(s_, pos, value) == SQLITE_OK; }
    int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
    int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(s_, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

std::string Quoted(std::string_view name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Numbers of a description file's fields: hexadecimal when the text holds "0X" or "H" in any case.
uint32_t FieldNumber(const std::string& text) {
    if (text.empty()) return 0;
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    bool hex = upper.find("0X") != std::string::npos || upper.find('H') != std::string::npos;
    return uint32_t(std::strtoul(text.c_str(), nullptr, hex ? 16 : 10));
}

std::vector<std::string> SplitCommas(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

bool SameName(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(std::string(a).c_str(), b, a.size()) == 0;
}

std::u16string Wide15(const std::string& name) {
    std::u16string wide;
    for (size_t i = 0; i < name.size() && wide.size() < 15; ++i) wide.push_back(char16_t(uint8_t(name[i])));
    return wide;
}

void Exec(sqlite3* db, const std::string& text) {
    char* error = nullptr;
    sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
}

// The fill's common steps: count, table, transaction, one insert statement reset between rows.
template <class Row>
bool Fill(sqlite3* db, const std::string& table, const std::string& descriptionPath, const char* columns,
          const char* insertColumns, int params, size_t fieldsNeeded, const char* placeholder, Row bindRow) {
    if (!db || !IsPlainTableName(table)) return false;
    plat::IniFile ini;
    ini.Load(descriptionPath);
    std::string countText = ini.GetString("Body", "count", "", 260);
    if (countText.empty()) return false;
    uint32_t count = FieldNumber(countText);
    Exec(db, "CREATE TABLE IF NOT EXISTS " + Quoted(table) + " (" + columns + ");");
    Exec(db, "PRAGMA wal_autocheckpoint=0;");
    Exec(db, "BEGIN TRANSACTION;");
    std::string insert = "INSERT INTO " + Quoted(table) + " (" + insertColumns + ") VALUES (?";
    for (int i = 1; i < params; ++i) insert += ",?";
    Stmt stmt(db, insert + ")");
    if (!stmt) {
        std::fprintf(stderr, ": %s\n", sqlite3_errmsg(db));
        return false;
    }
    uint32_t i = 1;
    for (; i <= count; ++i) {
        std::string value = ini.GetString("Body", "body" + std::to_string(i), "", 1000);
        if (value.empty()) break;
        std::vector<std::string> f = SplitCommas(value);
        if (f.size() < fieldsNeeded) break;
        if (SameName(f[0], placeholder)) continue;
        if (!bindRow(stmt, int(i), f) || stmt.Step() != SQLITE_DONE) {
            std::fprintf(stderr, ": %s\n", sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(stmt.get());
        sqlite3_clear_bindings(stmt.get());
    }
    Exec(db, "COMMIT;");
    return i > count;
}

}  // namespace

bool IsPlainTableName(std::string_view name) {
    if (name.empty() || name.size() > 259) return false;
    if (!std::isalpha(uint8_t(name[0])) && name[0] != '_') return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
}

std::unique_ptr<SQLiteDB> SQLiteDB::Open(const std::string& path, const std::string& table, int kind, bool write) {
    std::unique_ptr<SQLiteDB> db;
    if (kind == kBodies8) db = std::make_unique<CSqlOperation8>(table);
    else if (kind == kBodies32) db = std::make_unique<CSqlOperation32>(table);
    else return nullptr;
    int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db->db_, flags, nullptr) != SQLITE_OK) return nullptr;
    sqlite3_db_config(db->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

SQLiteDB::~SQLiteDB() { sqlite3_close(db_); }

std::string SQLiteDB::Statement(int headKind, std::string_view condition) {
    Stmt known(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;");
    if (!known.Bind(1, table_) || known.Step() != SQLITE_ROW) return {};
    std::string text = (headKind == kBodies8 ? kHead8 : kHead32) + Quoted(known.Text(0)) + std::string(condition);
    return text.size() <= kMaxStatement ? text : std::string();
}

int SQLiteDB::IndexByName(std::string_view name) {
    Stmt s(db_, Statement(kind_, " WHERE Name = ?;"));
    if (!s.Bind(1, name) || s.Step() != SQLITE_ROW) return -1;
    return int(s.Int(0));
}

bool SQLiteDB::TableCheck() {
    Stmt known(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;");
    if (!known.Bind(1, table_) || known.Step() != SQLITE_ROW) return false;
    Stmt s(db_, "SELECT * FROM " + Quoted(known.Text(0)) + " LIMIT 1;");
    return bool(s);
}

int RowKindCode(uint32_t mcuType, uint32_t voiceAddress, uint32_t productId, std::string_view name) {
    return BodyKindException(name, BodyKindCode(uint8_t(mcuType), IsVoiceMarker(voiceAddress), productId));
}

namespace {

int Kind8(const Stmt& s) {
    return RowKindCode(uint32_t(s.Int(2)), uint32_t(s.Int(5)), uint32_t(s.Int(3)), s.Text(kColName));
}

}  // namespace

int CSqlOperation8::IndexByIds(uint32_t ids) {
    Stmt s(db_, Statement(kBodies8, " WHERE PID = ? AND OID = ?;"));
    if (!s.Bind(1, ids >> 16) || !s.Bind(2, ids & 0xFFFF) || s.Step() != SQLITE_ROW) return -1;
    return int(s.Int(0));
}

bool CSqlOperation8::NameByIds(uint32_t ids, std::u16string& name) {
    Stmt s(db_, Statement(kBodies8, " WHERE PID = ? AND OID = ?;"));
    if (!s.Bind(1, ids >> 16) || !s.Bind(2, ids & 0xFFFF) || s.Step() != SQLITE_ROW) return false;
    name = Wide15(s.Text(kColName));
    return true;
}

int CSqlOperation8::KindByName(std::string_view name) {
    Stmt s(db_, Statement(kBodies8, " WHERE Name = ?;"));
    if (!s.Bind(1, name) || s.Step() != SQLITE_ROW) return -1;
    std::printf("BodyIndex: %d, Name: %s\n", int(s.Int(0)), s.Text(kColName).c_str());
    return Kind8(s);
}

int CSqlOperation8::ListNames(std::string& out, int mask, bool all) {
    Stmt s(db_, Statement(kBodies8, ";"));
    if (!s) return -1;
    bool internal = IsInternalHost();
    int n = 0, rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        std::printf("BodyIndex: %d, Name: %s\n", int(s.Int(0)), s.Text(kColName).c_str());
        int kind = Kind8(s);
        if (!KindTest(kind, mask) || (!all && !ListRule(kind, int(s.Int(6) & 0xFF), internal))) continue;
        out += s.Text(kColName) + ",";
        ++n;
    }
    return rc == SQLITE_DONE ? n : -1;
}

bool CSqlOperation8::ListRule(int, int authority, bool internal) {
    if ((authority & 3) == 3) return false;
    return !((authority & 3) == 1 && !internal);
}

bool CSqlOperation8::Available(int bodyIndex, bool internal) {
    Stmt s(db_, Statement(kBodies8, " WHERE BodyIndex = ?;"));
    if (!s.Bind(1, bodyIndex) || s.Step() != SQLITE_ROW) return false;
    int authority = int(s.Int(6) & 0xFF);
    if ((authority & 4) && !(Kind8(s) & 0x80)) return false;
    if ((authority & 3) == 3) return true;
    return !((authority & 3) == 1 && !internal);
}

int CSqlOperation8::WritersByName(std::string_view name) {
    Stmt s(db_, Statement(kBodies8, " WHERE Name = ?;"));
    if (!s.Bind(1, name) || s.Step() != SQLITE_ROW) return 0;
    return int(s.Int(7));
}

bool CSqlOperation8::FillTable(const std::string& table, const std::string& descriptionPath) {
    const char* columns =
        "\tid INTEGER PRIMARY KEY AUTOINCREMENT,\tBodyIndex INTEGER,\tName TEXT,\tMCU_Type INTEGER,\tPID INTEGER,"
        "\tOID INTEGER,\tVoiceAddress INTEGER,\tAuthority INTEGER,\tSupportWriters INTEGER";
    return Fill(db_, table, descriptionPath, columns,
                "BodyIndex, Name, MCU_Type, PID, OID, VoiceAddress, Authority, SupportWriters", 8, 31, "QX00000",
                [](Stmt& s, int index, const std::vector<std::string>& f) {
                    uint32_t pid = FieldNumber(f[2]) & 0xFFFF, voice = FieldNumber(f[10]);
                    uint32_t writers = 0x1A07;
                    if (pid == 236) writers = 0x20008;
                    if (pid == 237) writers = 0x20;
                    if (IsVoiceMarker(voice)) writers = 0x220;
                    if (SameName(f[0], "ZK51930")) writers = 0x8000;
                    return s.Bind(1, index) && s.Bind(2, f[0]) && s.Bind(3, FieldNumber(f[1]) & 0xFF) &&
                           s.Bind(4, pid) && s.Bind(5, FieldNumber(f[3]) & 0xFFFF) && s.Bind(6, voice) &&
                           s.Bind(7, FieldNumber(f[30]) & 0xFF) && s.Bind(8, writers);
                });
}

int CSqlOperation32::IndexByIds(uint32_t deviceId) {
    Stmt s(db_, Statement(kBodies32, " WHERE MDID = ?;"));
    if (!s.Bind(1, deviceId) || s.Step() != SQLITE_ROW) return -1;
    return int(s.Int(0));
}

bool CSqlOperation32::NameByIds(uint32_t deviceId, std::u16string& name) {
    Stmt s(db_, Statement(kBodies32, " WHERE MDID = ?;"));
    if (!s.Bind(1, deviceId) || s.Step() != SQLITE_ROW) return false;
    std::printf("BodyIndex: %d, Name: %s\n", int(s.Int(0)), s.Text(kColName).c_str());
    name = Wide15(s.Text(kColName));
    return true;
}

int CSqlOperation32::KindByName(std::string_view name) { return IndexByName(name) == -1 ? 0 : 0x40; }

int CSqlOperation32::ListNames(std::string& out, int mask, bool all) {
    Stmt s(db_, Statement(kBodies32, ";"));
    if (!s) return -1;
    bool internal = IsInternalHost();
    int n = 0, rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        if (!KindTest(0x40, mask) || (!all && !ListRule(0x40, int(s.Int(4) & 0xFF), internal))) continue;
        out += s.Text(kColName) + ",";
        ++n;
    }
    return rc == SQLITE_DONE ? n : -1;
}

bool CSqlOperation32::ListRule(int, int status, bool internal) { return internal || !(status & 1); }

bool CSqlOperation32::Available(int bodyIndex, bool internal) {
    Stmt s(db_, Statement(kBodies32, " WHERE BodyIndex = ?;"));
    if (!s.Bind(1, bodyIndex) || s.Step() != SQLITE_ROW) return false;
    return internal || (s.Int(4) & 0xFF) != 1;
}

int CSqlOperation32::WritersByName(std::string_view name) {
    Stmt s(db_, Statement(kBodies32, " WHERE Name = ?;"));
    if (!s.Bind(1, name) || s.Step() != SQLITE_ROW) return 0;
    return int(s.Int(5));
}

bool CSqlOperation32::FillTable(const std::string& table, const std::string& descriptionPath) {
    const char* columns =
        "\tid INTEGER PRIMARY KEY AUTOINCREMENT,\tBodyIndex INTEGER,\tName TEXT,\tMDID INTEGER,\tReserved INTEGER,"
        "\tIC_Status INTEGER,\tSupportWriters INTEGER";
    return Fill(db_, table, descriptionPath, columns, "BodyIndex, Name, MDID, Reserved, IC_Status, SupportWriters",
                6, 16, "QX32F00000", [](Stmt& s, int index, const std::vector<std::string>& f) {
                    uint32_t reserved = FieldNumber(f[10]) & 0xFF;
                    return s.Bind(1, index) && s.Bind(2, f[0]) && s.Bind(3, FieldNumber(f[1])) &&
                           s.Bind(4, reserved) && s.Bind(5, FieldNumber(f[15]) & 0xFF) &&
                           s.Bind(6, reserved & 1 ? 0x40 : 0x4040);
                });
}

bool IsInternalHost() {
    const char* setting = std::getenv("QXINTERNALDOMAIN");
    std::string word = setting ? setting : "";
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (word.empty()) return false;
    char host[121] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &info) != 0 || !info) return false;
    std::string official = info->ai_canonname ? info->ai_canonname : "";
    freeaddrinfo(info);
    size_t hostLength = std::char_traits<char>::length(host);
    std::string rest = official.size() > hostLength ? official.substr(hostLength) : std::string();
    plat::DebugOutput("Fn1: " + rest + "\n");
    std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return rest.find(word) != std::string::npos;
}

}  // namespace progimage
