// The programmer's own record kinds as its files bring them: each record of the input read as a
// counted text (0x48) or a counted block (0x50) and its payload walked, and a head record's entry
// area rewritten with new chip identities.
#include <vector>

#include "burnstation/records.h"
#include "support.h"

namespace {

template <class Record> void Walk(Record& r) {
    unsigned sum = 0;
    const size_t n = r.GetPayloadSize();
    const unsigned char* p = r.GetPayload();
    for (size_t i = 0; p && i < n; ++i)
        sum += p[i];
    volatile unsigned keep = sum;
    (void)keep;
    r.TestChecksum();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progrec::MemoryArchive in(fuzz::Bytes(data, size));
    for (int records = 0; records < 64; ++records) {
        progrec::CMemRecord any;
        if (!any.Serialize(in)) break;
        std::vector<unsigned char> bytes(any.Data(), any.Data() + any.GetSize());
        progrec::MemoryArchive one(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (any.GetType() == burnstation::kTypeBlock) {
            burnstation::CBlockRecord r;
            if (r.Serialize(one)) Walk(r);
        } else if (any.GetType() == progrec::kTypeHead) {
            std::vector<uint8_t> entries(bytes.begin() + std::min<size_t>(bytes.size(), 7), bytes.end());
            burnstation::CHeadRecord::RewriteIdentity(entries.data(), entries.size(), 0x1234, 0xC567);
        } else {
            burnstation::CTagRecord r;
            if (r.Serialize(one)) Walk(r);
        }
    }
    return 0;
}
