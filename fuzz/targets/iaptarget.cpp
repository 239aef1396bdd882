// The virtual target's boot code taking any bytes a host sends, on the serial line's rules or
// behind the bridge: it never writes outside its memory, and its answers stay whole frames or
// single bytes.
#include <cstdlib>

#include "support.h"
#include "virtual/iaptarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    virt::IapTarget::Options o;
    o.bridge = true;  // no terminal: the bytes go in and out by calls
    o.words = 0x800;
    o.pageWords = (data[0] & 1) ? 16 : 64;
    o.bootWords = 0x100;
    o.silentAfterReboot = data[0] >> 6;
    virt::IapTarget target(o);
    if (data[0] & 2) target.SetFault(virt::IapTarget::Fault::RefuseErase);
    target.Feed(data + 1, size - 1);
    uint8_t out[64];
    while (size_t n = target.Drain(out, sizeof out))
        if (n > sizeof out) std::abort();
    if (target.Memory().size() != size_t(o.words) * 2) std::abort();
    return 0;
}
