#include "chipdb/chipdatabase.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/userdir.h"

namespace chipdata {

namespace {

enum : uint32_t { kMsgDamaged = 1, kMsgNoTemp = 2 };

constexpr plat::StringRow kRows[] = {
    {kMsgDamaged, "The chip database '%1!s!' is damaged (error %2!d!). Please reinstall the suite.",
     "晶片資料庫 '%1!s!' 已損壞 (錯誤 %2!d!)，請重新安裝。",
     "芯片数据库 '%1!s!' 已损坏 (错误 %2!d!)，请重新安装。"},
    {kMsgNoTemp, "Unable to create a temporary file for the chip database '%1!s!'.",
     "無法為晶片資料庫 '%1!s!' 建立暫存檔。", "无法为芯片数据库 '%1!s!' 创建临时文件。"},
};
constexpr plat::StringTable kStrings(kRows);

// The largest variant count whose structure size still fits the 16-bit sizes callers keep.
constexpr uint32_t kMaxInfoCount = (0xFFFFu - 3) / 8;

std::optional<struct timespec> LastWrite(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mtim;
}

bool Newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// --- words of a database value ---

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Copies the word at p (after blanks) into out, cut to outSize - 1 characters; returns the
// position past the whole word. out is empty when no word is left.
const char* ReadWord(const char* p, char* out, size_t outSize) {
    p = SkipBlanks(p);
    size_t n = 0;
    while (*p && !IsBlank(*p)) {
        if (n + 1 < outSize) out[n++] = *p;
        ++p;
    }
    if (outSize) out[n] = 0;
    return p;
}

// The library's number rule on a word: unsigned with base prefix; read when the value is not 0
// or the last character used is a '0'.
bool WordNumber(const char* word, uint32_t* value, size_t* end = nullptr) {
    plat::U32Result r = plat::StrToU32(word, 0);
    if (end) *end = r.end;
    *value = r.value;
    return r.value != 0 || (r.end > 0 && word[r.end - 1] == '0');
}

bool ReadNumber(const char*& p, uint32_t* value) {
    char word[32];
    const char* next = ReadWord(p, word, sizeof word);
    if (!word[0] || !WordNumber(word, value)) return false;
    p = next;
    return true;
}

// An ID word: "OID" or "OID-variant" (variant decimal, not 0).
bool ReadId(const char*& p, uint32_t* oidValue) {
    char word[20];
    const char* next = ReadWord(p, word, sizeof word);
    if (!word[0]) return false;
    uint32_t oid = 0;
    size_t end = 0;
    if (!WordNumber(word, &oid, &end)) return false;
    uint32_t variant = 0;
    if (word[end] == '-') {
        plat::U32Result v = plat::StrToU32(word + end + 1, 10);
        if (v.end == 0 || v.value == 0 || v.value > 0xFFFF) return false;
        variant = v.value;
    }
    *oidValue = MakeOidValue(oid, variant);
    p = next;
    return true;
}

bool ReadString(const char*& p, char* out, size_t outSize) {
    const char* next = ReadWord(p, out, outSize);
    if (!out[0]) return false;
    p = next;
    return true;
}

std::string IdKey(uint32_t oidValue) {
    uint32_t variant = VariantOf(oidValue);
    return variant ? plat::StrPrintf("0x%04x-%u", OidOf(oidValue), variant)
                   : plat::StrPrintf("0x%04x", OidOf(oidValue));
}

std::string OidSection(uint32_t oid) { return plat::StrPrintf("0x%04X", oid & 0xFFFFu); }

void PutU16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutU32(unsigned char* p, uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}
uint32_t GetU16(const unsigned char* p) { return p[0] | (uint32_t(p[1]) << 8); }
uint32_t GetU32(const unsigned char* p) { return GetU16(p) | (GetU16(p + 2) << 16); }

// Entries of a layout-1 structure (also how the layout-2 form is scanned).
struct Entry {
    uint32_t offset, mask, value;
};
Entry EntryAt(const unsigned char* s, int32_t i) {
    const unsigned char* e = s + 2 + 8 * i;
    return {GetU32(e), GetU16(e + 4), GetU16(e + 6)};
}
int32_t EntryCount(int32_t size) { return size >= 2 ? (size - 2) / 8 : 0; }

} // namespace

ChipDatabase::ChipDatabase() {
    std::memset(blockA_, 0, sizeof blockA_);
    std::memset(blockB_, 0, sizeof blockB_);
    std::memset(blockC_, 0, sizeof blockC_);
}

void ChipDatabase::Open(const OpenOptions& o) {
    source_ = Source::None;
    damaged_ = false;
    decodeResult_ = 0;
    decoded_.Parse({});
    scratch_.Parse({});

    std::string storedName = "mcuinfo." + o.suffix;
    stored_ = plat::FindNoCase(o.folder, storedName).value_or(plat::JoinPath(o.folder, storedName));
    plain_ = plat::FindNoCase(o.folder, "chipdb.ini").value_or(plat::JoinPath(o.folder, "chipdb.ini"));
    reported_ = plain_;

    auto storedTime = LastWrite(stored_);
    auto plainTime = LastWrite(plain_);
    if (!storedTime) {
        if (plainTime) source_ = Source::Plain;
        return;
    }
    if (plainTime && !Newer(*storedTime, *plainTime)) {
        source_ = Source::Plain;
        return;
    }

    source_ = Source::Stored;
    reported_ = stored_;
    std::string folder = o.tempFolder;
    if (folder.empty()) {
        folder = plat::TempDirectory();
        if (!plat::DirectoryExists(folder)) folder = plat::QxCommonAppDataDir();
    }
    plat::TempFile tmp;
    if (!folder.empty() && !tmp.CreateGuid("", folder)) tmp = plat::TempFile(plat::CreateTempFileName("TMP", folder));
    if (tmp.empty()) {
        damaged_ = true;
        plat::MessageBox(kStrings.Format(kMsgNoTemp, {stored_}), "chipdb", plat::MB_ICONERROR);
        return;
    }
    decodeResult_ = DecodeCfgFile(stored_.c_str(), tmp.path().c_str());
    // A text that failed its check is never queried: a wrong byte could name a wrong chip area.
    if (decodeResult_ != CFG_OK || !decoded_.Load(tmp.path())) {
        damaged_ = true;
        decoded_.Parse({});
        if (decodeResult_ == CFG_OK) decodeResult_ = CFG_READ;
        plat::MessageBox(kStrings.Format(kMsgDamaged, {stored_, decodeResult_}), "chipdb",
                         plat::MB_ICONERROR);
    }
    // The decoded copy is parsed; it need not outlive this call (TempFile removes it).
}

const plat::IniFile& ChipDatabase::Db() {
    if (source_ == Source::Stored) return decoded_;  // empty when damaged
    // The plain database is read afresh, so edits take effect at once.
    if (source_ != Source::Plain || !scratch_.Load(plain_)) scratch_.Parse({});
    return scratch_;
}

std::string ChipDatabase::Value(std::string_view section, std::string_view key) {
    std::string v = Db().GetString(section, key, "");
    if (v.size() > kBlockSize - 1) {
        size_t n = kBlockSize - 1;
        while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;  // whole characters
        v.resize(n);
    }
    return v;
}

void ChipDatabase::ReadInto(char* block, std::string_view section, std::string_view key) {
    std::string v = Value(section, key);
    std::memset(block, 0, kBlockSize);
    std::memcpy(block, v.data(), v.size());
}

bool ChipDatabase::InBlock(const char* p, const char* block) const {
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
    return a >= b && a < b + kBlockSize;
}

// --- the body walk ---

char* ChipDatabase::GetBodyFirstOID(const char* body) {
    if (!body) return nullptr;
    ReadInto(blockB_, "BodyOtp", body);
    const char* p = blockB_;
    uint32_t count = 0, id = 0;
    if (!ReadNumber(p, &count)) return nullptr;
    const char* probe = p;
    if (!ReadId(probe, &id)) return nullptr;
    return const_cast<char*>(p);
}

uint32_t ChipDatabase::GetBodyNextOID(char** cursor) {
    if (!cursor) return 0;
    const char* p = *cursor;
    uint32_t id = 0;
    // A cursor that does not point into the walk's block was not handed out by us.
    if (!p || !InBlock(p, blockB_) || !ReadId(p, &id)) {
        *cursor = nullptr;
        return 0;
    }
    const char* probe = p;
    uint32_t next = 0;
    *cursor = ReadId(probe, &next) ? const_cast<char*>(p) : nullptr;
    return id;
}

int32_t ChipDatabase::GetOIDCount(const char* body) {
    if (!body) return 0;
    ReadInto(blockA_, "BodyOtp", body);
    if (!blockA_[0]) return 0;
    const char* p = blockA_;
    uint32_t count = 0;
    if (!ReadNumber(p, &count)) return -1;
    return static_cast<int32_t>(count);
}

// --- the identity records ---

char* ChipDatabase::GetOIDFirstChip(uint32_t oidValue) {
    ReadInto(blockC_, "IdInfo", IdKey(oidValue));
    if (!blockC_[0]) return nullptr;
    const char* p = blockC_;
    char word[kBlockSize];
    uint32_t n = 0;
    if (!ReadString(p, word, sizeof word)) return nullptr;
    for (int i = 0; i < 6; ++i)
        if (!ReadNumber(p, &n)) return nullptr;
    if (!ReadString(p, word, sizeof word) || !ReadString(p, word, sizeof word)) return nullptr;
    if (!ReadNumber(p, &n)) return nullptr;
    const char* probe = p;
    if (!ReadString(probe, word, sizeof word)) return nullptr;
    return const_cast<char*>(p);
}

char* ChipDatabase::GetOIDNextChip(char** cursor, char* name32) {
    if (!name32) {
        if (cursor) *cursor = nullptr;
        return nullptr;
    }
    name32[0] = 0;
    if (!cursor) return name32;
    const char* p = *cursor;
    if (!p || !InBlock(p, blockC_) || !ReadString(p, name32, 32)) {
        *cursor = nullptr;
        return name32;
    }
    char word[kBlockSize];
    const char* probe = p;
    *cursor = ReadString(probe, word, sizeof word) ? const_cast<char*>(p) : nullptr;
    return name32;
}

int32_t ChipDatabase::GetOtpCount(uint32_t oidValue) {
    ReadInto(blockA_, "IdInfo", IdKey(oidValue));
    if (!blockA_[0]) return 0;
    const char* p = blockA_;
    char word[kBlockSize];
    uint32_t n = 0;
    if (!ReadString(p, word, sizeof word)) return -1;
    for (int i = 0; i < 6; ++i)
        if (!ReadNumber(p, &n)) return -1;
    if (!ReadString(p, word, sizeof word) || !ReadString(p, word, sizeof word)) return -1;
    if (!ReadNumber(p, &n)) return -1;
    return static_cast<int32_t>(n);
}

OIDINFO* ChipDatabase::GetOIDINFO(uint32_t oidValue, OIDINFO* info) {
    if (!info) return nullptr;
    ReadInto(blockA_, "IdInfo", IdKey(oidValue));
    if (!blockA_[0]) return nullptr;
    info->OID = static_cast<int32_t>(oidValue);
    const char* p = blockA_;
    if (!ReadString(p, info->Body, sizeof info->Body)) return nullptr;
    int32_t* fields[] = {&info->BinStart, &info->BinSize, &info->OptStart,
                         &info->OptSize,  &info->UserStart, &info->UserSize};
    for (int32_t* f : fields) {
        uint32_t n = 0;
        if (!ReadNumber(p, &n)) return nullptr;
        *f = static_cast<int32_t>(n);
    }
    if (!ReadString(p, info->TransProc, sizeof info->TransProc)) return nullptr;
    if (!ReadString(p, info->DescProc, sizeof info->DescProc)) return nullptr;
    return info;
}

// --- variants and identification structures ---

ChipDatabase::Layout ChipDatabase::ReadLayout(uint32_t oid) {
    std::string v = Value(OidSection(oid), "InfoStructID");
    if (v.empty()) return {true, 0};  // no key: the OID has no variants
    const char* p = v.c_str();
    uint32_t kind = 0;
    if (!ReadNumber(p, &kind) || kind > 2) return {false, 0};
    return {true, kind};
}

std::optional<uint32_t> ChipDatabase::SelectVariant(uint32_t oid, uint32_t selector) {
    Layout layout = ReadLayout(oid);
    if (!layout.ok) return std::nullopt;
    if (layout.kind == 0) return 0u;
    std::string section = OidSection(oid);
    // Variant numbers are consecutive from 1 and end at the first missing key.
    for (uint32_t n = 1; n <= 0xFFFF; ++n) {
        std::string v = Value(section, std::to_string(n));
        if (v.empty()) return std::nullopt;
        const char* p = v.c_str();
        uint32_t count = 0;
        bool counted = ReadNumber(p, &count);
        if (layout.kind == 1) {
            if (!counted) return std::nullopt;
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t offset = 0, mask = 0, value = 0;
                if (!ReadNumber(p, &offset) || !ReadNumber(p, &mask) || !ReadNumber(p, &value))
                    return std::nullopt;
                if ((value & mask) == selector) return n;
            }
        } else {
            uint32_t b0 = 0, b1 = 0;
            if (!counted || !ReadNumber(p, &b0) || !ReadNumber(p, &b1)) continue;
            if ((((b1 * 16) & 0xFFFF) | (b0 >> 4)) == selector) return n;
        }
    }
    return std::nullopt;
}

