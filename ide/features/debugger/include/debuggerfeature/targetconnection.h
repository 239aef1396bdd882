// The debug target of a main window: the execution mode and the connection kind (stored in the
// settings file), the target bound through iceport for them, the emulator or adapter connected at
// start and chosen again later, the checks made of a connected emulator (limited boards, the child
// board's configuration image, the MTP timing) and the adapter the IDE works with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debuggerfeature/icelink.h"
#include "debuggerfeature/rundialogs.h"

namespace chipinfo {
class CBodyInfo;
class CChipInfo;
}
namespace shell {
class ToolChainChipAttributes;
}

namespace shellapp {

class SessionContext;

class TargetConnection {
public:
    explicit TargetConnection(SessionContext& session);

    // The bound target (null when none; through wrapTarget when set), the frame's connection kind
    // and execution mode (1 emulation, 0 simulation).
    hw::CMachine* Target();
    int32_t ConnectionKind();
    int32_t ExecMode();
    // A target is bound (it may not answer); a connection is being made (the monitor waits).
    bool Bound() const { return bound_; }
    bool Connecting() const { return connecting_; }
    void SetConnecting(bool on) { connecting_ = on; }

    // Binds the debug target for the execution mode (1 emulation, 0 simulation): 1 when bound.
    int SelectExecMode(int mode);
    // The user chose another execution mode during the session: for emulation the connection is
    // chosen first (the adapter found, its ids kept), then the target bound for the mode.
    void ChangeExecMode(int mode);
    // The execution mode and the connection kind stored in the settings file.
    int ReadExecModeSetting();
    void WriteExecModeSetting(int mode);
    // The stored mode bound for the current project, when it has not been yet.
    void EnsureTarget();
    // The target bound again for the frame's execution mode (its connection kind changed).
    void RebindTarget();
    // Compares the connected emulator with the list of limited boards beside the program and tells
    // the user once when it is a limited version; 1 when the check ran to its end or had run.
    int CheckRecall();
    // The connection was lost: the next connected emulator is checked again.
    void ForgetRecallCheck() { recallChecked_ = false; }
    // Another project's chip: its boards are checked afresh.
    void OnProjectChipLoaded();
    // An emulator became present or a project's chip was loaded (message 1274): the frame's ICE
    // board type for the chip and, when the chip needs one, the child board's configuration image.
    // 0 for the placeholder project, E_FAIL when the chip file is not found, else 1.
    int32_t OnIcePresent();
    // Checks the child board's id and loads the chip's configuration image into it, telling the
    // output pane how it went; only in emulation with the classic ICE connected.
    void DownloadChildBoardFirmware(const chipinfo::CChipInfo& chip);
    // The list of limited boards; empty is recall.ini beside the program.
    std::string recallFile;
    // The folder of the adapter's debug firmware files; "" is "QX8OCDSFW" beside the program.
    std::string firmwareFolder;
    std::string AdapterFirmwareFolder() const;
    // The connection kind stored in the settings file, and storing it (DISCONNECT when not connected).
    int ReadConnectionSetting();
    void WriteConnectionSetting(int kind, bool connected);

    // The start-up step after the frame is shown: the stored mode and connection, the target bound
    // and connected; `interactive` for a user at the window (the connection's boxes).
    void StartupConnect(bool interactive = true);
    // Connects, tells the user what answered (interactive; while nothing answers the user may
    // retry) and prepares the target; `restore` puts the stored kind back when nothing answered.
    void ConnectIceAtStart(bool interactive, bool restore = false, bool askRetry = true);
    // The connection was lost or came back: read again as at start, without asking.
    void Reconnect();
    // Tries every connection kind and lets the user choose when more than one answers; the kind.
    int32_t ChooseIceConnection();
    // The same after a tool held the adapter: when the kind changed, the target is bound anew.
    void ChooseConnectionAgain();
    // The kind among those that answered: the user's choice when there are several to ask about.
    int32_t ChooseAmong(const std::vector<int32_t>& kinds);
    // Set before the connection dialog runs (the tests drive it from here).
    std::function<void(CConnectIceDlg&)> onConnectDialog;
    // Hides the trace pane for a connection kind that keeps no trace (the USB ICE, the adapter).
    void HideTracePaneFor(int32_t kind);
    // The connected emulator is listed as not detecting PC overflow.
    bool PcOverflowOff() const { return pcOverflowOff_; }

