// The engine module as the debugger and the downloader use it: loaded by name, bound to the body
// that iceport wrote, driven through CMachine from another thread.
#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "machine/machine.h"
#include "machine/stopnotice.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "simulator/peripheral_pin.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_ = bltest::OpenSimulatorEngine(dir_, "QX48C10", &handle_, &error);
        ASSERT_NE(m_, nullptr) << error;
    }
    void TearDown() override {
        if (m_) m_->StopEmulation();
    }
    void Download(const std::vector<uint16_t>& words) {
        std::string image;
        for (uint16_t w : words) {
            image += static_cast<char>(w & 0xFF);
            image += static_cast<char>(w >> 8);
        }
        ASSERT_EQ(m_->DownloadCode(static_cast<int32_t>(words.size()), image.data()), 1);
        ASSERT_EQ(m_->PowerOnReset(), 1);
    }
    template <typename T>
    T Entry(const char* name) {
        return reinterpret_cast<T>(dlsym(handle_, name));
    }

    bltest::TempDir dir_;
    void* handle_ = nullptr;
    hw::CMachine* m_ = nullptr;
};

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// INC [40H]; INC [41H]; JMP 0
const std::vector<uint16_t> kLoop = {0x1480 | 0x40, 0x1480 | 0x41, 0x2800};

TEST_F(Engine, AnswersAsALiveTargetAndReportsTheCounterOneAhead) {
    EXPECT_EQ(m_->IsIceAlive(), 1);
    Download(kLoop);
    EXPECT_EQ(m_->ReadPc(), 1);  // the reset address plus one
    EXPECT_EQ(m_->ReadExecutingInstruction(), 0x14C0);
    EXPECT_EQ(m_->Step(), 2);
    EXPECT_EQ(m_->ReadRam(0x40), 1);
    EXPECT_EQ(m_->GetStackLevels(), 4);
    EXPECT_EQ(m_->ReadCycleCount(), 1);
}

// A full stack is no overflow; a call onto it is, and the controller status says so (bit 6, as
// on the ICE) until the next reset.
TEST_F(Engine, TheControllerStatusReportsAStackOverflowUntilReset) {
    // Five nested calls on the four-level stack.
    std::vector<uint16_t> p(0x10, 0);
    for (int i = 0; i < 5; ++i) p[static_cast<size_t>(i) * 2] = static_cast<uint16_t>(0x2000 | (i * 2 + 2));
    Download(p);
    for (int i = 0; i < 4; ++i) m_->Step();
    EXPECT_EQ(m_->ReadStackPointer(), m_->GetStackLevels());
    EXPECT_EQ(m_->ReadUcStatus() & 0x40, 0);
    m_->Step();
    EXPECT_EQ(m_->ReadUcStatus() & 0x40, 0x40);
    hw::IceConnectStatus st{};
    ASSERT_EQ(m_->ReadConnectStatus(&st), 1);
    EXPECT_EQ(st.ucStatus & 0x40, 0x40);
    ASSERT_EQ(m_->PowerOnReset(), 1);
    EXPECT_EQ(m_->ReadUcStatus() & 0x40, 0);
}

// The counter the debugger reads is one ahead of the address and counts in its low 13 bits; the
// debugger turns it back into the address by its rule (below, as the run control applies it), which
// must give the address at every bank boundary. WritePc takes the same counter; WritePrefetchedPc
// the plain address, which names the last word of a bank that the counter cannot.
uint32_t Normalize(uint32_t raw, uint32_t romSize) {
    if (raw == 0 && romSize <= 0x2000) return romSize - 1;
    if (raw % 0x2000) return raw - 1;
    if ((raw >> 13) == (romSize >> 13)) return raw + (romSize & 0x1FFF) - 1;
    return raw + 0x1FFF;
}

