// The program-file generator's parameter file (section QCodGen) and its command text.
#include "imagegen.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    imagegen::Params params;
    imagegen::ReadParameters(input, &params);
    plat::Hwnd receiver = 0;
    std::string file;
    imagegen::ParseCommandLine(input, &receiver, &file);
    imagegen::PackToolVersion(input);
    return 0;
}
