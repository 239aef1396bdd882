// disview.so as a host loads it: the setters answer what they were given, and a document made by
// GetDisview opens a task file with the chip handed over and is deleted by the host.
#include <gtest/gtest.h>

#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "disview/disview.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

TEST(DisviewModule, EntriesAndADocumentOfTheModule) {
    plat::Module m;
    plat::LoadOptions options;
    options.ownDir = bltest::BinDir();
    ASSERT_TRUE(m.Load("disview.dll", options)) << m.errorText();
    auto setDebug = m.Symbol<debugger::CDebugInfo* (*)(debugger::CDebugInfo*)>("SetDebugInfo");
    auto setChip = m.Symbol<const chipinfo::CChipInfo* (*)(const chipinfo::CChipInfo*)>("SetChipInfo");
    auto setNeed = m.Symbol<disview::NeedToEncodeFn (*)(disview::NeedToEncodeFn)>("SetFntNeedToEncode");
    auto setDecode = m.Symbol<disview::DecodeFn (*)(disview::DecodeFn)>("SetFntDecode");
    auto getDisview = m.Symbol<disview::CDisview* (*)()>("GetDisview");
    ASSERT_TRUE(setDebug && setChip && setNeed && setDecode && getDisview) << m.errorText();

    bltest::TempDir dir;
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    dir.Write("QXT.fmt", "%mnemonic\n1, 00F00H, 0FF00H, MOV A, &2\n");
    chipinfo::CChipInfo chip;
    chip.m_sMcuName = "QXT";
    debugger::CDebugInfo debug;
    disview::NeedToEncodeFn need = [] { return int32_t(0); };
    disview::DecodeFn decode = [](uint16_t*, int32_t) {};
    EXPECT_EQ(setDebug(&debug), &debug);
    EXPECT_EQ(setChip(&chip), &chip);
    EXPECT_EQ(setNeed(need), need);
    EXPECT_EQ(setDecode(decode), decode);

    std::string task = "QL" + std::string(6, ' ') + std::string("\x20\0\0\0\x02\0\0\0", 8) + "QXT" + std::string(13, '\0');
    task += std::string("\x05\x0F", 2);
    dir.Write("p.tsk", task);
    // A document never opened is deleted without trouble.
    delete getDisview();
    disview::CDisview* doc = getDisview();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnOpenDocument(dir / "p.tsk"));
    EXPECT_EQ(doc->GetLineText(0), "\t\t\t\tinclude QXT.inc");
    EXPECT_EQ(doc->GetLineText(1), "0000\t0F05\tMOV A, 5H");
    delete doc;
    setDebug(nullptr);
    setChip(nullptr);
}

} // namespace
