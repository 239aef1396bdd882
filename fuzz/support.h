// What every fuzz target shares: a private scratch folder for readers that take a path, and quiet
// standard output (the tools' texts would drown the fuzzer's own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace fuzz {

// The process's scratch folder (made on first use, removed at exit).
const std::string& ScratchDir();
// Writes the bytes to <scratch>/<name> and returns the path.
std::string WriteScratch(std::string_view name, std::string_view bytes);
// The bytes of a file of the source tree ("fuzz/data/libmain.obj"); empty when it is missing.
std::string ReadSource(std::string_view relative);
// Sends standard output to /dev/null for the rest of the run, and points the per-user folders
// (settings, runtime) into the scratch folder so that no run touches the real ones.
void QuietOutput();

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An input of pieces, each a length byte and then that many bytes (the last may be short).
std::deque<std::string> Pieces(std::string_view bytes);
// Hands the next piece of `pieces` to a reply or data read of n bytes, padded with 0; false when
// none is left or the piece is empty.
bool NextPiece(std::deque<std::string>& pieces, uint8_t* out, size_t n);

// Splits an input into a few parts at a separator line, for targets that read several files.
// Missing parts are empty.
std::string_view Part(std::string_view input, size_t index, std::string_view separator = "\n--8<--\n");

} // namespace fuzz
