// chipdb.so: the chip database for every program of the suite. The state is process-wide and set up
// at the first load (or the first call of a program that links the library): the database is
// chosen from the files in the library's own folder.
#include <cstring>
#include <memory>
#include <string>

#include "chipdb/chipdatabase.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace {

struct State {
    chipdata::ChipDatabase db;
    std::string reported;
};

State* g_state = nullptr;

// The OEM customisation module stays loaded once asked, as the suite expects of it.
plat::Module& Brandkit() {
    static plat::Module m;
    return m;
}

// The stored database's suffix from brandkit's GetMCUInfoFileSuffix; "ENC" without it.
std::string DatabaseSuffix(const std::string& ownDir) {
    plat::LoadOptions opt;
    opt.ownDir = ownDir;
    opt.plainNameOnly = true;
    plat::Module& m = Brandkit();
    if (!m.loaded() && !m.Load("brandkit.dll", opt)) return "ENC";
    auto fn = m.Symbol<const char16_t* (*)()>("GetMCUInfoFileSuffix");
    const char16_t* s = fn ? fn() : nullptr;
    if (!s) return "ENC";
    std::u16string u;
    for (size_t i = 0; i < 259 && s[i]; ++i) u.push_back(s[i]);
    std::string suffix = plat::Utf16ToUtf8(u);
    // The suffix becomes part of a file name: a separator or ".." would lead elsewhere.
    if (suffix.empty() || !plat::IsPlainFileName(suffix)) return "ENC";
    return suffix;
}

bool Start() {
    static State state;
    std::string dir = plat::ModuleDirOf(reinterpret_cast<const void*>(&Start));
    chipdata::ChipDatabase::OpenOptions o;
    o.folder = dir;
    o.suffix = DatabaseSuffix(dir);
    state.db.Open(o);
    state.reported = state.db.reportedPath();
    g_state = &state;
    return true;
}

} // namespace

BL_MODULE_INIT(Start)

#define CHIPDB_STATE(fail)                     \
    if (!BlModuleReady() || !g_state) return fail; \
    chipdata::ChipDatabase& db = g_state->db

BL_EXPORT char* GetBodyFirstOID(const char* body) {
    CHIPDB_STATE(nullptr);
    return db.GetBodyFirstOID(body);
}

BL_EXPORT uint32_t GetBodyNextOID(char** cursor) {
    CHIPDB_STATE(0);
    return db.GetBodyNextOID(cursor);
}

BL_EXPORT int32_t GetOIDCount(const char* body) {
    CHIPDB_STATE(0);
    return db.GetOIDCount(body);
}

BL_EXPORT char* GetOIDFirstChip(uint32_t oidValue) {
    CHIPDB_STATE(nullptr);
    return db.GetOIDFirstChip(oidValue);
}

BL_EXPORT char* GetOIDNextChip(char** cursor, char* name32) {
    CHIPDB_STATE(nullptr);
    return db.GetOIDNextChip(cursor, name32);
}

BL_EXPORT int32_t GetOtpCount(uint32_t oidValue) {
    CHIPDB_STATE(0);
    return db.GetOtpCount(oidValue);
}

BL_EXPORT OIDINFO* GetOIDINFO(uint32_t oidValue, OIDINFO* info) {
    CHIPDB_STATE(nullptr);
    return db.GetOIDINFO(oidValue, info);
}

BL_EXPORT int32_t GetInfoStructSize(uint32_t oidValue) {
    CHIPDB_STATE(0);
    return db.GetInfoStructSize(oidValue);
}

BL_EXPORT void* GetInfoStruct(uint32_t oidValue, void* buffer, int32_t size) {
    CHIPDB_STATE(nullptr);
    return db.GetInfoStruct(oidValue, buffer, size);
}

BL_EXPORT uint32_t QueryOID(uint32_t oid, const void* infoStruct, int32_t size) {
    CHIPDB_STATE(0);
    return db.QueryOID(oid, infoStruct, size);
}

BL_EXPORT uint32_t QueryOID2(uint32_t oid, const uint16_t* optionWord) {
    CHIPDB_STATE(0);
    return db.QueryOID2(oid, optionWord);
}

BL_EXPORT int32_t GetExtraInfoSize(uint32_t oidValue, const void* infoStruct) {
    CHIPDB_STATE(0);
    return db.GetExtraInfoSize(oidValue, infoStruct);
}

BL_EXPORT EXTRAINFO* GetExtraInfo(uint32_t oidValue, const void* infoStruct, int32_t size,
                                  EXTRAINFO* extra) {
    CHIPDB_STATE(nullptr);
    return db.GetExtraInfo(oidValue, infoStruct, size, extra);
}

// Kept for the callers that still name it: the database is never written.
BL_EXPORT int32_t UpdateINIFile(const char* name) {
    (void)name;
    return 0;
}

BL_EXPORT const char* GetMcuinfoFilePath() {
    if (!BlModuleReady() || !g_state) return "";
    return g_state->reported.c_str();
}
