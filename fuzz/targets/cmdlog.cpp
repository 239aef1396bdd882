// The command log's records: any name, parameter text, result and data, before and after a call.
#include <cstdio>
#include <string>

#include "programming/cmdlog.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static burnseq::CommandLog log(fuzz::ScratchDir() + "/UsbCmdLog.TXT");
    std::string_view in = fuzz::Bytes(data, size);
    const std::string name(fuzz::Part(in, 0)), parameters(fuzz::Part(in, 1));
    const std::string_view payload = fuzz::Part(in, 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
    log.Before(name, parameters, payload.empty() ? nullptr : bytes, payload.size());
    log.After(name, uint32_t(size), parameters, bytes, payload.size());
    // Each run starts the file again, so that it stays small.
    std::remove(log.path().c_str());
    return 0;
}