int32_t ChipDatabase::GetInfoStructSize(uint32_t oidValue) {
    Layout layout = ReadLayout(OidOf(oidValue));
    if (!layout.ok) return 0;
    if (layout.kind == 0) return 2;
    std::string v = Value(OidSection(OidOf(oidValue)), std::to_string(VariantOf(oidValue)));
    if (v.empty()) return 0;
    const char* p = v.c_str();
    uint32_t count = 0;
    if (!ReadNumber(p, &count) || count == 0 || count > kMaxInfoCount) return 0;
    return static_cast<int32_t>(8 * count + (layout.kind == 1 ? 2 : 3));
}

void* ChipDatabase::GetInfoStruct(uint32_t oidValue, void* buffer, int32_t size) {
    if (!buffer || size <= 0 || size != GetInfoStructSize(oidValue)) return nullptr;
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t oid = OidOf(oidValue);
    Layout layout = ReadLayout(oid);
    if (layout.kind == 0) {
        PutU16(out, 0);
        return buffer;
    }
    std::string v = Value(OidSection(oid), std::to_string(VariantOf(oidValue)));
    const char* p = v.c_str();
    uint32_t count = 0;
    if (!ReadNumber(p, &count)) return nullptr;
    std::string bytes(static_cast<size_t>(size), '\0');  // built whole, copied out on success
    auto* s = reinterpret_cast<unsigned char*>(bytes.data());
    PutU16(s, layout.kind);
    if (layout.kind == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t offset = 0, mask = 0, value = 0;
            if (!ReadNumber(p, &offset) || !ReadNumber(p, &mask) || !ReadNumber(p, &value))
                return nullptr;
            unsigned char* e = s + 2 + 8 * i;
            PutU32(e, offset);
            PutU16(e + 4, mask);
            PutU16(e + 6, value);
        }
    } else {
        s[2] = static_cast<unsigned char>(count * 8);
        for (int i = 0; i < 4; ++i) {
            uint32_t b = 0;
            if (!ReadNumber(p, &b)) return nullptr;
            s[3 + i] = static_cast<unsigned char>(b);
        }
    }
    std::memcpy(out, s, bytes.size());
    return buffer;
}

