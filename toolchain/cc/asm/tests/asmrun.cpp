#include "asmrun.h"

#include "platform/fs.h"
#include "testing/toolrun.h"

namespace kccasmtest {

std::vector<ObjRecord> ReadRecords(const std::string& b) {
    std::vector<ObjRecord> out;
    size_t i = 0;
    while (i + 3 <= b.size()) {
        size_t n = static_cast<uint8_t>(b[i + 1]) | static_cast<size_t>(static_cast<uint8_t>(b[i + 2])) << 8;
        if (n == 0 || i + 3 + n > b.size()) break;
        uint8_t sum = 0;
        for (size_t k = i; k < i + 3 + n; ++k) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b[k]));
        if (sum != 0) {
            out.push_back({0, {}});
            break;
        }
        out.push_back({static_cast<uint8_t>(b[i]), b.substr(i + 3, n - 1)});
        i += 3 + n;
    }
    return out;
}

std::string AsmRun::Data() const {
    std::string d;
    for (const ObjRecord& r : records) {
        if (r.type != 0xA0) continue;
        size_t p = (static_cast<uint8_t>(r.payload[0]) & 0x80) ? 2 : 1;
        d += r.payload.substr(p + 2);
    }
    return d;
}

std::vector<uint16_t> AsmRun::Words() const {
    std::string d = Data();
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < d.size(); i += 2)
        w.push_back(static_cast<uint16_t>(static_cast<uint8_t>(d[i]) | static_cast<uint8_t>(d[i + 1]) << 8));
    return w;
}

std::vector<ObjRecord> AsmRun::Of(uint8_t type) const {
    std::vector<ObjRecord> out;
    for (const ObjRecord& r : records) {
        if (r.type == type) out.push_back(r);
    }
    return out;
}

AsmRun Assemble(const bltest::TempDir& dir, const std::string& text, const AsmOptions& o) {
    AsmRun run;
    kccasm::AssemblyJob job;
    job.source = dir.Write(o.name + "_asm_.c", text);
    job.object = dir / (o.name + ".obj");
    job.listing = o.listing ? dir / (o.name + ".lst") : "";
    job.base = dir / o.name;
    job.chipFile = bltest::ChipsDir() + "/" + o.chip + ".fmt";
    job.chipName = o.chip;
    job.debug = o.debug;
    run.source = job.source;
    run.result = kccasm::Assemble(job, [&run](std::string_view t) { run.out.append(t); });
    run.object = dir.Read(o.name + ".obj");
    if (o.listing) run.listing = dir.Read(o.name + ".lst");
    run.records = ReadRecords(run.object);
    return run;
}

} // namespace kccasmtest
