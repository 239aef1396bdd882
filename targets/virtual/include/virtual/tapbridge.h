// A software model of the debug and programming adapter on its HID link: the 1024-byte data area
// (read 0xBC, write 0x3D), the target supply (0x04) and voltage reading, the debug firmware's
// on-chip debug commands on a simulated chip (the simulator core, when a chip is given) with the
// RAM monitor's mirror (areas set by 0x0B, read as space 5) and the option area in pages (the
// page chosen by 11 02 80), and the bootloader's feature-report commands (information, page and
// range erase, write, read, signature) with the firmware area they update. Every command is
// checked strictly (known code, exact length, fields, the reply or data phase that must follow);
// a command it does not know, or one that breaks the calling order, is refused and noted. It
// records what it received so that tests see the exact wire traffic; faults can be injected.
//
// It also answers the in-circuit programming command set (8-byte commands, each polled with
// 00 01, transfers checked by their byte sum with 00 02), its area data over the HID reports or
// over the bulk pipes, and writes the areas into the chip's memories: 84 the program (words),
// 85 the option (page 0, words, from 0 or from 8000H where programming files put it), 86 the
// EEPROM (words), 87 the voice store (bytes; its flash identifies as maker BFH, type 25H, capacity
// 26H); the other
// areas are blocks it keeps. The two sets share codes (01, 02, 04, 11, 12, 14), so the adapter
// goes into programming mode on the set's own first command, the status query: 11 with seven zero
// bytes (the first firmware dialect) or 18 (the later two, told apart by their own codes); in the
// first dialect 18 is the temperature calibration once, after its data (area 96) came. A
// command of another length than 8 (01 01, the debug firmware's switch) or with a code the
// programming set does not have takes it back to the debug set. Erasing the program leaves it all 0x0000, the image's blank; the erase rule's area 95
// erases the program and the EEPROM.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "links.h"
#include "simcore/chip.h"
#include "virtual/classicice.h"

namespace simcore {
class Core;
}

namespace virt {

class Tapbridge : public std::enable_shared_from_this<Tapbridge> {
public:
    static constexpr size_t kDataSize = 1024;
    // The debug firmware's area that the bootloader updates: adapter addresses 0x1200-0xF9FD.
    static constexpr uint32_t kFirmwareStart = 0x1200;
    static constexpr uint32_t kFirmwareEnd = 0xF9FE;
    static constexpr uint32_t kPageSize = 512;
    static constexpr uint16_t kSignature = 0xC23D;

    // Without a chip the target keeps its memories but runs nothing.
    explicit Tapbridge(std::optional<simcore::ChipModel> chip = std::nullopt);
    ~Tapbridge();
    Tapbridge(const Tapbridge&) = delete;
    Tapbridge& operator=(const Tapbridge&) = delete;

    // A new handle on the device (each open of the HID device gets one; they share the device);
    // nullptr while a disconnect fault holds.
    std::unique_ptr<plat::HidLink> Open();
    // Its bulk interface, also nullptr while a disconnect fault holds.
    std::unique_ptr<plat::BulkLink> OpenBulk();

    // The device's side of each call, as the handles make them.
    bool Command(const uint8_t* data, size_t size);
    bool Reply(uint8_t* data, size_t size);
    bool ReadData(uint8_t* data, size_t size);
    bool WriteData(const uint8_t* data, size_t size);
    bool Status(uint8_t* status);
    bool SetFeature(const uint8_t* data, size_t size);
    bool GetFeature(uint8_t* data, size_t size);

    // --- faults: Disconnect (no device), Timeout (no replies or data), BadChecksum (replies
    // garbled), Busy (never ready) for the next `count` calls (negative: until cleared) ---
    void InjectFault(Fault fault, int count = -1);
    // Also reads QXVTAP_FAULT at each call when set (for a normal run).
    void FollowEnvironment(bool on) { followEnvironment_ = on; }

