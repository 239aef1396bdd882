#include "mnemox/seal.h"

#include <cstdlib>

#include "platform/numparse.h"

namespace mnemox {

namespace {

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Word i of the stream G(0) G(1) ..., where G(j) is the compression of the block (j, 0, ..., 0)
// onto the key.
class Gamma {
public:
    Gamma(const SealKey& key, SealTables kind) : key_(key), kind_(kind) {}
    uint32_t operator()(uint32_t i) {
        uint32_t j = i / 5;
        if (j != last_) {
            std::array<uint32_t, 16> block{};
            block[0] = j;
            out_ = ShaCompress(key_, block, kind_);
            last_ = j;
        }
        return out_[i % 5];
    }

private:
    SealKey key_;
    SealTables kind_;
    std::array<uint32_t, 5> out_{};
    uint32_t last_ = 0xFFFFFFFFu;
};

} // namespace

std::array<uint32_t, 5> ShaCompress(const std::array<uint32_t, 5>& chain, const std::array<uint32_t, 16>& block,
                                    SealTables kind) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = block[static_cast<size_t>(i)];
    // SHA-0: the message schedule has no rotation (the later SHA-1 added one).
    for (int i = 16; i < 80; ++i) {
        uint32_t x = w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16];
        w[i] = kind == SealTables::Sha1 ? Rotl(x, 1) : x;
    }
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    return {chain[0] + a, chain[1] + b, chain[2] + c, chain[3] + d, chain[4] + e};
}

Seal::Seal(const SealKey& key, SealTables kind) {
    Gamma g(key, kind);
    t_.resize(512);
    s_.resize(256);
    r_.resize(4 * (kWordsPerIndex * 32 / 8192));
    for (uint32_t i = 0; i < t_.size(); ++i) t_[i] = g(i);
    for (uint32_t i = 0; i < s_.size(); ++i) s_[i] = g(0x1000 + i);
    for (uint32_t i = 0; i < r_.size(); ++i) r_[i] = g(0x2000 + i);
}

std::vector<uint32_t> Seal::Words(uint32_t n) const {
    std::vector<uint32_t> y;
    y.reserve(kWordsPerIndex);
    auto T = [&](uint32_t p) { return t_[(p & 0x7FC) / 4]; };
    for (uint32_t l = 0; l < r_.size() / 4; ++l) {
        uint32_t a = n ^ r_[4 * l];
        uint32_t b = Rotr(n, 8) ^ r_[4 * l + 1];
        uint32_t c = Rotr(n, 16) ^ r_[4 * l + 2];
        uint32_t d = Rotr(n, 24) ^ r_[4 * l + 3];
        for (int j = 0; j < 2; ++j) {
            b += T(a); a = Rotr(a, 9);
            c += T(b); b = Rotr(b, 9);
            d += T(c); c = Rotr(c, 9);
            a += T(d); d = Rotr(d, 9);
        }
        uint32_t n1 = d, n2 = b, n3 = a, n4 = c;
        b += T(a); a = Rotr(a, 9);
        c += T(b); b = Rotr(b, 9);
        d += T(c); c = Rotr(c, 9);
        a += T(d); d = Rotr(d, 9);
        for (uint32_t i = 0; i < 64; ++i) {
            uint32_t p = a & 0x7FC;
            b += T(p); a = Rotr(a, 9); b ^= a;
            uint32_t q = b & 0x7FC;
            c ^= T(q); b = Rotr(b, 9); c += b;
            p = (p + c) & 0x7FC;
            d += T(p); c = Rotr(c, 9); d ^= c;
            q = (q + d) & 0x7FC;
            a ^= T(q); d = Rotr(d, 9); a += d;
            p = (p + a) & 0x7FC;
            b ^= T(p); a = Rotr(a, 9);
            q = (q + b) & 0x7FC;
            c += T(q); b = Rotr(b, 9);
            p = (p + c) & 0x7FC;
            d ^= T(p); c = Rotr(c, 9);
            q = (q + d) & 0x7FC;
            a += T(q); d = Rotr(d, 9);
            y.push_back(b + s_[4 * i]);
            y.push_back(c ^ s_[4 * i + 1]);
            y.push_back(d + s_[4 * i + 2]);
            y.push_back(a ^ s_[4 * i + 3]);
            // Rounds count from 1: odd rounds (i = 0, 2, ...) take n1 and n2.
            if ((i & 1) == 0) {
                a += n1; b += n2; c ^= n1; d ^= n2;
            } else {
                a += n3; b += n4; c ^= n3; d ^= n4;
            }
        }
    }
    return y;
}

void Seal::Apply(std::string& data) const {
    size_t pos = 0;
    for (uint32_t n = 0; pos < data.size(); ++n) {
        std::vector<uint32_t> y = Words(n);
        for (size_t k = 0; k < y.size() && pos < data.size(); ++k) {
            for (int byte = 0; byte < 4 && pos < data.size(); ++byte, ++pos) {
                data[pos] = static_cast<char>(static_cast<unsigned char>(data[pos]) ^ ((y[k] >> (8 * byte)) & 0xFF));
            }
        }
    }
}

SealKey BuiltInIncludeKey() {
    // Built at run time: the compression of the marker text onto the standard chaining value, so
    // the key never stands in the program as one constant.
    std::array<uint32_t, 16> block{};
    for (size_t i = 0; i < 6; ++i) {
        block[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(kEncodedMarker[i])) << (24 - 8 * (i % 4));
    }
    block[15] = 48;
    return ShaCompress({0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}, block);
}

std::optional<SealKey> ParseSealKey(std::string_view hex) {
    if (hex.size() != 40) return std::nullopt;
    SealKey k{};
    for (size_t i = 0; i < 40; ++i) {
        int d = plat::HexDigitValue(hex[i]);
        if (d < 0) return std::nullopt;
        k[i / 8] = (k[i / 8] << 4) | static_cast<uint32_t>(d);
    }
    return k;
}

SealKey IncludeKey() {
    if (const char* v = std::getenv(kEncodedKeyEnv)) {
        if (auto k = ParseSealKey(v)) return *k;
    }
    return BuiltInIncludeKey();
}

std::string EncodeInclude(std::string_view plain, const SealKey& key) {
    std::string body(plain);
    Seal(key).Apply(body);
    return std::string(kEncodedMarker) + body;
}

std::optional<std::string> DecodeInclude(std::string_view encoded, const SealKey& key) {
    if (encoded.substr(0, kEncodedMarker.size()) != kEncodedMarker) return std::nullopt;
    std::string body(encoded.substr(kEncodedMarker.size()));
    Seal(key).Apply(body);
    return body;
}

} // namespace mnemox
