/*
 * Exercises a store of typed values kept in an INI file, where a key path is a section and each
 * value a line in it. Text is written in quotes, numbers as "dword:" and bytes as "hex:", and a
 * value is found only when read as the kind it was stored as. Most tests write through Settings
 * and read back through it, and some look at the file through the ini functions to fix its layout.
 * AppProfile sits on top, adding a fixed prefix to section names and using the store returned by
 * Settings::User.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fs.h"
#include "platform/ini.h"
#include "testing/tempdir.h"

using namespace plat;

namespace {

constexpr std::string_view kKey = "Software\\Varnel\\Benchline\\Settings";

TEST(Settings, ValuesRoundTripByKind) {
    bltest::TempDir dir;
    Settings s(dir / "registry.ini");
    // Each text would suffer if written bare: outer blanks would be trimmed, line breaks would
    // split the entry, and a backslash followed by n must not come back as a line break.
    const std::string strings[] = {
        "plain", "", "  outer blanks  ", "\"quoted\"", "back\\slash\\n", "two\nlines\r\n", "=;[x]",
        "\xE4\xB8\xAD\xE6\x96\x87",
    };
    for (const auto& v : strings) {
        ASSERT_TRUE(s.SetString(kKey, "Text", v)) << v;
        EXPECT_EQ(s.ReadString(kKey, "text"), v);
    }
    for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        ASSERT_TRUE(s.SetDword(kKey, "Number", v));
        EXPECT_EQ(s.ReadDword(kKey, "NUMBER"), v);
    }
    // An empty blob is a value in its own right and must read back as empty, not as missing.
    const std::vector<std::vector<uint8_t>> blobs = {{}, {0x00}, {0x0a, 0xff, 0x10, 0x00}};
    // Every write replaces the one before under the same name, so the section checked below holds
    // just the last of each kind: the bytes 0a ff 10 00 appear as "0aff1000".
    for (const auto& b : blobs) {
        ASSERT_TRUE(s.SetBinary(kKey, "Blob", b));
        EXPECT_EQ(s.ReadBinary(kKey, "blob"), b);
    }
    // The three values live side by side in one section of a plain INI file.
    EXPECT_EQ(ini::GetSection(s.path(), kKey),
              (std::vector<std::string>{"Text=\"\xE4\xB8\xAD\xE6\x96\x87\"", "Number=dword:ffffffff",
                                        "Blob=hex:0aff1000"}));
}

TEST(Settings, MissingWrongKindAndHandWrittenValues) {
    bltest::TempDir dir;
    std::string file = dir.Write("registry.ini",
                                 "[Software\\Varnel\\Corvane\\Parameter]\n"
                                 "Dir=/opt/corvane\n"
                                 "Count=dword:0000002A\n"
                                 "Bad=dword:12345678Z\n"
                                 "TooLong=dword:123456789\n"
                                 "Odd=hex:abc\n"
                                 "Spaced=hex:01, 02,03\n"
                                 "Text=\"x\"\n");
    Settings s(file);
    // Differs from the section in the file in both case and slashes, so each read below depends on
    // keys being matched regardless of either.
    const std::string key = "software/varnel/CORVANE/parameter";
    EXPECT_EQ(s.ReadString(key, "Dir"), "/opt/corvane");  // hand-written text reads as a string
    // The digits are hexadecimal: 2A is 2 * 16 + 10 = 42.
    EXPECT_EQ(s.GetDword(key, "Count", 7), 42u);
    // One stray character spoils the whole value. A parser that stopped at the Z would return
    // 0x12345678 instead of the default.
    EXPECT_EQ(s.GetDword(key, "Bad", 7), 7u);
    // Nine hex digits do not fit into 32 bits, so the value is rejected rather than cut.
    EXPECT_EQ(s.GetDword(key, "TooLong", 7), 7u);
    // Three digits make one and a half bytes, so nothing is returned, not even the first byte.
    EXPECT_EQ(s.ReadBinary(key, "Odd"), std::nullopt);
    EXPECT_EQ(s.ReadBinary(key, "Spaced"), (std::vector<uint8_t>{1, 2, 3}));
    // Reading as another kind finds nothing.
    EXPECT_EQ(s.GetDword(key, "Text", 7), 7u);
    EXPECT_EQ(s.GetString(key, "Count", "dflt"), "dflt");
    EXPECT_EQ(s.ReadBinary(key, "Dir"), std::nullopt);
    EXPECT_EQ(s.GetString(key, "Missing", "dflt"), "dflt");
    EXPECT_EQ(s.GetString("Software\\Other", "Dir", "dflt"), "dflt");
    // A file that does not exist reads like an empty store.
    EXPECT_EQ(Settings(dir / "none.ini").GetDword(key, "Count", 3), 3u);
}

TEST(Settings, KeyPathsAndNamesAreNormalised) {
    bltest::TempDir dir;
    Settings s(dir / "registry.ini");
    // Leading, doubled and trailing separators are dropped and slashes become backslashes, but the
    // case is kept as first written, as the section name below shows.
    ASSERT_TRUE(s.SetDword("/Software//Varnel/Benchline/EDIT\\EDITOR/", "TabSize", 4));
    EXPECT_EQ(s.GetDword("software\\varnel\\benchline\\edit\\editor", "tabsize", 0), 4u);
    EXPECT_EQ(ini::SectionNames(s.path()),
              (std::vector<std::string>{"Software\\Varnel\\Benchline\\EDIT\\EDITOR"}));

    // Refused: no key path, or a value name the file cannot hold.
    for (std::string_view name : {"", " ", "a=b", ";x", "[x", "a\nb"}) {
        // In the file "a=b" would split at its "=", ";x" would read as a comment, "[x" as a
        // section header, and a line break would start a new entry.
        EXPECT_FALSE(s.SetString(kKey, name, "v")) << name;
    }
    EXPECT_FALSE(s.SetString("\\/", "Name", "v"));
    EXPECT_FALSE(s.SetString("A\nB", "Name", "v"));
    // Refused writes leave no empty section behind.
    EXPECT_EQ(ini::SectionNames(s.path()).size(), 1u);
}

TEST(Settings, KeysEnumerateAndDeleteWithSubKeys) {
    bltest::TempDir dir;
    Settings s(dir / "registry.ini");
    ASSERT_TRUE(s.SetDword("Soft\\App\\b", "x", 1));
    ASSERT_TRUE(s.SetDword("Soft\\App\\B\\Deep", "y", 2));
    ASSERT_TRUE(s.SetDword("Soft\\App\\a", "z", 3));
    ASSERT_TRUE(s.SetDword("Soft\\App\\BC", "w", 4));
    ASSERT_TRUE(s.SetString("Soft\\App", "second", "2"));
    ASSERT_TRUE(s.SetString("Soft\\App", "first", "1"));

    // "b" and "B" are one key, listed once in the spelling written first. Sub-keys come sorted
    // without regard to case, whereas the value names below keep the order in which they were
    // written.
    EXPECT_EQ(s.SubKeys("soft\\app"), (std::vector<std::string>{"a", "b", "BC"}));
    EXPECT_EQ(s.SubKeys("Soft"), (std::vector<std::string>{"App"}));
    EXPECT_EQ(s.ValueNames("Soft\\App"), (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(s.KeyExists("Soft"));  // a parent exists through its sub-keys
    // Keys match by whole parts, so the beginning of a name is not a parent.
    EXPECT_FALSE(s.KeyExists("Sof"));

    EXPECT_TRUE(s.DeleteValue("Soft\\App", "second"));
    EXPECT_TRUE(s.DeleteValue("Soft\\App", "second"));  // already gone: no failure
    EXPECT_EQ(s.ValueNames("Soft\\App"), (std::vector<std::string>{"first"}));

    EXPECT_TRUE(s.DeleteKey("SOFT\\APP\\B"));
    EXPECT_FALSE(s.KeyExists("Soft\\App\\B"));
    EXPECT_FALSE(s.KeyExists("Soft\\App\\B\\Deep"));
    EXPECT_EQ(s.GetDword("Soft\\App\\BC", "w", 0), 4u);  // a sibling with the same prefix stays
    EXPECT_EQ(s.SubKeys("Soft\\App"), (std::vector<std::string>{"a", "BC"}));
    // Deleting a key that is not there succeeds, as it does for a value.
    EXPECT_TRUE(s.DeleteKey("Nothing\\Here"));
}

TEST(Settings, UserStoreLivesInTheAppDataFolder) {
    bltest::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);

    // Must come after the variable is set, since the store's path is derived from it.
    Settings user = Settings::User();
    EXPECT_EQ(user.path(), dir / "Benchline/registry.ini");
    AppProfile profile("Varnel", "Benchline");
    EXPECT_EQ(profile.KeyOf("EDIT\\EDITOR"), "Software\\Varnel\\Benchline\\EDIT\\EDITOR");
    EXPECT_EQ(profile.GetInt("QXBENCHLINEDBG", "MONITOR_SWITCH", 1), 1);
    ASSERT_TRUE(profile.WriteInt("EDIT\\EDITOR", "TabSize", -1));
    ASSERT_TRUE(profile.WriteString("Language", "file", "/x/lang.so"));
    // The store holds unsigned 32-bit numbers, so -1 is kept as 0xFFFFFFFF and turned back into -1
    // by GetInt.
    EXPECT_EQ(user.GetDword("Software\\Varnel\\Benchline\\EDIT\\EDITOR", "TabSize", 0), 0xFFFFFFFFu);
    EXPECT_EQ(profile.GetInt("EDIT\\EDITOR", "TabSize", 4), -1);
    EXPECT_EQ(profile.GetString("Language", "file"), "/x/lang.so");
    EXPECT_EQ(profile.GetInt("Language", "file", 9), 9);  // a string is no integer

    std::vector<uint8_t> placement = {1, 2, 3, 250};
    ASSERT_TRUE(profile.WriteBinary("Workspace", "WindowPlacement", placement));
    EXPECT_EQ(profile.GetBinary("Workspace", "WindowPlacement"), placement);

    // A null value deletes the entry; a null name, further down, deletes the whole section.
    ASSERT_TRUE(profile.WriteString("Language", "file", nullptr));
    EXPECT_EQ(profile.GetString("Language", "file", "dflt"), "dflt");
    ASSERT_TRUE(profile.WriteString("EDIT", nullptr, nullptr));  // the section and its sub-keys
    EXPECT_FALSE(user.KeyExists(profile.KeyOf("EDIT\\EDITOR")));
    EXPECT_TRUE(user.KeyExists(profile.KeyOf("Workspace")));

    // An unset variable is not the same as an empty one, so it is removed again if it was not
    // there before.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, NoFolderMeansNothingStored) {
    Settings none("");
    // Writing reports failure, while reading quietly falls back to the default.
    EXPECT_FALSE(none.SetDword(kKey, "x", 1));
    EXPECT_EQ(none.GetDword(kKey, "x", 5), 5u);
    EXPECT_FALSE(none.KeyExists(kKey));
}

} // namespace
