// INI files: the platform's private-profile reader (every program's settings, chip database,
// PROGSPEC.ini) and the IDE's in-memory reader in both of its builds.
#include "platform/ini.h"
#include "chipinfo/unicodeini.h"
#include "support.h"

namespace {

// Asks the parsed file everything a caller may ask, with buffers of every awkward size.
void Query(const plat::IniFile& ini) {
    char small[7];
    char big[300];
    ini.GetString(nullptr, nullptr, nullptr, small, sizeof small);
    ini.GetString(nullptr, nullptr, nullptr, big, sizeof big);
    for (const std::string& section : ini.SectionNames()) {
        ini.GetString(section.c_str(), nullptr, nullptr, small, sizeof small);
        ini.GetSection(section, small, sizeof small);
        ini.GetSection(section, big, sizeof big);
        ini.GetSection(section);
        for (const std::string& key : ini.KeyNames(section)) {
            ini.GetString(section, key, "def", 5);
            ini.GetString(section.c_str(), key.c_str(), "x", small, sizeof small);
            ini.GetInt(section, key, -1);
            ini.Find(section, key);
        }
    }
}

void QueryUnicode(const chipinfo::UnicodeIni& list) {
    char buf[9];
    for (const chipinfo::INISECTION& section : list.sections())
        for (const chipinfo::INIVALUE& value : section.values) {
            chipinfo::IniGetString(list, section.name, value.key, "d");
            chipinfo::IniGetStringToBuffer(list, section.name, value.key, buf, sizeof buf, {}, "d");
            chipinfo::IniGetInt(list, section.name, value.key, 3);
            chipinfo::IniFindValue(list, section.name, value.key);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    plat::IniFile ini;
    ini.Parse(input);
    Query(ini);
    for (chipinfo::IniBuild build : {chipinfo::IniBuild::Ide, chipinfo::IniBuild::Digest}) {
        chipinfo::UnicodeIni list;
        chipinfo::ParseUnicodeIni(list, input, build);
        QueryUnicode(list);
    }
    return 0;
}