    // The bulk pipes' side (the voice data of the programming set, the bootloader's firmware data)
    // and its control requests (the bootloader's commands and replies).
    bool BulkWrite(const uint8_t* data, size_t size);
    bool BulkRead(uint8_t* data, size_t size);
    bool BulkControl(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, size_t size);
    // The report lengths its HID handles tell (65 and 65, a 64-byte report behind its id byte).
    void SetReportLengths(uint16_t input, uint16_t output);
    bool ReportLengths(uint16_t* input, uint16_t* output) const;
    // Writes the program memory into `path` (chip ROM words, or up to the highest word written,
    // low byte first), the option page 0 into path.option and the EEPROM into path.data; each
    // file whole or not at all.
    bool Dump(const std::string& path) const;
    bool Programming() const;
    std::vector<uint8_t> AreaBytes(uint8_t area) const;  // a kept block or the voice store

    // --- the adapter and its target, for tests ---
    // Which voltage conversions it uses, and its firmware area: kinds 1 to 4 keep theirs from
    // 0x2800 and take the 24-bit address and length forms.
    void SetKind(int32_t kind);
    void SetFirmwareVersion(uint16_t version);
    void SetHardwareId(uint8_t id);
    void SetTargetPresent(bool present);       // false: a target that never answers
    void SetOutsideSupply(double volts);       // 0: none
    double SupplyVolts() const;
    bool DebugConnected() const;
    bool Halted();
    uint16_t CodeWord(uint32_t address);
    uint8_t DataByte(uint32_t address);
    uint16_t OptionWord(uint32_t index, uint32_t page = 0);
    uint32_t OptionPage() const;  // the option page that space 2 reaches now
    uint16_t EepromWord(uint32_t index);
    uint32_t RegisterValue(uint8_t reg);
    // The firmware area (from its first address) as the bootloader keeps it, and a cell that reads back with the bits of
    // mask flipped (0 mends it).
    std::vector<uint8_t> Firmware() const;
    bool SignaturePresent() const;
    void FlipFirmwareBits(uint32_t address, uint8_t mask);

    std::vector<std::vector<uint8_t>> Commands() const;
    std::vector<std::vector<uint8_t>> Features() const;
    void ClearRecords();
    std::vector<std::string> Violations() const;
    std::array<uint8_t, kDataSize> DataArea() const;
    void SetDataArea(size_t offset, const std::vector<uint8_t>& bytes);
    // The last supply command taken, empty before the first.
    std::vector<uint8_t> LastSupply() const;
    int Opens() const;

private:
    struct FirmwareLayout {
        uint32_t start, end, pageSize, signaturePage;
        bool wide;
    };
    static const FirmwareLayout& LayoutOf(int32_t kind);
    bool ErasePages(uint32_t first, uint32_t last);
    bool BootWrite(const uint8_t* data, size_t size);
    bool BootRead(uint8_t* data, size_t size);
    enum class Phase { Idle, ReadPending, WritePending };
    enum class Boot { Idle, WriteData, ReadData, ReadTail };

    Fault TakeFault();
    void Violation(const std::string& text);
    bool Refuse(const std::string& text);
    bool DebugCommand(const uint8_t* d, size_t n);
    bool ProgramCommand(const uint8_t* d, size_t n);
    bool StartTransfer(bool download, uint8_t area, uint32_t length, uint32_t address);
    bool MoveData(bool download, uint8_t* in, const uint8_t* out, size_t size, bool bulk);
    void CommitTransfer();
    void EraseArea(uint8_t area);
    void QueueReply(std::vector<uint8_t> reply);
    bool Powered() const;
    bool TargetAnswers() const;
    double VoltsOf(const uint8_t* supply) const;
    size_t UnitOf(uint8_t space) const;
    bool ReadSpace(uint8_t space, uint32_t address, uint8_t* out, size_t bytes);
    bool WriteSpace(uint8_t space, uint32_t address, const uint8_t* in, size_t bytes);
    void Erase(uint8_t space, uint8_t kind, uint32_t address);
    uint32_t ReadRegister(uint8_t reg);
    void WriteRegister(uint8_t reg, uint32_t value, uint8_t flag);
    void SetBreak(uint8_t n, uint8_t code, uint16_t w0, uint16_t w1);
    void Start();
    void Halt();

