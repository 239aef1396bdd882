#include "platform/toolfolders.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace plat;

// The tool folder is the program's own without QXBIN, so a copy of the suite works wherever it
// lies; with QXBIN its existing absolute folders, in order, and the program's own only when it
// names none of them.
TEST(ToolFolders, FromQxbinElseTheProgramsFolder) {
    bltest::TempDir a, b;
    a.Write("tool.exe.txt", "");
    b.Write("Tool", "");
    bltest::ScopedEnv none("QXBIN", nullptr);
    EXPECT_EQ(ToolFolders(), std::vector<std::string>{SelfExeDir()});
    EXPECT_EQ(ToolFolder(), SelfExeDir());
    EXPECT_FALSE(FindInToolFolders("tool.EXE"));
    {
        bltest::ScopedEnv two("QXBIN", ("rel;" + a.path() + "/missing;" + a.path() + ";" + b.path() + ";").c_str());
        EXPECT_EQ(ToolFolders(), (std::vector<std::string>{a.path(), b.path()}));
        EXPECT_EQ(FindInToolFolders("tool.EXE"), b.path() + "/Tool") << "a program named as the build writes it";
        EXPECT_EQ(FindInToolFolders("TOOL.EXE.TXT"), a.path() + "/tool.exe.txt");
        EXPECT_FALSE(FindInToolFolders(""));
    }
    bltest::ScopedEnv missing("QXBIN", (a.path() + "/BIN").c_str());
    EXPECT_EQ(ToolFolder(), SelfExeDir()) << "a QXBIN that names no folder";
}
