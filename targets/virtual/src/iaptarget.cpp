/*
 * Emulates a microcontroller's serial bootloader, reached over a pseudo-terminal or, in bridge
 * mode, through Feed and Drain. Bytes from either path go one by one into Take, which collects
 * them and hands complete frames to Command and data blocks to Block. These check the host's
 * protocol, change the emulated flash and reply through Send. Breaches are recorded as violations
 * and get no answer of their own. The mutex guards this state between the serving thread and the
 * accessors, and the private steps run with it held.
 */
#include "virtual/iaptarget.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace virt {

namespace {

constexpr uint8_t kLead = 0x05, kEnd = 0x0D, kSoh = 0x01, kEot = 0x04, kAck = 0x06;

uint8_t Sum(const uint8_t* p, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return uint8_t(s);
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

} // namespace

// Memory holds two bytes per word and starts erased. Bridge mode needs neither terminal nor
// thread. If the terminal cannot be set up, the constructor returns before path_ is set and no
// thread runs.
IapTarget::IapTarget(Options options) : options_(options), memory_(size_t(options.words) * 2, 0xFF) {
    if (options_.bridge) return;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (!name) return;
    path_ = name;
    // The target keeps the line open itself (a port closed by the host is no hang-up), raw.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (slave_ >= 0 && tcgetattr(slave_, &t) == 0) {
        // Raw mode keeps the terminal from echoing or translating bytes; a frame ends in 0x0D,
        // which default line settings would turn into a newline.
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    thread_ = std::thread([this] { Serve(); });
}

IapTarget::~IapTarget() {
    stop_ = true;
    // The thread uses master_, so it is joined before the descriptors close. It notices stop_
    // within one poll timeout of 20 ms.
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

void IapTarget::Serve() {
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> g(m_);
        // A read may end in the middle of a frame; pending_ carries the rest over to the next one.
        for (ssize_t i = 0; i < n; ++i) Take(buf[i]);
    }
}

void IapTarget::Violation(const std::string& text) {
    violations_.push_back(text);
    std::fprintf(stderr, "virtual IAP target: %s\n", text.c_str());
}

void IapTarget::Feed(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    for (size_t i = 0; i < size; ++i) {
        // The clock of a read: zeros where nothing is due are no command.
        if (data[i] == 0 && pending_.empty()) continue;
        Take(data[i]);
    }
}

size_t IapTarget::Drain(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    const size_t n = std::min(size, out_.size());
    std::copy(out_.begin(), out_.begin() + long(n), data);
    out_.erase(out_.begin(), out_.begin() + long(n));
    return n;
}

void IapTarget::Send(const std::vector<uint8_t>& bytes) {
    if (fault_ == Fault::Silent) return;
    if (options_.bridge) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // The terminal may accept part of the bytes, so the rest is offered again; an error gives
        // up the answer.
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

void IapTarget::Answer(uint8_t status) {
    // The fifth byte is the sum of the status and the two zeros, hence the status again. Under the
    // checksum fault an 'O' (0x4F) carries 0x15 there.
    std::vector<uint8_t> a = {0x02, status, 0, 0, status, kEnd};
    if (fault_ == Fault::BadChecksum) a[4] ^= 0x5A;
    Send(a);
}

// Bytes come as the host writes them: frames of nine, blocks of 68 and single EOTs.
void IapTarget::Take(uint8_t byte) {
    pending_.push_back(byte);
    const uint8_t first = pending_.front();
    // EOT counts as such only as the first pending byte; a 0x04 within a block is data.
    if (writing_ && !options_.bridge && first == kEot && pending_.size() == 1) {
        pending_.clear();
        EndOfTransfer();
        return;
    }
    // A serial block is 68 bytes: SOH, number, complement, 64 data bytes and a sum. The bridge's
    // has 66, with 0xA5 in front and no number.
    if (writing_ && first == (options_.bridge ? 0xA5 : kSoh)) {
        if (pending_.size() == (options_.bridge ? 66u : 68u)) {
            Block(pending_.data());
            pending_.clear();
        }
        return;
    }
    if (first != kLead) {
        Violation("a byte " + Hex(&first, 1) + (writing_ ? " where a block or EOT was due" : " where a frame was due"));
        // Dropping just this byte lets the next one start a frame, so the target finds its place
        // again after stray input.
        pending_.clear();
        return;
    }
    if (pending_.size() == 9) {
        Command(pending_.data());
        pending_.clear();
    }
}

void IapTarget::Command(const uint8_t* f) {
    frames_.emplace_back(f, f + 9);
    // A frame is lead, command, 16-bit start, 24-bit count, sum and end, low bytes first. Connect
    // reads 05 69 00 00 00 00 00 69 0D.
    if (f[8] != kEnd || f[7] != Sum(f + 1, 6)) return Violation("a frame with a bad sum or end: " + Hex(f, 9));
    if (writing_) return Violation("a frame inside a write's data: " + Hex(f, 9));
    const uint32_t start = uint32_t(f[2] | f[3] << 8), count = uint32_t(f[4] | f[5] << 8 | f[6] << 16);
    // Writes count in units of a page, or of 32 words if pages are larger; 32 words fill one
    // block.
    const uint32_t unit = std::min<uint32_t>(options_.pageWords, 32);
    switch (f[1]) {
    case 'i':
        if (start || count) return Violation("connect with parameters: " + Hex(f, 9));
        // After a reboot the next silentAfterReboot connects are answered busy, and the one after
        // them succeeds.
        if (silent_ > 0) {
            --silent_;
            return Answer('B');  // still starting: busy
        }
        return Answer('O');
    case 'r':
        if (start || count) return Violation("reboot with parameters: " + Hex(f, 9));
        Answer('O');
        silent_ = options_.silentAfterReboot;
        return;
    case 'e':
        // Start counts words and count counts pages; the 64-bit product keeps a large count from
        // wrapping past the limit. With 32-word pages, start 0x200 and count 2 clear words 0x200
        // to 0x23F, which are bytes 0x400 to 0x47F.
        if (count == 0 || start % options_.pageWords || start < options_.bootWords ||
            uint64_t(start) + uint64_t(count) * options_.pageWords > options_.words)
            return Violation("erase of " + std::to_string(count) + " pages at " + std::to_string(start));
        if (fault_ == Fault::RefuseErase) return Answer('F');
        std::memset(memory_.data() + size_t(start) * 2, 0xFF, size_t(count) * options_.pageWords * 2);
        return Answer('O');
    case 'w':
        if (count == 0 || start % unit || start < options_.bootWords ||
            uint64_t(start) + uint64_t(count) * unit > options_.words)
            return Violation("write of " + std::to_string(count) + " units at " + std::to_string(start));
        writing_ = true;
        repeated_ = false;
        block_ = 1;
        // Positions are bytes from here on: with 32-word units, start 0x200 and count 3 give the
        // range 0x400 up to, not including, 0x4C0.
        writeAt_ = start * 2;
        writeEnd_ = writeAt_ + count * unit * 2;
        written_ = 0;
        finished_ = false;
        if (options_.bridge) return Answer('O');
        return Send({'C'});
    case 's':
        finished_ = true;
        return Answer('O');
    default: return Violation("an unknown command: " + Hex(f, 9));
    }
}

void IapTarget::Block(const uint8_t* b) {
    const bool bridge = options_.bridge;
    blocks_.emplace_back(b, b + (bridge ? 66 : 68));
    // The serial sum covers number, complement and data, the bridge's the data alone. The number
    // is compared in eight bits, so block 256 is sent as 0.
    if (bridge ? b[65] != Sum(b + 1, 64) : b[1] != uint8_t(block_) || b[2] != uint8_t(~b[1]) || b[67] != Sum(b + 1, 66))
        return Violation("block " + std::to_string(block_) + " with a bad number or sum");
    // This fault asks for the first block again without storing it; repeated_ lets the second copy
    // through.
    if (!bridge && fault_ == Fault::RepeatBlock && block_ == 1 && !repeated_) {
        repeated_ = true;
        return Send({'C'});
    }
    const uint8_t* data = b + (bridge ? 1 : 3);
    const uint32_t at = writeAt_ + written_;
    if (at >= writeEnd_) return Violation("a block past the write's end");
    for (uint32_t i = 0; i < 64; ++i) {
        const uint8_t v = data[i];
        if (at + i >= writeEnd_) {
            // A last block that reaches past the units may carry only the erased value there.
            if (v != 0xFF) return Violation("data past the write's end");
            continue;
        }
        // Programming can clear bits but not set them: 0x30 may go over 0xF0, 0x0F may not. Bytes
        // of the block before the offending one stay written.
        if ((memory_[at + i] & v) != v) return Violation("a write to a cell not erased at " + std::to_string(at + i));
        memory_[at + i] &= v;
    }
    written_ += 64;
    ++block_;
    if (!bridge) return Send({kAck});
    Answer('O');
    if (writeAt_ + written_ >= writeEnd_) writing_ = false;  // the bridge has no end of transfer
}

void IapTarget::EndOfTransfer() {
    writing_ = false;
    // A short write is recorded, yet the transfer still closes and is acknowledged. The answer is
    // built here and not by Answer, so the checksum fault does not touch it.
    if (writeAt_ + written_ < writeEnd_) Violation("end of transfer before all units came");
    Send({kAck, 0x02, 'O', 0, 0, 'O', kEnd});
}

void IapTarget::SetFault(Fault fault) {
    std::lock_guard<std::mutex> g(m_);
    fault_ = fault;
}

std::vector<uint8_t> IapTarget::Memory() const {
    // The serving thread may be changing the state, so this and the accessors below return copies
    // made under the lock.
    std::lock_guard<std::mutex> g(m_);
    return memory_;
}
std::vector<std::vector<uint8_t>> IapTarget::Frames() const {
    std::lock_guard<std::mutex> g(m_);
    return frames_;
}
std::vector<std::vector<uint8_t>> IapTarget::Blocks() const {
    std::lock_guard<std::mutex> g(m_);
    return blocks_;
}
std::vector<std::string> IapTarget::Violations() const {
    std::lock_guard<std::mutex> g(m_);
    return violations_;
}
bool IapTarget::Finished() const {
    std::lock_guard<std::mutex> g(m_);
    return finished_;
}

std::string IapTargetFromEnvironment(uint32_t pageWords, uint32_t bootWords, uint32_t words) {
    static std::unique_ptr<IapTarget> target;
    const char* chip = std::getenv("QXVIAP");
    if (!chip || !*chip) return "";
    // The target is made once and kept for the process; later calls return the same path, and
    // their sizes have no effect.
    if (!target) {
        IapTarget::Options o;
        if (pageWords) o.pageWords = pageWords;
        o.bootWords = bootWords;
        if (words) o.words = words;
        target = std::make_unique<IapTarget>(o);
        const char* f = std::getenv("QXVIAP_FAULT");
        const std::string fault = f ? f : "";
        if (fault == "silent") target->SetFault(IapTarget::Fault::Silent);
        if (fault == "refuse-erase") target->SetFault(IapTarget::Fault::RefuseErase);
        if (fault == "checksum") target->SetFault(IapTarget::Fault::BadChecksum);
        if (fault == "repeat") target->SetFault(IapTarget::Fault::RepeatBlock);
    }
    return target->Path();
}

} // namespace virt
