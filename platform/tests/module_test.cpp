#include "platform/module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

const std::string kTestModule = std::string(BL_TEST_DIR) + "/modules/BlTestMod.so";
const std::string kRefusingModule = std::string(BL_TEST_DIR) + "/modules/BlTestModRefuse.so";

// Keeps QXBIN and the current folder as they were around each test.
class ModuleEnv : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* q = std::getenv("QXBIN")) savedQxbin_ = q;
        savedCwd_ = fs::current_path();
        ::unsetenv("QXBIN");
    }
    void TearDown() override {
        fs::current_path(savedCwd_);
        if (savedQxbin_) ::setenv("QXBIN", savedQxbin_->c_str(), 1);
        else ::unsetenv("QXBIN");
    }
    // Places a copy of the test module at dir/name (folders created).
    static std::string Place(const std::string& dir, const std::string& name) {
        fs::create_directories(fs::path(dir / fs::path(name)).parent_path());
        std::string to = dir + "/" + name;
        fs::copy_file(kTestModule, to, fs::copy_options::overwrite_existing);
        return to;
    }

    std::optional<std::string> savedQxbin_;
    fs::path savedCwd_;
};

} // namespace

TEST(ModuleNames, FileNameMapping) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"iceport.dll", "iceport.so"},
        {"ICEPORT.DLL", "ICEPORT.so"},
        {"chipdb.Dll", "chipdb.so"},
        {"pintest_0300", "pintest_0300.so"},
        {"already.so", "already.so"},
        {"other.dat", "other.dat"},
        {"QSystem\\IC_Manager.dll", "QSystem/IC_Manager.so"},
        {"v1.2\\noext", "v1.2/noext.so"},
    };
    for (auto& c : cases) EXPECT_EQ(ModuleFileName(c.in), c.out) << c.in;
}

TEST(ModuleNames, NamesInMessages) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"icecheck32.EXE", "icecheck32"}, {"QX-VRMM.exe", "QX-VRMM"}, {"fusecfg.DLL", "fusecfg.so"},
        {"/opt/bin/textcodec.dll", "/opt/bin/textcodec.so"}, {"SysFreq", "SysFreq"}, {"missing.mcs", "missing.mcs"},
        {".exe", ".exe"}, {"guide.pdf", "guide.pdf"},
    };
    for (auto& c : cases) EXPECT_EQ(HostFileName(c.in), c.out) << c.in;
}

TEST(ModuleNames, PlainNames) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"CHIP01_Encode.dll", true},
        {"chip-a.b", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"x..dll", false},
        {std::string("a\0b.dll", 7), false},
    };
    for (auto& c : cases) EXPECT_EQ(IsPlainModuleName(c.name), c.plain) << c.name;
}