TEST_F(Engine, TheCounterViewNamesEveryAddressAcrossTheBanks) {
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX48R30");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
    ASSERT_NE(m_, nullptr);
    std::vector<uint16_t> words(0x4000, 0);
    words[0x1FFF] = 0x2000 | 0x0100;  // CALL 0100H: pushes 2000H
    Download(words);
    struct Case {
        uint32_t address, counter;
    };
    const Case cases[] = {{0x0000, 0x0001}, {0x1FFE, 0x1FFF}, {0x1FFF, 0x0000}, {0x2000, 0x2001}, {0x3FFF, 0x2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_EQ(m_->WritePrefetchedPc(static_cast<int32_t>(c.address)), 1);
        EXPECT_EQ(m_->ReadPc(), static_cast<int32_t>(c.counter));
        EXPECT_EQ(Normalize(static_cast<uint32_t>(m_->ReadPc()), 0x4000), c.address);
        // The counter written back stands for the same address.
        ASSERT_EQ(m_->WritePc(static_cast<int32_t>(c.counter)), 1);
        EXPECT_EQ(m_->ReadPc(), static_cast<int32_t>(c.counter));
    }
    // Jump to the last word of bank 0 as the run control does it (the counter written as address
    // + 1, then the address): the step executes the word there, and its call pushes 2000H.
    m_->WriteExecutingInstruction(m_->ReadCode(0x1FFF));
    m_->WritePc(0x1FFF + 1);
    m_->WritePrefetchedPc(0x1FFF);
    EXPECT_EQ(Normalize(static_cast<uint32_t>(m_->ReadPc()), 0x4000), 0x1FFFu);
    EXPECT_EQ(m_->Step(), 0x0101);
    EXPECT_EQ(m_->ReadStack(m_->ReadStackPointer() - 1), 0x2000);
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX48C10");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
}

// The stop notice: one call at the end of each run, with the running bit already off.
struct Notices {
    hw::CMachine* m = nullptr;
    std::atomic<int> calls{0}, whileRunning{0};
    static void Notify(void* context) {
        auto* n = static_cast<Notices*>(context);
        if (n->m->ReadControlPort() & 4) ++n->whileRunning;
        ++n->calls;
    }
};

TEST_F(Engine, RunsOnItsOwnThreadUntilABreakAndStopsOnRequest) {
    Download(kLoop);
    Notices notices;
    notices.m = m_;
    hw::StopNoticeRecord record{&Notices::Notify, &notices};
    ASSERT_EQ(m_->Control(hw::kControlStopNotice, &record), 1);
    // The temporary break of run control: slot 0, exact code address 1.
    char reg[10] = {1, static_cast<char>(0xFF), 0, static_cast<char>(0xFF), 0, 0, 0, 0, 0, 0};
    m_->SetBreakpoint(0, 1, 0, reg);
    ASSERT_EQ(m_->StartEmulation(), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((m_->ReadControlPort() & 4) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_->ReadControlPort() & 4, 0);
    EXPECT_EQ(m_->ReadPc(), 2);
    EXPECT_EQ(m_->ReadRam(0x40), 1);
    EXPECT_TRUE(WaitUntil([&] { return notices.calls == 1; })) << notices.calls;

    // Without the break the run goes on until Stop; reads while it runs are served.
    m_->WriteBreakStatus(m_->ReadBreakStatus() & 0xFE);
    ASSERT_EQ(m_->StartEmulation(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_->ReadControlPort() & 4, 4);
    unsigned (*cycle)() = Entry<unsigned (*)()>("GetCycle");
    ASSERT_NE(cycle, nullptr);
    unsigned before = cycle();
    int ram = m_->ReadRam(0x41);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cycle() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(cycle(), before);
    EXPECT_LE(ram, 0xFF);
    m_->StopEmulation();
    EXPECT_EQ(m_->ReadControlPort() & 4, 0);
    unsigned c = cycle();
    EXPECT_GT(c, before);
    EXPECT_EQ(cycle(), c);
    EXPECT_EQ(notices.calls, 2) << "Stop ends the run, and the notice is given before StopEmulation returns";
    EXPECT_EQ(notices.whileRunning, 0);

    // Withdrawn, it is called no more; a step is no run.
    record.notify = nullptr;
    ASSERT_EQ(m_->Control(hw::kControlStopNotice, &record), 1);
    ASSERT_EQ(m_->StartEmulation(), 1);
    m_->StopEmulation();
    m_->Step();
    EXPECT_EQ(notices.calls, 2);
}

TEST_F(Engine, TraceRecordsEveryStepWhileOn) {
    Download(kLoop);
    m_->WriteTraceDepth(0);
    m_->StartTrace();
    for (int i = 0; i < 3; ++i) m_->Step();
    uint16_t count = 0, pointer = 0;
    m_->ReadTracePointers(&count, &pointer);
    EXPECT_EQ(pointer, 3);
    EXPECT_EQ(count, 3);
    char rec[15];
    m_->ReadTraceRecords(0, 3, rec);
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec[5], 1);
    EXPECT_EQ(rec[10], 2);
    m_->ClearTraceRecordPoint();
    EXPECT_EQ(m_->ReadTracePointer(), 0);
}

TEST_F(Engine, PortsAndDownloaderEntriesArePresent) {
    auto port = Entry<sim::PeripheralPin* (*)()>("GetPort");
    auto num = Entry<int (*)()>("GetPortNum");
    ASSERT_NE(port, nullptr);
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num() & 0xFFFF, 2);
    EXPECT_STREQ(port()[0].name, "PA");
    EXPECT_EQ(port()[1].usableBits, 0x0F);
    for (const char* e : {"DownloadBodyOption", "SetSysFreq", "GetLCDSInstruction", "GetLCDSOperand", "GetCOMNumber"})
        EXPECT_NE(dlsym(handle_, e), nullptr) << e;
    auto com = Entry<int (*)()>("GetCOMNumber");
    EXPECT_EQ(com(), 0);  // QX48C10 has no LCD memory
    // A program larger than the chip's program memory is refused.
    std::string big(2 * 0x401, '\0');
    EXPECT_EQ(m_->DownloadCode(0x401, big.data()), 0);
}

TEST_F(Engine, WhatADownloaderHandsOverIsThereForTheNextBinding) {
    // flashfeed downloads in a process of its own: the next engine instance of the same body
    // (here: after binding another body and back) starts from the program and options it left.
    Download(kLoop);
    auto option = Entry<int (*)(const char*, int)>("DownloadBodyOption");
    ASSERT_NE(option, nullptr);
    char opt[16] = {1};  // WDT on
    option(opt, 16);
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX66X50");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
    EXPECT_EQ(m_->ReadCode(0), 0);
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX48C10");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
    EXPECT_EQ(m_->ReadCode(0), kLoop[0]);
    EXPECT_EQ(m_->ReadCode(2), kLoop[2]);
    // The watchdog the option turned on resets the endless loop: TO is set.
    ASSERT_EQ(m_->StartEmulation(), 1);
    // However slowly a loaded machine runs the engine's thread: wait for the time-out, within bounds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(m_->ReadRam(0x0A) & 0x20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_->StopEmulation();
    EXPECT_EQ(m_->ReadRam(0x0A) & 0x20, 0x20);
}

TEST_F(Engine, RebindsToTheBodyIceportNamesAndServesItsLcdMemory) {
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX48R30");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
    ASSERT_NE(m_, nullptr);
    EXPECT_EQ(m_->GetStackLevels(), 8);
    auto com = Entry<int (*)()>("GetCOMNumber");
    auto next = Entry<unsigned char (*)()>("GetLCDSInstruction");
    auto operand = Entry<void (*)(int, char*)>("GetLCDSOperand");
    ASSERT_TRUE(com && next && operand);
    EXPECT_EQ(com(), 4);
    // BP = 1, MP1 = 40H, IAR1 = 0FH (LCD byte 140H), BP = 0, LCDC bit 0 on, then a jump to itself.
    Download({0x0F01, 0x0084, 0x0F40, 0x0083, 0x0F0F, 0x0082, 0x1F04, 0x3000 | 0x0F, 0x2808});
    for (int i = 0; i < 8; ++i) m_->Step();
    EXPECT_EQ(m_->ReadRam(0x140), 0x0F);
    EXPECT_EQ(next(), 1);
    char image[1280];
    operand(1, image);
    EXPECT_EQ(image[0], 0x0F);
    EXPECT_EQ(image[1], 0x00);
    EXPECT_EQ(next(), 20);  // nothing new
    plat::ini::WriteString(dir_ / "Benchline/iceport.ini", "Sim", "Body", "QX48C10");
    m_ = Entry<hw::CMachine* (*)()>("GetMachine")();
}

} // namespace
