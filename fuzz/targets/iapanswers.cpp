// A target boot code's answers to targetflash, read by the frame layer under the commands and the
// data of a write: whatever comes back, each step ends with success or a message, never past its
// exchange buffer, and a write's data goes out whole.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "iap.h"
#include "support.h"

namespace {

// A line that hands out the fuzz bytes as the target's answers and takes what is written.
class Line : public targetflash::CMachine {
public:
    Line(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    int Open() override { return 0; }
    int SetTimeout(uint32_t) override { return 1; }
    int ClearBuffers() override { return 1; }
    int GetMode() const override { return mode; }
    int Read(uint8_t* buffer, size_t length, size_t* count) override {
        if (length > kBufferSize) std::abort();
        const size_t n = std::min(length, n_ - at_);
        std::memcpy(buffer, d_ + at_, n);
        at_ += n;
        if (count) *count = n;
        if (n < length) lastError = "timed out";
        return n == length ? 1 : 0;
    }
    int Write(const uint8_t*, size_t length) override {
        if (length > kBufferSize) std::abort();
        return 1;
    }
    int IsClosed() const override { return 0; }
    int mode = targetflash::kUart;

private:
    const uint8_t* d_;
    size_t n_, at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Line line(data + 1, size - 1);
    line.mode = data[0] % 3;
    uint8_t image[200];
    for (size_t i = 0; i < sizeof image; ++i) image[i] = uint8_t(i);
    const bool connected = targetflash::IapConnect(line);
    if (connected != line.connected) std::abort();
    if (!targetflash::IapReboot(line) && line.lastError.empty()) std::abort();
    if (!targetflash::IapReadEraseAnswer(line) && line.lastError.empty()) std::abort();
    if (targetflash::IapReadWriteAnswer(line)) targetflash::IapSendSpan(line, image, sizeof image, {});
    targetflash::IapFinish(line);
    return 0;
}