uint32_t ChipDatabase::QueryOID(uint32_t oid, const void* infoStruct, int32_t size) {
    oid &= 0xFFFF;
    Layout layout = ReadLayout(oid);
    if (!layout.ok) return 0;
    if (layout.kind == 0) return MakeOidValue(oid, 0);
    if (!infoStruct || size < 2) return 0;
    const auto* s = static_cast<const unsigned char*>(infoStruct);
    if (GetU16(s) != layout.kind) return 0;
    std::optional<uint32_t> selector;
    for (int32_t i = 0, n = EntryCount(size); i < n && !selector; ++i) {
        Entry e = EntryAt(s, i);
        if (layout.kind == 1 && (e.offset == 0x8011 || e.offset == 0x80011 || e.offset == 0x20011 ||
                                 e.offset == 0x200011))
            selector = e.value & 0x3FFF;
        else if (e.offset == 0x40F0)
            selector = e.value & 0x3FF;
    }
    if (!selector) return 0;
    std::optional<uint32_t> variant = SelectVariant(oid, *selector);
    return variant ? MakeOidValue(oid, *variant) : 0;
}

uint32_t ChipDatabase::QueryOID2(uint32_t oid, const uint16_t* optionWord) {
    if (!optionWord) return 0;
    uint32_t selector = *optionWord & 0x3FFu;
    // These selectors name the OID themselves.
    if (selector >= 128 && selector <= 131) oid = selector;
    oid &= 0xFFFF;
    std::optional<uint32_t> variant = SelectVariant(oid, selector);
    return variant ? MakeOidValue(oid, *variant) : 0;
}