// Resolution order and refusals over one folder layout:
//   own/   TestMod.so  Both.so  Exact.so  EXACT.so  Plain.so  QSystem/IC_Manager.so
//   q1/    Both.so  InQ.so
//   q2/    InQ.so  OnlyQ2.so
//   cwd/   Cwd.so   (the current folder during the test)
//   Up.so  (beside own/)
TEST_F(ModuleEnv, ResolutionTable) {
    bltest::TempDir t;
    const std::string own = t / "own", q1 = t / "q1", q2 = t / "q2", cwd = t / "cwd";
    for (auto n : {"TestMod.so", "Both.so", "Exact.so", "EXACT.so", "Plain.so", "QSystem/IC_Manager.so"})
        Place(own, n);
    for (auto n : {"Both.so", "InQ.so"}) Place(q1, n);
    for (auto n : {"InQ.so", "OnlyQ2.so"}) Place(q2, n);
    Place(cwd, "Cwd.so");
    Place(t.path(), "Up.so");
    fs::create_directories(t / "cwd/rel");
    Place(t / "cwd/rel", "Rel.so");
    fs::current_path(cwd);
    // Relative entries ("." and "rel") would mean the current folder: they are skipped.
    ::setenv("QXBIN", (" . ;rel;" + q1 + " ; ;" + q2 + ";").c_str(), 1);

    struct Case {
        std::string name;
        bool plainOnly;
        ModuleFailure kind;
        std::string path;  // expected resolved path on success
    } cases[] = {
        {"testmod.DLL", true, ModuleFailure::None, own + "/TestMod.so"},
        {"TESTMOD", true, ModuleFailure::None, own + "/TestMod.so"},
        {"Exact.dll", true, ModuleFailure::None, own + "/Exact.so"},
        {"EXACT.dll", true, ModuleFailure::None, own + "/EXACT.so"},
        {"plain", true, ModuleFailure::None, own + "/Plain.so"},
        {"both.dll", true, ModuleFailure::None, own + "/Both.so"},
        {"inq.dll", true, ModuleFailure::None, q1 + "/InQ.so"},
        {"OnlyQ2.dll", true, ModuleFailure::None, q2 + "/OnlyQ2.so"},
        {"qsystem\\ic_manager.dll", false, ModuleFailure::None, own + "/QSystem/IC_Manager.so"},
        {own + "/testmod.dll", false, ModuleFailure::None, own + "/TestMod.so"},
        {"QSystem\\IC_Manager.dll", true, ModuleFailure::BadName, ""},
        {own + "/testmod.dll", true, ModuleFailure::BadName, ""},
        {"..\\Up.dll", false, ModuleFailure::BadName, ""},
        {"../Up.dll", true, ModuleFailure::BadName, ""},
        {"", false, ModuleFailure::BadName, ""},
        {"Cwd.dll", false, ModuleFailure::NotFound, ""},
        {"Rel.dll", false, ModuleFailure::NotFound, ""},
        {"Missing.dll", true, ModuleFailure::NotFound, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOptions o;
        o.ownDir = own;
        o.plainNameOnly = c.plainOnly;
        ModuleError e;
        auto found = FindModule(c.name, o, &e);
        EXPECT_EQ(found.has_value(), c.kind == ModuleFailure::None);
        if (found) EXPECT_EQ(*found, c.path);
        else EXPECT_EQ(e.kind, c.kind);

        Module m;
        EXPECT_EQ(m.Load(c.name, o), c.kind == ModuleFailure::None);
        EXPECT_EQ(m.error().kind, c.kind);
        if (m.loaded()) {
            EXPECT_EQ(m.path(), c.path);
            auto add = m.Symbol<int (*)(int, int)>("BlTestAdd");
            ASSERT_NE(add, nullptr);
            EXPECT_EQ(add(2, 3), 5);
        }
    }
}

TEST_F(ModuleEnv, OwnFolderDefaultsToTheProgramsFolder) {
    // The test program's folder holds no such module; nothing else is searched without QXBIN.
    bltest::TempDir t;
    Place(t.path(), "NearCwd.so");
    fs::current_path(t.path());
    Module m;
    EXPECT_FALSE(m.Load("NearCwd.dll"));
    EXPECT_EQ(m.error().kind, ModuleFailure::NotFound);
    ::setenv("QXBIN", t.path().c_str(), 1);
    EXPECT_TRUE(m.Load("NearCwd.dll")) << m.errorText();
}

TEST_F(ModuleEnv, ErrorsNameTheFileAndTheFunction) {
    bltest::TempDir t;
    Place(t.path(), "TestMod.so");
    t.Write("Broken.so", "this is not a shared object");
    LoadOptions o;
    o.ownDir = t.path();

    Module m;
    EXPECT_FALSE(m.Load("Missing.dll", o));
    EXPECT_EQ(m.error().kind, ModuleFailure::NotFound);
    EXPECT_EQ(m.error().file, "Missing.dll");
    EXPECT_NE(m.errorText().find("Missing.dll"), std::string::npos) << m.errorText();

    EXPECT_FALSE(m.Load("QSystem\\Missing.dll", o));
    EXPECT_EQ(m.error().file, "Missing.dll");

    EXPECT_FALSE(m.Load("Broken.dll", o));
    EXPECT_EQ(m.error().kind, ModuleFailure::LoadFailed);
    EXPECT_FALSE(m.error().system.empty());
    EXPECT_NE(m.errorText().find("Broken.dll"), std::string::npos) << m.errorText();
    EXPECT_FALSE(m.loaded());

    ASSERT_TRUE(m.Load("testmod.dll", o)) << m.errorText();
    EXPECT_EQ(m.Symbol<int (*)()>("NoSuchEntry"), nullptr);
    EXPECT_EQ(m.error().kind, ModuleFailure::MissingSymbol);
    EXPECT_EQ(m.error().file, "testmod.dll");
    EXPECT_EQ(m.error().function, "NoSuchEntry");
    EXPECT_NE(m.errorText().find("NoSuchEntry"), std::string::npos) << m.errorText();
    EXPECT_NE(m.errorText().find("testmod.dll"), std::string::npos) << m.errorText();
    EXPECT_TRUE(m.loaded()) << "a missing entry leaves unloading to the caller";

    // An entry of one of the module's dependencies is not the module's own export.
    EXPECT_EQ(m.RawSymbol("malloc"), nullptr);
    EXPECT_EQ(m.error().kind, ModuleFailure::MissingSymbol);
    EXPECT_NE(m.RawSymbol("BlTestAdd"), nullptr);

    m.Unload();
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(m.path(), "");
    EXPECT_EQ(m.RawSymbol("BlTestAdd"), nullptr);
    EXPECT_EQ(m.error().kind, ModuleFailure::NotLoaded);
    EXPECT_EQ(m.error().function, "BlTestAdd");
}

TEST_F(ModuleEnv, FailedStartRefusesTheLoad) {
    bltest::TempDir t;
    fs::copy_file(kRefusingModule, t / "refuser.so");
    LoadOptions o;
    o.ownDir = t.path();
    Module m;
    EXPECT_FALSE(m.Load("Refuser.DLL", o));
    EXPECT_EQ(m.error().kind, ModuleFailure::Refused);
    EXPECT_EQ(m.error().file, "Refuser.DLL");
    EXPECT_NE(m.errorText().find("Refuser.DLL"), std::string::npos);
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(m.path(), "");
}

TEST_F(ModuleEnv, StartRunsOncePerProcessAndMovesKeepTheModule) {
    bltest::TempDir t;
    Place(t.path(), "TestMod.so");
    LoadOptions o;
    o.ownDir = t.path();
    Module a, b;
    ASSERT_TRUE(a.Load("TestMod.dll", o));
    ASSERT_TRUE(b.Load("TestMod.dll", o));
    auto count = a.Symbol<int (*)()>("BlTestStartCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);

    Module c(std::move(a));
    EXPECT_FALSE(a.loaded());
    EXPECT_TRUE(c.loaded());
    b = std::move(c);
    auto add = b.Symbol<int (*)(int, int)>("BlTestAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
}

// A module has its own copy of the platform code with no sinks installed: its messages go to the
// program's sinks (here the recorder), unless the environment asks for the log on standard error.
TEST_F(ModuleEnv, AModulesMessagesReachTheProgramsSinks) {
    bltest::TempDir t;
    Place(t.path(), "TestMod.so");
    LoadOptions o;
    o.ownDir = t.path();
    Module m;
    ASSERT_TRUE(m.Load("TestMod.dll", o)) << m.errorText();
    auto say = m.Symbol<int (*)(const char*)>("BlTestSay");
    ASSERT_NE(say, nullptr);

    MessageRecorder recorder{IDCANCEL};
    {
        bltest::ScopedEnv dialogs("QXMSGBOX", nullptr);
        EXPECT_EQ(say("Open .CFG error!"), IDCANCEL) << "the program's answer";
    }
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Open .CFG error!");
    EXPECT_EQ(recorder.messages()[0].caption, "BlTestMod");
    EXPECT_EQ(recorder.messages()[0].flags, MB_OKCANCEL);

    bltest::ScopedEnv logged("QXMSGBOX", "log");
    EXPECT_EQ(say("logged"), IDOK);
    EXPECT_EQ(recorder.count(), 1u) << "QXMSGBOX=log keeps the module's message on standard error";
}

TEST(OnceInit, RunsOnceAndKeepsTheResult) {
    static std::atomic<int> calls;
    struct Case {
        bool (*fn)();
        bool expect;
    } cases[] = {
        {[] { return ++calls, true; }, true},
        {[] { return ++calls, false; }, false},
        {[]() -> bool { ++calls; throw 1; }, false},
        {nullptr, false},
    };
    for (auto& c : cases) {
        calls = 0;
        OnceInit once(c.fn);
        std::vector<std::thread> threads;
        std::atomic<int> ok{0};
        for (int i = 0; i < 8; ++i) threads.emplace_back([&] { ok += once.Ok() ? 1 : 0; });
        for (auto& th : threads) th.join();
        EXPECT_EQ(calls, c.fn ? 1 : 0);
        EXPECT_EQ(ok, c.expect ? 8 : 0);
    }
}
