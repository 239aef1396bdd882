// A software model of the programmer ("writer") board behind the FTDI adaptor and the writer's
// kernel driver "HWKernex6": it answers the writer command set with its markers and lengths,
// keeps a word memory, a byte memory and the board's system and data bytes, checks every packet
// and request strictly and records them with the reply time-out each transaction waited with.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "links.h"
#include "virtual/classicice.h"

namespace virt {

class WriterBoard {
public:
    WriterBoard();

    std::unique_ptr<plat::ByteLink> OpenAdaptor();
    std::unique_ptr<plat::DriverLink> OpenDriver();
    void InjectFault(Fault fault, int count = -1);

    std::vector<Packet> Packets();
    std::vector<DriverCall> DriverCalls();
    // The reply time-out of each transaction that read a reply, in order.
    std::vector<int> ReplyTimeouts();
    void ClearRecords();
    std::vector<std::string> Violations();

    // --- the board, for tests ---
    // The block commands' address width: the firmware for lptwriter takes 2 bytes, for otpport 3.
    void SetBlockAddressBytes(int bytes) { blockAddressBytes_ = bytes; }
    // The link answers from this speed on (the driver's set link speed); at first at any.
    void SetSlowestSpeed(int speed) { slowest_ = speed; }
    // The status byte the status commands answer (0: done).
    void SetStatus(uint8_t status) { status_ = status; }
    uint16_t Word(uint32_t address);
    void SetWord(uint32_t address, uint16_t word);
    uint8_t Byte(uint32_t address);
    void SetByte(uint32_t address, uint8_t value);
    uint8_t ConfigByte(uint16_t address) { return config_[address]; }
    std::vector<uint8_t> Record(uint8_t command) { return command == 0x55 ? record55_ : record61_; }
    int speed() const { return speed_; }

    // Called by the links.
    void TakePacket(const uint8_t* data, size_t size, std::vector<uint8_t>* reply);
    bool DriverRequest(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, uint32_t* returned);
    Fault BeginTransaction();
    void NoteTimeout(int ms);

private:
    void Violation(const std::string& text);
    uint8_t SysRead(uint16_t address);
    void SysWrite(uint16_t address, uint8_t value);
    uint8_t DataRead(uint16_t address);
    void DataWrite(uint16_t address, uint8_t value);
    uint16_t& WordAt(uint32_t address) { return words_[address % words_.size()]; }

    std::mutex mu_;
    std::vector<uint16_t> words_;
    std::vector<uint8_t> bytes_, data_, config_;
    uint8_t sys_[0x1000] = {};
    std::vector<uint8_t> record55_, record61_;
    uint8_t analog_[8] = {}, signals_[3] = {};
    int blockAddressBytes_ = 3, slowest_ = 0, speed_ = 0;
    uint8_t status_ = 0;
    std::vector<Packet> packets_;
    std::vector<DriverCall> calls_;
    std::vector<int> timeouts_;
    std::vector<std::string> violations_;
    FaultPlan faults_;
    Fault transactionFault_ = Fault::None;
};

// Attaches the board as the FTDI adaptor and as the driver "HWKernex6" (nullptr detaches both).
void AttachWriterBoard(const std::shared_ptr<WriterBoard>& board);

} // namespace virt