    static constexpr size_t kMonitorAreas = 8, kMirrorSize = 256;
    struct MonitorArea {
        uint16_t first = 0;
        uint8_t length = 0, offset = 0;
    };
    MonitorArea monitor_[kMonitorAreas];

    mutable std::mutex m_;
    std::unique_ptr<simcore::Core> core_;
    std::vector<uint16_t> code_, option_, eeprom_, stack_;
    std::vector<uint8_t> data_;
    std::array<uint8_t, kDataSize> area_{};
    FirmwareLayout layout_ = LayoutOf(0);
    std::vector<uint8_t> firmware_;
    std::vector<std::pair<uint32_t, uint8_t>> flipped_;
    bool signature_ = true;
    std::vector<std::vector<uint8_t>> commands_, features_;
    std::vector<std::string> violations_;
    std::vector<uint8_t> supply_;
    std::deque<std::vector<uint8_t>> replies_;
    Phase phase_ = Phase::Idle;
    size_t offset_ = 0, length_ = 0;
    // A memory command's data phase: space, address and bytes still to come.
    bool memRead_ = false, memWrite_ = false;
    uint8_t memSpace_ = 0;
    uint32_t memAddress_ = 0;
    size_t memLeft_ = 0;
    Boot boot_ = Boot::Idle;
    std::vector<uint8_t> bootReply_;
    uint32_t bootAddress_ = 0;
    size_t bootLeft_ = 0;
    int opens_ = 0;
    std::pair<uint16_t, uint16_t> reportLengths_{65, 65};
    int32_t kind_ = 0;
    uint16_t firmwareVersion_ = 0x0610;
    uint8_t hardwareId_ = 0x03;
    bool targetPresent_ = true;
    double outsideVolts_ = 0, supplyVolts_ = 0;
    bool supplyRequested_ = false;
    bool debugOn_ = false, configured_ = false;
    bool ackRepeats_ = false;
    uint32_t optionPage_ = 0;
    uint32_t regs_[128] = {};
    uint64_t cycleBase_ = 0;
    uint16_t pc_ = 0;  // without a chip
    FaultPlan faults_;
    Fault callFault_ = Fault::None;
    bool followEnvironment_ = false;
    ChipRunner runner_;
    // Programming mode: its dialect (0, or 1 for the later two), the area transfer under way and
    // the byte sum of the last one, the blocks and voice store by area.
    bool programming_ = false, temperatureData_ = false;
    int dialect_ = 0;
    struct AreaTransfer {
        bool active = false, download = false;
        uint8_t area = 0;
        uint32_t address = 0;
        size_t done = 0;
        std::vector<uint8_t> bytes;
    } transfer_;
    uint32_t transferSum_ = 0;
    uint16_t powerLevel_ = 0;
    std::map<uint8_t, std::vector<uint8_t>> areas_;
    uint32_t programTop_ = 0;
};

// Attaches `device` for those ids in place of the HID device.
void AttachTapbridge(uint16_t vendorId, uint16_t productId, const std::shared_ptr<Tapbridge>& device);
// QXVTAP attaches a virtual adapter for the process: VVVV:PPPP (hexadecimal ids), or a chip name
// for an adapter of the maker's ids with that chip as its target (its files found along QXCFG,
// then in `chipDir`); QXVTAP_FAULT then injects a fault into each call while it is set (with
// "@program" after the fault's name, only into the calls of the programming set), and
// QXVTAP_DUMP=<file> has its memories written out at exit (Dump). False
// without it or when the text is neither (the reason goes to standard error). Called again, it
// keeps the adapter while the variable is the same, attaches a new one for another and lets it
// go once the variable is unset.
bool AttachTapbridgeFromEnvironment(const std::string& chipDir = "");

} // namespace virt
