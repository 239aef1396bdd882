// A small project of the project model in a fresh folder, with the bundled chips on QXCFG and the
// temporary files in a folder of its own, and a host that records the output pane.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "platform/msgbox.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/workspace.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace buildtest {

// An example project copied into a work folder and opened, with its chip record.
struct OpenedExample {
    project::CProjectWorkspace ws;
    chipinfo::CChipInfo info;
    project::CQXIdeProject* proj = nullptr;
    // Copies the files (relative to `from`; each lands under its own name) into `work`, then
    // opens "demo.pjtx" there and loads the chip.
    void Open(const std::filesystem::path& from, const std::string& work, std::initializer_list<const char*> files) {
        std::filesystem::create_directories(work);
        for (const char* f : files)
            std::filesystem::copy_file(from / f, std::filesystem::path(work) / std::filesystem::path(f).filename());
        ASSERT_TRUE(ws.Open(work + "/demo.pjtx"));
        proj = ws.Current();
        ASSERT_EQ(info.LoadCfg(proj->m_sTargetChip), 0);
    }
};

class RecordingHost : public build::BuildHost {
public:
    void AppendOutputText(const std::string& text) override { output.push_back(text); }
    void DebugOutput(const std::string& text) override { debug.push_back(text); }
    bool EmulationMode() override { return emulation; }
    std::string ToolsFolder() override { return tools.empty() ? build::BuildHost::ToolsFolder() : tools; }
    bool EmulatorConnected() override { return emulator; }
    int32_t IceConnectionKind() override { return iceKind; }
    int32_t AdapterState() override { return adapterState; }
    std::string AdapterErrorText() override { return adapterError; }
    void SetCommandLineExitStatus(int status) override { exitStatus = status; }
    int OpenDocumentEncoding(const std::string& path) override {
        auto it = openKinds.find(path);
        return it == openKinds.end() ? -1 : it->second;
    }
    bool ResetSourceIntelligence() override {
        intelli.push_back("reset");
        return resetAnswer;
    }
    void RestartSourceIntelligence() override { intelli.push_back("restart"); }
    std::map<std::string, int> openKinds;
    bool resetAnswer = true;
    std::vector<std::string> intelli;  // the calls to the source intelligence engine, in order
    std::string tools;
    std::vector<std::string> output, debug;
    bool emulation = false;
    bool emulator = false;
    int32_t iceKind = 0;
    int32_t adapterState = 0;
    std::string adapterError;
    int exitStatus = 0;
};

class BuildFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tmp = dir.path() + "/tmp";
        std::filesystem::create_directories(tmp);
        tmpEnv.emplace("TMPDIR", tmp.c_str());
        p.m_bDefault = 0;
        p.m_sProjectDirectory = dir.path();
        p.m_sOutputDir = dir.path();
        p.m_sProjectName = "demo";
        p.m_sProjectFilePath = dir.path() + "/demo.pjtx";
        p.m_sTargetChip = "QX48C10";
        p.m_nCrossToolVendor = 0;
        ASSERT_EQ(chip.LoadCfg("QX48C10"), 0);
    }
    void AddSource(const std::string& name, const std::string& text = "") {
        project::PRJSOURCEFILE s;
        s.path = dir.Write(name, text);
        p.m_listOfSources.push_back(s);
    }

    bltest::TempDir dir;
    std::string tmp;
    bltest::ScopedEnv cfg{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv bin{"QXBIN", nullptr};
    std::optional<bltest::ScopedEnv> tmpEnv;
    plat::MessageRecorder boxes;
    RecordingHost host;
    project::CQXIdeProject p;
    chipinfo::CChipInfo chip;
};

} // namespace buildtest
