// Window-channel frames from another process: the receiver's reader of a connection's bytes,
// fed in pieces of the sizes a socket may hand over.
#include "platform/window.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces (1 to 256 bytes).
    size_t piece = size_t(data[0]) + 1;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    plat::ChannelFrameReader reader;
    uint64_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.Append(bytes.substr(at, piece));
        for (;;) {
            plat::WindowMessage m;
            plat::ChannelFrameReader::Status st = reader.Next(&m);
            if (st == plat::ChannelFrameReader::Status::Bad) return 0;
            if (st == plat::ChannelFrameReader::Status::More) break;
            // Every byte of the message is there to be read.
            for (char c : m.data) sum += static_cast<unsigned char>(c);
            sum += m.message + m.wParam + m.dwData() + m.posted;
        }
    }
    return sum == 1 ? 1 : 0;
}
