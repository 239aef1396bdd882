// The SEAL 2.0 stream cipher (tables from the SHA-0 compression function) that enciphers the
// encoded include files (.ENC), and the key they use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemox {

using SealKey = std::array<uint32_t, 5>;  // 160 bits, the first word the most significant

// Which compression function makes the tables: SHA-0 is SEAL 2.0's; SHA-1 (SEAL 3.0's tables) is
// there only to check the cipher's core against the vectors published with SHA-1 tables.
enum class SealTables { Sha0, Sha1 };

// The compression of one 512-bit block (16 words) onto the chaining value (the sum with the
// chaining value included).
std::array<uint32_t, 5> ShaCompress(const std::array<uint32_t, 5>& chain, const std::array<uint32_t, 16>& block,
                                    SealTables kind = SealTables::Sha0);

class Seal {
public:
    // Output bits per position index: 1024 words, four rounds of the inner loop.
    static constexpr uint32_t kWordsPerIndex = 1024;

    explicit Seal(const SealKey& key, SealTables tables = SealTables::Sha0);

    const std::vector<uint32_t>& T() const { return t_; }
    const std::vector<uint32_t>& S() const { return s_; }
    const std::vector<uint32_t>& R() const { return r_; }

    // The 1024 key stream words of position index n.
    std::vector<uint32_t> Words(uint32_t n) const;

    // XORs the key stream (from position index 0, each word's bytes low byte first) into data.
    // Enciphering and deciphering are the same operation.
    void Apply(std::string& data) const;

private:
    std::vector<uint32_t> t_, s_, r_;
};

// The marker at the start of an encoded include file: "varnel" and a zero byte.
inline constexpr std::string_view kEncodedMarker{"varnel\0", 7};

// The key of the encoded include files: the environment variable QXENCKEY when it holds exactly
// 40 hexadecimal digits, otherwise the built-in key.
inline constexpr const char* kEncodedKeyEnv = "QXENCKEY";
SealKey BuiltInIncludeKey();
SealKey IncludeKey();
std::optional<SealKey> ParseSealKey(std::string_view hex);

// The encoded file for a plain text (marker and enciphered text), and the reverse; nullopt when
// the bytes do not begin with the marker.
std::string EncodeInclude(std::string_view plain, const SealKey& key);
std::optional<std::string> DecodeInclude(std::string_view encoded, const SealKey& key);

} // namespace mnemox
