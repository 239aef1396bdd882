// The command line and the generator parameter file.
#include <cctype>

#include "imagegen.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace imagegen {

namespace {

constexpr const char* kSection = "QCodGen";
constexpr size_t kMaxPath = 259;
constexpr size_t kMaxIdCode = 254;

// The text between the next two double quotes; the view moves past the closing one.
std::optional<std::string> NextQuoted(std::string_view* v) {
    size_t open = v->find('"');
    if (open == std::string_view::npos) return std::nullopt;
    size_t close = v->find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string text(v->substr(open + 1, close - open - 1));
    v->remove_prefix(close + 1);
    return text;
}

// A C unsigned number (leading blanks skipped; "0x" hexadecimal, a leading 0 octal); a missing
// number reads as 0. Commas between numbers are passed over.
uint32_t NextNumber(std::string_view* v) {
    while (!v->empty() && (v->front() == ',' || v->front() == ' ' || v->front() == '\t'))
        v->remove_prefix(1);
    plat::U32Result r = plat::StrToU32(*v, 0);
    v->remove_prefix(r.end);
    return r.value;
}

// A quoted path: present means a non-empty name within the path limit. A longer name would be cut
// to another file's name: it is refused instead.
bool QuotedPath(std::string_view* v, std::string* out) {
    auto q = NextQuoted(v);
    if (!q || q->empty() || q->size() > kMaxPath) return false;
    *out = std::move(*q);
    return true;
}

} // namespace

bool ParseCommandLine(std::string_view text, plat::Hwnd* receiver, std::string* parameterFile) {
    *receiver = 0;
    std::string_view rest = text;
    if (plat::IStartsWith(rest, "/HIDE=")) {
        plat::U32Result h = plat::StrToU32(rest.substr(6), 16);
        *receiver = h.value;
        size_t blank = rest.find(' ', 6);
        if (blank == std::string_view::npos) return false;
        rest = rest.substr(blank + 1);
    }
    if (rest.empty() || rest.front() != '@') return false;
    size_t close = rest.rfind('"');
    if (close == std::string_view::npos || close == 0) return false;
    size_t open = rest.rfind('"', close - 1);
    if (open == std::string_view::npos) return false;
    *parameterFile = std::string(rest.substr(open + 1, close - open - 1));
    return !parameterFile->empty();
}

uint16_t PackToolVersion(std::string_view text) {
    uint32_t part[3] = {0, 0, 0};
    int n = 0;
    size_t i = 0;
    while (n < 3 && i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        uint32_t v = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            v = v * 10 + static_cast<uint32_t>(text[i++] - '0');
        part[n++] = v;
    }
    return static_cast<uint16_t>(part[0] | (part[1] << 12) | (part[2] << 8));
}

bool HasParameterSection(std::string_view fileBytes) {
    plat::IniFile ini;
    ini.Parse(fileBytes);
    return ini.HasSection(kSection);
}

bool ReadParameters(std::string_view fileBytes, Params* p) {
    plat::IniFile ini;
    ini.Parse(fileBytes);
    // A key counts as present only when its value is not empty. Values are taken as they stand,
    // quotes and all: the quoted parts are the generator's own syntax.
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto v = ini.Find(kSection, key);
        if (!v || v->empty()) return std::nullopt;
        return v;
    };

    auto toolName = value("ToolName");
    auto toolVer = value("ToolVer");
    auto input = value("InputFile");
    if (!toolName || !toolVer || !input) return false;
    p->toolName = *toolName;
    p->toolVersion = PackToolVersion(*toolVer);

    std::string_view in = *input;
    auto task = NextQuoted(&in);
    auto option = NextQuoted(&in);
    if (!task || !option || task->empty() || option->empty() || task->size() > kMaxPath ||
        option->size() > kMaxPath)
        return false;
    p->taskFile = *task;
    p->optionFile = *option;
    if (auto third = NextQuoted(&in)) {
        if (third->size() > kMaxPath) return false;
        p->thirdInput = *third;
        if (auto fourth = NextQuoted(&in)) {
            if (fourth->size() > kMaxPath) return false;
            p->fourthInput = *fourth;
        }
    }

    struct PathKey {
        const char* key;
        std::string* path;
        bool chipId;
    };
    const PathKey paths[] = {
        {"OutputCOD", &p->outCod, false}, {"OutputCV", &p->outCv, false},
        {"OutputOTP", &p->outOtp, true},  {"OutputMTP", &p->outMtp, true},
        {"OutputBTP", &p->outBtp, true},  {"UserBCL", &p->userBcl, false},
        {"OutputPND", &p->outPnd, true},  {"SmartProgram", &p->smartProgram, false},
    };
    for (const PathKey& k : paths) {
        auto v = value(k.key);
        if (!v) continue;
        std::string_view s = *v;
        // The four program outputs share one chip id: the last of them read gives it.
        if (k.chipId) p->chipId = NextNumber(&s);
        if (!QuotedPath(&s, k.path)) return false;
    }
    if (!p->outPnd.empty()) toolchan::WriteDebugOutput(p->outPnd + "\n");

    if (auto v = value("UserData")) {
        std::string_view s = *v;
        uint32_t count = NextNumber(&s);
        for (uint32_t i = 0; i < count && i < 20; ++i)
            p->userData.push_back(static_cast<uint8_t>(NextNumber(&s)));
    }
    if (auto v = value("H2AFile")) {
        plat::IniFile agent;
        agent.Load(plat::Trim(*v));
        p->agentId = static_cast<uint16_t>(plat::StrToU32(agent.GetString("Agent", "ID", "0"), 16).value);
        p->agentVersion =
            static_cast<uint16_t>(plat::StrToU32(agent.GetString("Agent", "Ver", "0"), 16).value);
    }
    if (auto v = value("Bootloader")) {
        std::string_view s = *v;
        p->bootloader = true;
        p->bootloaderKind = static_cast<int32_t>(NextNumber(&s));
        p->bootloaderWords = static_cast<uint16_t>(NextNumber(&s));
        p->bootloaderOption = static_cast<uint8_t>(NextNumber(&s));
    }
    if (auto v = value("BootloaderID")) {
        std::string_view s = *v;
        p->idMode = static_cast<int32_t>(NextNumber(&s));
        p->vendorId = static_cast<uint16_t>(NextNumber(&s));
        p->productId = static_cast<uint16_t>(NextNumber(&s));
        p->idFourth = static_cast<int32_t>(NextNumber(&s));
        p->usagePage = static_cast<uint16_t>(NextNumber(&s));
        p->usage = static_cast<uint16_t>(NextNumber(&s));
    }
    if (auto v = value("CDBFile")) {
        std::string_view s = *v;
        p->cdbWords = static_cast<int32_t>(NextNumber(&s));
        if (!QuotedPath(&s, &p->cdbFile)) return false;
    }
    if (auto v = value("PartialLockInfoTo")) {
        std::string_view s = *v;
        p->partialLock = true;
        p->partialLock1 = NextNumber(&s);
        p->partialLock2 = NextNumber(&s);
    }
    if (auto v = value("IdCode")) {
        std::string_view s = *v;
        auto q = NextQuoted(&s);
        if (!q || q->empty()) return false;
        p->idCode = q->substr(0, kMaxIdCode);
    }
    if (auto v = value("EmulatedISPProject")) {
        std::string_view s = *v;
        p->emulatedIsp = static_cast<int32_t>(NextNumber(&s));
    }
    return true;
}

} // namespace imagegen
