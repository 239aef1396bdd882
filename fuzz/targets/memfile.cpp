// The data editors' memory file (.MEM): any file loaded into an EEPROM of any size, as bytes or
// as masked emulated words; what Save writes of it loads back to the same contents.
#include <cstdlib>
#include <vector>

#include "hardware/dataeditors.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: emulated (bit 0) and the word width - 1 (bits 1-4); second: the size in 8-byte units.
    const bool emulated = data[0] & 1;
    const uint16_t mask = shellapp::EmulatedWordMask(((data[0] >> 1) & 0x0F) + 1);
    const size_t bytes = size_t(data[1]) * 8;
    std::string_view file = fuzz::Bytes(data + 2, size - 2);
    std::vector<uint8_t> buffer(bytes, 0xFF);
    shellapp::LoadMemoryImage(file, buffer.data(), buffer.size());
    if (emulated) shellapp::MaskWords(buffer.data(), buffer.size(), mask);
    for (size_t i = 0; i < buffer.size(); ++i) {
        const uint8_t expected = i < file.size() ? uint8_t(file[i]) : 0xFF;
        const uint8_t byteMask = emulated ? uint8_t(i % 2 ? mask >> 8 : mask & 0xFF) : 0xFF;
        if (buffer[i] != (expected & byteMask)) std::abort();
    }
    const std::string saved = shellapp::MemoryFileImage(buffer.data(), buffer.size());
    if (saved.size() != buffer.size() + 2) std::abort();
    std::vector<uint8_t> again(bytes, 0);
    shellapp::LoadMemoryImage(saved, again.data(), again.size());
    if (again != buffer) std::abort();
    return 0;
}
