// A software model of a target chip's in-application-programming boot code on a pseudo-terminal:
// it answers the IAP frames (connect 'i', reboot 'r', erase 'e', write 'w' with its data blocks
// and end of transfer, finish 's') over the serial line as the boot code would, keeps the
// program memory that they erase and write, and checks every byte strictly: lead, letter, sum and
// terminator of each frame, page-aligned ranges inside its memory, block numbers, complements and
// sums, and the order of the exchange. What it does not take is refused and noted. Tests open
// its terminal as the serial port; QXVIAP=<chip> attaches one for a normal run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace virt {

class IapTarget {
public:
    struct Options {
        uint32_t words = 0x4000;     // program memory, in words
        uint32_t pageWords = 64;     // erase page
        uint32_t bootWords = 0x400;  // the boot code's own area, never erased or written
        // Connect commands answered busy ('B') after a reboot, while the boot code starts.
        int silentAfterReboot = 2;
        // Behind the adapter's USB bridge (I2C or SPI) in place of a serial line: no terminal, a
        // write is answered with a frame instead of 'C', data comes in bridge blocks (A5, 64
        // bytes, sum) each answered with a frame, and there is no end of transfer.
        bool bridge = false;
    };
    enum class Fault {
        None,
        Silent,         // answers nothing
        RefuseErase,    // answers an erase with status 'F'
        BadChecksum,    // answers with a wrong sum
        RepeatBlock,    // asks for the first data block of each write again, once
    };

    explicit IapTarget(Options options);
    ~IapTarget();
    IapTarget(const IapTarget&) = delete;
    IapTarget& operator=(const IapTarget&) = delete;

    // Behind the bridge: the bytes the host sends, and up to `size` bytes of its answers (what
    // it has; 0 bytes when nothing is due).
    void Feed(const uint8_t* data, size_t size);
    size_t Drain(uint8_t* data, size_t size);

    // The terminal's device path to open as the serial port; empty when none could be made.
    const std::string& Path() const { return path_; }
    void SetFault(Fault fault);

    // The memory (bytes, low byte of each word first; erased cells are 0xFF).
    std::vector<uint8_t> Memory() const;
    // The command frames taken (nine bytes each) and the blocks taken, in order.
    std::vector<std::vector<uint8_t>> Frames() const;
    std::vector<std::vector<uint8_t>> Blocks() const;
    std::vector<std::string> Violations() const;
    bool Finished() const;  // an 's' frame was taken after the last write

private:
    void Serve();
    void Take(uint8_t byte);
    void Command(const uint8_t* f);
    void Block(const uint8_t* b);
    void EndOfTransfer();
    void Answer(uint8_t status);
    void Send(const std::vector<uint8_t>& bytes);
    void Violation(const std::string& text);

    Options options_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex m_;
    Fault fault_ = Fault::None;
    std::vector<uint8_t> memory_;
    std::vector<std::vector<uint8_t>> frames_, blocks_;
    std::vector<std::string> violations_;
    std::vector<uint8_t> pending_, out_;
    int silent_ = 0;
    bool finished_ = false;
    // A write's data phase: its next block number, where it writes and how much is due.
    bool writing_ = false, repeated_ = false;
    uint32_t block_ = 1, writeAt_ = 0, writeEnd_ = 0, written_ = 0;
};

// QXVIAP=<chip> (page size `pageWords`, boot code `bootWords` and program memory `words`, from the
// chip's description and body; 0 keeps the default): a target for the process,
// whose terminal takes the place of every serial port the program opens; QXVIAP_FAULT (silent,
// refuse-erase, checksum, repeat) injects that fault. The terminal's path, or "" without one.
std::string IapTargetFromEnvironment(uint32_t pageWords, uint32_t bootWords, uint32_t words);

} // namespace virt
