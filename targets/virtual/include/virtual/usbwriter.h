// A software model of a stand-alone USB writer on its HID link, as the PC sees it: the 8-byte
// command and acknowledge reports, the data reports of a transfer (full reports, then one of the
// remainder), the status polls with their busy bytes and byte sums, the writer status that an
// area operation reports while it runs, the writer-information block, the ROM flag, the small set
// and get commands and the firmware-service commands. Every report is checked strictly (length,
// the bytes that must be 0, the phase that must come next); a wrong one is refused and noted. It
// keeps what it is sent, per data kind. Faults can be injected.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "links.h"
#include "virtual/classicice.h"

namespace virt {

class UsbWriter : public std::enable_shared_from_this<UsbWriter> {
public:
    // identity: the four bytes 308..311 of its writer-information block.
    UsbWriter(uint16_t productId, std::array<uint8_t, 4> identity);
    UsbWriter(const UsbWriter&) = delete;
    UsbWriter& operator=(const UsbWriter&) = delete;

    // A new handle on the writer; nullptr while a disconnect fault holds.
    std::unique_ptr<plat::HidLink> Open();
    uint16_t productId() const { return productId_; }

    bool Command(const uint8_t* data, size_t size);
    bool Reply(uint8_t* data, size_t size);
    bool ReadData(uint8_t* data, size_t size);
    bool WriteData(const uint8_t* data, size_t size);
    bool SetFeature(const uint8_t* data, size_t size);
    bool GetFeature(uint8_t* data, size_t size);

    // disconnect: not found; timeout: commands are taken but nothing answers; checksum: the data
    // status gives a byte sum one off; busy: the writer status says busy.
    void InjectFault(Fault fault, int count = -1);
    // Also reads QXVWRITER_FAULT at each command while it is set (for a normal run).
    void FollowEnvironment(bool on) { followEnvironment_ = on; }
    // A firmware read-back gives one byte changed (QXVWRITER_FAULT=readback does the same while
    // it is set): a firmware store that does not keep what it was sent.
    void SetFirmwareReadBackFault(bool on);
    // Writer-status polls an area operation stays busy before it reports its result.
    void SetBusyPolls(int polls);
    // Milliseconds every report of a handle takes (0: none), so that a run's progress shows.
    void SetReportMs(int ms) { reportMs_ = ms; }
    int ReportMs() const { return reportMs_; }

    // --- what it holds and saw ---
    std::vector<uint8_t> Stored(uint8_t kind) const;
    void Store(uint8_t kind, std::vector<uint8_t> bytes);
    void Forget(uint8_t kind);
    // The LCD data it was sent under a sub-data type (0 flash data, 1 header, 2 code, 3 option, 4
    // security block); empty when none.
    std::vector<uint8_t> Lcd(uint8_t sub) const;
    std::vector<uint8_t> Chip() const;
    bool Locked() const;
    std::vector<uint8_t> Firmware() const;
    std::array<uint8_t, 2> Signature() const;
    std::vector<std::vector<uint8_t>> Commands() const;
    // The length of every data report, in order: positive written by the PC, negative read by it.
    std::vector<int> DataReports() const;
    std::vector<std::string> Violations() const;
    // How many handles on the writer are open.
    int OpenHandles() const { return *openHandles_; }
    void ClearRecords();
    // Writes the stores, the chip and the firmware into `folder` as writer<number>-<what>.bin.
    bool Dump(const std::string& folder, int number) const;
    // Takes back what Dump wrote there (the files that are not empty); false when none was.
    bool Restore(const std::string& folder, int number);

private:
    enum class Phase {
        Idle,
        Poll1,        // a command-status poll is due
        DataOut,      // transfer data PC to writer
        DataIn,       // transfer data writer to PC
        Poll2,        // a data-status poll is due
        ReportIn,     // one report writer to PC (CheckDevice, get)
        ReportOut,    // one 64-byte report PC to writer (WriteIC)
        FwOut,        // firmware data in 64-byte reports
        FwIn,
    };
    bool Refuse(const std::string& text);
    bool Operands(const uint8_t* c, int firstZero);
    void Ack(std::array<uint8_t, 8> a);
    void AfterPoll1();
    void StartOperation(uint8_t code, uint8_t area);
    uint8_t RunOperation(uint8_t code);
    uint8_t RomFlag() const;
    std::vector<uint8_t> ProgramData() const;
    bool Held(uint8_t kind) const;

    mutable std::mutex m_;
    const uint16_t productId_;
    std::map<uint8_t, std::vector<uint8_t>> stores_;
    std::map<uint8_t, std::vector<uint8_t>> lcd_;
    std::vector<uint8_t> chip_;
    bool locked_ = false;
    std::vector<uint8_t> firmware_;
    std::array<uint8_t, 2> signature_{};
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<int> reports_;
    std::vector<std::string> violations_;
    std::vector<std::array<uint8_t, 8>> acks_;
    Phase phase_ = Phase::Idle;
    std::array<uint8_t, 8> command_{};  // the command in progress
    std::vector<uint8_t> data_;
    size_t length_ = 0, done_ = 0;
    uint32_t sum_ = 0;
    bool pollAfterReport_ = false;
    bool uploadRefused_ = false;  // WriteIC: a second command-status poll follows its report
    // The area operation running: its code, area, polls left and result.
    uint8_t opCode_ = 0, opArea_ = 0, opResult_ = 0;
    int opPolls_ = 0, busyPolls_ = 3;
    uint32_t failAt_ = 0;
    bool opDone_ = false;
    int featureBusy_ = 0;
    std::array<uint8_t, 8> feature_{};
    FaultPlan faults_;
    Fault callFault_ = Fault::None;
    bool followEnvironment_ = false;
    bool readBackFault_ = false;
    std::atomic<int> reportMs_{0};
    std::shared_ptr<std::atomic<int>> openHandles_ = std::make_shared<std::atomic<int>>(0);
};

// What a writer makes of an operation block (data kind 5, the smart-programming setting): ""
// when it takes it (zeros alone say there is none), else why not: its size and sum, the bits and bytes that must be zero, the
// places and counts of its two groups of range records, the whole-area flags, and a lock map
// only with Lock. A refused block is not kept; the data status answers kBadBlockStatus.
std::string CheckOperationBlock(const std::vector<uint8_t>& block);
inline constexpr uint8_t kBadBlockStatus = 41;

// Attaches the writers for the maker's vendor id, each for its product id, in the order given
// (an empty list detaches every writer id).
void AttachUsbWriters(const std::vector<std::shared_ptr<UsbWriter>>& writers);
// QXVWRITER=<pid>[,<pid>...] (hexadecimal product ids) attaches one writer per id, writer n with
// the identity bytes 0,0,0,n; QXVWRITER_SLOW=<ms> makes every report take that long and an area
// operation stay busy for kSlowBusyPolls polls; QXVWRITER_FAULT injects a fault while it is set ("readback": the firmware read-back differs); QXVWRITER_DUMP
// names a folder their stores are written to at exit and read back from when they are attached (made when missing). False when the variable is not set,
// names no id, or the folder cannot be made or written (said on standard error). Called again, it keeps the writers while the variables name the same list, pace and folder (they keep their
// memory), attaches new ones for another and detaches them once it is unset; *changed tells whether it did either.
bool AttachUsbWritersFromEnvironment(bool* changed = nullptr);
inline constexpr int kSlowBusyPolls = 40;

} // namespace virt
