/*
 * Ties the debug session to the main window and keeps the memory images sized for the current
 * chip. SetUp makes the session and hooks it to the project events; later calls find it again
 * through the window with Session(), and do nothing or return 0 when there is none. When a chip
 * has been read, ResetMemoryImages rebuilds the images from the chip's limits and the frame's
 * connection.
 */
#include "debuggerfeature/debugcommands.h"

#include <algorithm>

#include "chipinfo/chipinfo.h"
#include "debugger/projectdebug.h"
#include "project/project.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/debugoptionpage.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/debugtarget.h"
#include "debuggerfeature/watchpanes.h"

namespace shellapp {

DebugCommands::DebugCommands(const idecore::FrameServices* services, QObject* window, idecore::FrameStateService* state)
    : services_(services), window_(window), target_(MakeDebugTarget(window, state, m_nIceBoardType)),
      debugOptions_(MakeDebugOptionsService(services, window)) {}

DebugCommands::~DebugCommands() = default;

DebugSession* DebugCommands::Session() const { return DebugSession::Of(window_); }

void DebugCommands::ResetMemoryImages(const chipinfo::CChipInfo& chip) {
    uint32_t highestBank = chip.m_nMaxBank;
    // A register may lie above m_nMaxBank, so the larger bank wins. With m_nMaxBank 1 and a
    // register at 0x2A0, the bank is 2 and the RAM images get (2 + 1) * 256 = 768 bytes.
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters) highestBank = std::max<uint32_t>(highestBank, r.address >> 8);
    const int ramBytes = static_cast<int>((highestBank + 1) * 256);
    images_.ram = debugger::CByteMemory(0xCD);
    images_.ram2 = debugger::CByteMemory(0xCD);
    images_.ram.Create(ramBytes);
    images_.ram2.Create(ramBytes);
    // The USB ICE in emulation records 16K two-byte records; the others 2K five-byte records per
    // step of the project's trace depth.
    const idecore::FrameState state = services_->frame ? services_->frame->State() : idecore::FrameState{};
    project::CQXIdeProject* p = services_->projects ? services_->projects->CurrentProject() : nullptr;
    int64_t records = 0, recordSize = 5;
    if (state.m_nExecMode == 1 && state.m_nConnectKind == 4) {
        records = 0x4000;
        recordSize = 2;
    } else {
        // The stored depth counts from zero: depth 0, or no project, gives 2048 records and 10240
        // bytes; depth 3 gives 8192 records.
        records = (static_cast<int64_t>(p ? debugger::RecordsOf(*p).m_Traces.m_byDepth : 0) + 1) * 2048;
    }
    // The product is formed in 64 bits and capped before the casts, because Create takes an int.
    const int64_t bytes = std::min<int64_t>(records * recordSize, INT32_MAX);
    images_.traceRecords = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
    images_.trace = debugger::CByteMemory(0xCD);
    images_.trace.Create(static_cast<int>(bytes));
    images_.rom = debugger::CWordMemory(0xCDCD);
    // m_nRomEnd is the last address, not one past it: 0 to 0x7FF makes 2048 words.
    images_.rom.Create(static_cast<int>(chip.m_nRomEnd - chip.m_nRomStart + 1));
    images_.stack = debugger::CWordMemory(0xFFFF);
    images_.stack.Create(chip.m_wStackDepth * 2);
    images_.stackLevel = -1;
}

int32_t DebugCommands::OnIcePresent() {
    DebugSession* s = Session();
    return s ? s->Connection().OnIcePresent() : 0;
}

void DebugCommands::SetUp(std::unique_ptr<DebugHost> host) {
    // The callbacks below hold this pointer as it is, so the session must live as long as the
    // services can still call them.
    auto* session = new DebugSession(*services_, std::move(host));
    if (idecore::ProjectSetupService* setup = services_->projectSetup) {
        setup->OnChipRead([this] {
            if (services_->buildState) ResetMemoryImages(services_->buildState->BuildChip());
        });
        setup->OnChipLoaded([this] { OnIcePresent(); });
        setup->OnProjectSetUp([session](bool hasChip) {
            if (hasChip) session->Connection().OnProjectChipLoaded();
        });
    }
    if (services_->projects)
        services_->projects->OnProjectsChanged([session] { session->Panes().OnProjectsChanged(); });
}

void DebugCommands::RefreshRamMonitor() { target_->ReleaseMonitorLcdRange(); }

void DebugCommands::ConsoleRequest(uint16_t request, std::string_view payload) {
    if (DebugSession* s = Session()) s->Console().OnConsoleRequest(request, payload);
}

bool DebugCommands::AddWatchVariable(const std::string& text) { return shellapp::AddWatchVariable(window_, text); }

void DebugCommands::ApplyEditorSettings(uint32_t hint) { ApplyEditorSettingsToPanes(window_, hint); }

} // namespace shellapp
