// The body database: a SQLite file with one table of 8-bit bodies (CSqlOperation8) or of 32-bit
// bodies (CSqlOperation32), asked for a body's index by name or ids, whether it may be used and
// which writers support it, and filled from the [Body] list of a programming-format description.
//
// The table name comes from the caller's settings and never becomes SQL text unchecked: a query
// runs only against a table that the file's schema lists under exactly that name, and a fill only
// into a name of letters, digits and underscores. Every value is a bound parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace progimage {

// A table name that a fill may create: a letter or "_", then letters, digits or "_", at most 259.
bool IsPlainTableName(std::string_view name);

class SQLiteDB {
public:
    enum Kind { kBodies8 = 0, kBodies32 = 1 };
    // Opens the file (read-only unless `write`) for the table of the kind; null when the file
    // cannot be opened.
    static std::unique_ptr<SQLiteDB> Open(const std::string& path, const std::string& table, int kind,
                                          bool write = false);
    virtual ~SQLiteDB();
    SQLiteDB(const SQLiteDB&) = delete;
    SQLiteDB& operator=(const SQLiteDB&) = delete;

    // The BodyIndex of the named body, else -1.
    int IndexByName(std::string_view name);
    // 8-bit: PID in the high 16 bits, OID in the low 16; 32-bit: the device id.
    virtual int IndexByIds(uint32_t ids) = 0;
    // Up to 15 characters of the name into `name`; false (name unchanged) when there is no row.
    virtual bool NameByIds(uint32_t ids, std::u16string& name) = 0;
    virtual int KindByName(std::string_view name) = 0;
    // Appends "Name," for every body whose kind code shares a bit with the mask and (unless `all`)
    // that the list rule lets through; the count appended, -1 when the scan failed.
    virtual int ListNames(std::string& out, int mask, bool all) = 0;
    // True when the table can be read.
    bool TableCheck();
    virtual bool ListRule(int kind, int bits, bool internal) = 0;
    // Whether the body of that index may be used; `internal` is the internal-network flag.
    virtual bool Available(int bodyIndex, bool internal) = 0;
    virtual int WritersByName(std::string_view name) = 0;
    static bool KindTest(int kind, int mask) { return (kind & mask) != 0; }
    // Creates the table when missing and fills it from the [Body] list of the description file;
    // true when every body of its count was read.
    virtual bool FillTable(const std::string& table, const std::string& descriptionPath) = 0;

    int kind() const { return kind_; }

protected:
    SQLiteDB(int kind, std::string table) : table_(std::move(table)), kind_(kind) {}
    // The statement head of the table kind with the table's quoted name, or "" when the table is
    // not in the schema or the text would pass 259 characters.
    std::string Statement(int headKind, std::string_view condition);

    sqlite3* db_ = nullptr;
    std::string table_;
    int kind_;
};

class CSqlOperation8 final : public SQLiteDB {
public:
    explicit CSqlOperation8(std::string table) : SQLiteDB(kBodies8, std::move(table)) {}
    int IndexByIds(uint32_t ids) override;
    bool NameByIds(uint32_t ids, std::u16string& name) override;
    int KindByName(std::string_view name) override;
    int ListNames(std::string& out, int mask, bool all) override;
    bool ListRule(int kind, int authority, bool internal) override;
    bool Available(int bodyIndex, bool internal) override;
    int WritersByName(std::string_view name) override;
    bool FillTable(const std::string& table, const std::string& descriptionPath) override;
};

class CSqlOperation32 final : public SQLiteDB {
public:
    explicit CSqlOperation32(std::string table) : SQLiteDB(kBodies32, std::move(table)) {}
    int IndexByIds(uint32_t deviceId) override;
    bool NameByIds(uint32_t deviceId, std::u16string& name) override;
    int KindByName(std::string_view name) override;
    int ListNames(std::string& out, int mask, bool all) override;
    bool ListRule(int kind, int status, bool internal) override;
    bool Available(int bodyIndex, bool internal) override;
    int WritersByName(std::string_view name) override;
    bool FillTable(const std::string& table, const std::string& descriptionPath) override;
};

// The kind code of an 8-bit row (low byte of MCU_Type, VoiceAddress, PID, Name).
int RowKindCode(uint32_t mcuType, uint32_t voiceAddress, uint32_t productId, std::string_view name);

// The internal-network test: the host's official name, past the host name, holds the internal
// domain word (the setting QXINTERNALDOMAIN; without one no host is internal and no name is looked
// up). The part past the host name goes to the debug output after "Fn1: ".
bool IsInternalHost();

}  // namespace progimage