    // The USB ICE's capture of the chip's LCD memory, opened when debugging starts and closed
    // when it ends.
    bool InitLcdLink();
    void DeInitLcdLink();
    // The connection to the target was lost: the LCD simulator stops, and the hooks are told
    // (the RAM pane's bank views go stale).
    void ConnectionLost();
    std::vector<std::function<void()>> connectionLostHooks;

    // The MTP programming timing to an on-chip-debug target; 1 when sent.
    int ApplyMtpTiming();
    // For the debug target: the adapter found through the link, the chip bodies the debugger reads (the
    // IDE's own unless `bodies` is set) and the debugger's message box.
    bool ProbeAdapter(uint16_t* vendor, uint16_t* product);
    chipinfo::CBodyInfo& Bodies();
    int TargetMessage(uint32_t id, uint32_t flags);
    // For the debug target: the adapter of AdapterVendorId and AdapterProductId through the link.
    bool OpenAdapter(uint32_t timeoutMs);
    // The adapter's name as messages give it (its spelling follows the adapter options).
    std::string AdapterName();
    std::string AdapterName(uint16_t vendor, uint16_t product);
    // The frame's adapter options (model flags), which the names in messages follow; none: 0.
    std::function<uint32_t()> adapterOptions;
    // Works the adapter options out afresh for the adapter now held (false: none, they become 0).
    std::function<void(bool held)> updateAdapterOptions;
    // The adapter options worked out again for the adapter held (its ids stay).
    void UpdateAdapterOptions();
    bool AdapterFirmware(uint16_t* version);
    void SetFillByte(uint8_t byte);
    // The program words the on-chip debug target kept of its last download.
    bool CopyCachedCode(int words, uint16_t* data);
    bool HasEmulatedRomPageSize();
    void SetEmulatedRomPageSize(uint32_t size);
    // iceport's side of the debugger; a stand-in replaces it (the binding is made again).
    void SetIceLink(std::unique_ptr<IceLink> link);
    IceLink* Link() { return link_.get(); }
    // The window closes: the adapter it opened is let go, and the link closed.
    void CloseLink();
    // The adapter the IDE works with; another one held has its adapter options worked out (none:
    // they become 0).
    uint16_t AdapterVendorId() const { return adapterVid_; }
    uint16_t AdapterProductId() const { return adapterPid_; }
    void SetAdapterIds(uint16_t vendorId, uint16_t productId);
    // Why the attached adapter cannot be used yet: while the firmware change offered for it is
    // open, the advice to make it; "" otherwise.
    std::string AdapterErrorText();
    // The USB ICE's product id.
    static constexpr uint16_t kUsbIceProductId = 0x8002;
    static constexpr uint32_t kAdapterTimeoutMs = 6000;

    // Stands between the session and the bound target when set (the tests' stand-in adapters).
    std::function<hw::CMachine*(hw::CMachine* bound)> wrapTarget;
    // The programming-body database and the tool chain's chip list the MTP timing reads; null are
    // the IDE's own, beside the program.
    chipinfo::CBodyInfo* bodies = nullptr;
    const shell::ToolChainChipAttributes* shiftTimings = nullptr;

private:
    void SettleUsbIceVoltage();
    const shell::ToolChainChipAttributes& ChipAttributes() const;

    SessionContext& session_;
    std::unique_ptr<IceLink> link_;
    uint16_t adapterVid_ = 0, adapterPid_ = 0, adapterFirmware_ = 0;
    std::string boundChip_, triedChip_;
    int triedMode_ = -1;
    bool bound_ = false;
    bool connecting_ = false;  // the monitor does not poll meanwhile
    bool recallChecked_ = false;
    bool pcOverflowOff_ = false;  // the connected EV is listed as not detecting PC overflow
};

} // namespace shellapp