int32_t ChipDatabase::GetExtraInfoSize(uint32_t oidValue, const void* infoStruct) {
    if (!infoStruct) return 0;
    Layout layout = ReadLayout(OidOf(oidValue));
    return layout.ok && layout.kind == 1 && GetU16(static_cast<const unsigned char*>(infoStruct)) == 1
               ? 6
               : 0;
}

EXTRAINFO* ChipDatabase::GetExtraInfo(uint32_t oidValue, const void* infoStruct, int32_t size,
                                      EXTRAINFO* extra) {
    if (!infoStruct || !extra || size < 2) return nullptr;
    uint32_t oid = OidOf(oidValue);
    Layout layout = ReadLayout(oid);
    const auto* s = static_cast<const unsigned char*>(infoStruct);
    if (!layout.ok || layout.kind == 0 || GetU16(s) != layout.kind) return nullptr;
    if (layout.kind == 2) {
        // Filled for the record, but no caller asks for it and it is not reported as found.
        if (size >= 5) {
            extra->Family = 0xD3;
            extra->ChipId = static_cast<uint16_t>((s[4] * 16) | (s[3] >> 4));
            extra->SubId = static_cast<uint16_t>(s[3] & 0xF);
        }
        return nullptr;
    }
    for (int32_t i = 0, n = EntryCount(size); i < n; ++i) {
        Entry e = EntryAt(s, i);
        if (e.offset == 0x40F0) {
            uint32_t family = 0;
            if (oid == 0xDA || (oid >= 0x80 && oid <= 0x83)) family = 0xDA;
            else if (oid == 0xD3 || oid == 0xD9) family = oid;
            else continue;
            extra->Family = static_cast<uint16_t>(family);
            extra->ChipId = static_cast<uint16_t>(e.value & 0x3FF);
            extra->SubId = static_cast<uint16_t>((e.value & 0x3C00) >> 10);
            return extra;
        }
        if (e.offset == 0x8010 && i + 1 < n) {
            uint32_t v = EntryAt(s, i + 1).value;
            extra->Family = 0xAD;
            extra->ChipId = static_cast<uint16_t>(v);
            extra->SubId = static_cast<uint16_t>((v >> 10) & 0xF);
            return extra;
        }
    }
    return nullptr;
}

} // namespace chipdata
