// What the debugger keeps for its main window beside the debug session: the debug target the other
// features reach, the memory images sized for the project's chip, what the emulator's boards
// answered, and the way of the debugger console's requests. The frame holds it; the other features
// reach it through their services, and it follows the project set-up's notices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/framestate.h"
#include "core/services.h"
#include "debugger/memimage.h"

class QObject;

namespace chipinfo {
class CChipInfo;
}

namespace shellapp {

class DebugHost;
class DebugSession;

class DebugCommands {
public:
    // For the window of the services; the state answers what the target needs before a session.
    DebugCommands(const idecore::FrameServices* services, QObject* window, idecore::FrameStateService* state);
    ~DebugCommands();

    const idecore::FrameServices* Services() const { return services_; }
    QObject* Window() const { return window_; }
    // The window's debug session made over the host, and the project set-up's notices followed: a
    // chip read sizes the memory images, a chip loaded checks the emulator's boards.
    void SetUp(std::unique_ptr<DebugHost> host);

    idecore::TargetService& Target() { return *target_; }
    // The Debug Option page of Project Settings.
    idecore::DebugOptionsService& DebugOptions() { return *debugOptions_; }

    struct MemoryImages {
        debugger::CByteMemory ram{0xCD}, ram2{0xCD}, trace{0xCD};
        debugger::CWordMemory rom{0xCDCD}, stack{0xFFFF};
        int32_t traceRecords = 0;
        int32_t stackLevel = -1;
    };
    const MemoryImages& Images() const { return images_; }

    // The images of RAM, trace, ROM and stack made afresh for the chip, filled with the marks of
    // memory not yet read.
    void ResetMemoryImages(const chipinfo::CChipInfo& chip);
    // Message 1274 (an emulator became present, or a project's chip was loaded): the emulator's
    // board type and its child board's image for the chip; 0 without a debug session.
    int32_t OnIcePresent();

    // The LCD simulator ended: its share of the RAM monitor's mirror comes back.
    void RefreshRamMonitor();
    // A request of the debugger console (the high word of dwData and the data).
    void ConsoleRequest(uint16_t request, std::string_view payload);
    // A text added to the first shown watch pane, or to Watch1, which is shown.
    bool AddWatchVariable(const std::string& text);
    // Changed editor settings (bit 0 of `hint`: the font) applied to the debug panes.
    void ApplyEditorSettings(uint32_t hint);

    // The emulator's board type at its last image download, and whether its child board answered
    // with configuration id A0h then.
    int32_t m_nIceBoardType = 0;
    int32_t m_bChildBoardA0 = 0;

private:
    DebugSession* Session() const;

    const idecore::FrameServices* services_;
    QObject* window_;
    std::unique_ptr<idecore::TargetService> target_;
    std::unique_ptr<idecore::DebugOptionsService> debugOptions_;
    MemoryImages images_;
};

} // namespace shellapp
