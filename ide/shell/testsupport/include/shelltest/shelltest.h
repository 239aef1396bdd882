// Fixture of the shell's window tests: a private runtime folder (window channel) and settings
// folder per test, the settings stores pointed there, and a copy of a sample project.
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "machine/iceport.h"
#include "platform/fs.h"
#include "shellapp/environment.h"
#include "shellapp/ideprofile.h"
#include "shellapp/session.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace shelltest {

// Once a window loaded iceport it stays for the process, its shared block keeping the execution
// mode and connection kind that window left; each test starts with them as a fresh block has them
// (the block's mode field is the one iceport hands out), with the virtual ICEs its environment names.
inline void ResetLoadedIceport() {
    void* iceport = dlopen((std::string(BL_BIN_DIR) + "/iceport.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!iceport) return;
    auto connect = reinterpret_cast<hw::XconnectFn>(dlsym(iceport, "xconnect"));
    auto mode = reinterpret_cast<hw::GetExecModeFn>(dlsym(iceport, "GetExecMode"));
    if (connect) connect(0);
    // An empty name is what a module that did not start gives: no block behind it.
    if (char* shared = mode ? mode() : nullptr; shared && *shared)
        std::snprintf(shared, sizeof hw::IceportShared::execMode, "%s", hw::kInitialExecMode);
    dlclose(iceport);
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest()
        : runtime_("XDG_RUNTIME_DIR", (dir_.path() + "/run").c_str()),
          config_("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()) {
        plat::MakeDirectories(dir_ / "run", 0700);
        plat::MakeDirectories(dir_ / "config/Benchline", 0700);
        auto& s = ide_.Stores();
        s.appDataFolder = dir_ / "config/Benchline";
        s.iniPath = s.appDataFolder + "/Benchline.INI";
        s.profile = plat::AppProfile("Varnel", "Benchline", plat::Settings(s.appDataFolder + "/registry.ini"));
        // The chip database the application binds at start.
        plat::Module& chipdb = shellapp::Libraries().chipdb;
        if (!chipdb.loaded()) {
            plat::LoadOptions from;
            from.ownDir = BL_BIN_DIR;
            EXPECT_TRUE(chipdb.Load("chipdb.dll", from));
        }
        ide_.chipDatabase = &chipdb;
        ResetLoadedIceport();
    }
    // Opening a project makes its folder the current one; the folder goes with the test, and a
    // program started later from a removed current folder may fail (the X server does).
    ~ShellTest() override {
        std::error_code ec;
        if (!cwd_.empty()) std::filesystem::current_path(cwd_, ec);
    }

    // A copy of the sample project of a chip; its path.
    std::string SampleProject(const std::string& chip = "QX66X50") {
        std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/";
        std::string to = dir_ / ("projects/" + chip);
        for (const char* f : {"demo.pjtx", "demo.asm", "demo.opt"})
            if (auto bytes = plat::ReadFileBytes(from + f)) dir_.Write("projects/" + chip + "/" + f, *bytes);
        return to + "/demo.pjtx";
    }
    // Copies `files` of the example folder examples/<from> to <to> in the test's folder.
    void CopyExample(const std::string& from, const std::string& to, std::initializer_list<const char*> files) {
        for (const char* f : files) {
            auto bytes = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + from + "/" + f);
            ASSERT_TRUE(bytes) << f;
            dir_.Write(to + "/" + f, *bytes);
        }
    }

    std::filesystem::path cwd_ = [] {
        std::error_code ec;
        return std::filesystem::current_path(ec);
    }();
    bltest::TempDir dir_;
    bltest::ScopedEnv runtime_;
    bltest::ScopedEnv config_;
    // The session the test's windows are made with, its own; it goes before the test's folder.
    shellapp::IdeSession ide_;
};

// A tree as text: one line per item, two blanks per level.
inline std::string Shown(QTreeWidget* tree) {
    std::string out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + (*it)->text(0).toStdString() + "\n";
    }
    return out;
}

} // namespace shelltest
