#include "records/cfgcodec.h"

#include <array>
#include <cstdio>

namespace chipdata {

namespace {

// The transform family, fixed for every file the suite ever wrote: changing any of these makes
// existing encoded chip files unreadable. Each variant splits a byte by d and recombines the parts
// as quotient + remainder * e (d * e == 256); the inverse swaps d and e.
constexpr int kVariants = 5;
constexpr std::array<std::array<unsigned, 2>, kVariants> kFactors = {{{2, 128}, {4, 64}, {16, 16}, {32, 8}, {8, 32}}};
constexpr unsigned kInitialSelector = 3;
constexpr unsigned char kCheckBase = 0x30;

constexpr unsigned char Forward(unsigned char p, unsigned sel) {
    unsigned d = kFactors[sel][0], e = kFactors[sel][1];
    return static_cast<unsigned char>(p / d + (p % d) * e);
}

constexpr unsigned char Inverse(unsigned char s, unsigned sel) {
    unsigned d = kFactors[sel][1], e = kFactors[sel][0];
    return static_cast<unsigned char>(s / d + (s % d) * e);
}

constexpr bool InverseHolds() {
    for (unsigned sel = 0; sel < kVariants; ++sel) {
        if (kFactors[sel][0] * kFactors[sel][1] != 256) return false;
        for (unsigned p = 0; p < 256; ++p)
            if (Inverse(Forward(static_cast<unsigned char>(p), sel), sel) != p) return false;
    }
    return true;
}
static_assert(InverseHolds(), "every variant must be a permutation with its inverse");

// The running state of either direction: the selector comes from the stored byte just before.
struct Encoder {
    unsigned sel = kInitialSelector;
    unsigned char check = kCheckBase;
    unsigned char Step(unsigned char plain) {
        unsigned char stored = Forward(plain, sel);
        check = static_cast<unsigned char>(check - stored);
        sel = stored % kVariants;
        return stored;
    }
};

struct Decoder {
    unsigned sel = kInitialSelector;
    unsigned char sum;  // must end at 0
    explicit Decoder(unsigned char checkByte) : sum(static_cast<unsigned char>(checkByte - kCheckBase)) {}
    unsigned char Step(unsigned char stored) {
        sum = static_cast<unsigned char>(sum + stored);
        unsigned char plain = Inverse(stored, sel);
        sel = stored % kVariants;
        return plain;
    }
};

// Closing rules: a failed close of the destination wins over one of the source, which wins over
// the operation's own result.
int CloseBoth(FILE* src, FILE* dst, int result) {
    bool srcFailed = std::fclose(src) != 0;
    bool dstFailed = std::fclose(dst) != 0;
    if (dstFailed) return CFG_DEST_CLOSE;
    if (srcFailed) return CFG_SOURCE_CLOSE;
    return result;
}

int Encode(FILE* src, FILE* dst) {
    if (std::fwrite("CFG0", 1, 4, dst) != 4) return CFG_WRITE;
    Encoder enc;
    for (;;) {
        int c = std::getc(src);
        if (c == EOF) {
            if (std::ferror(src)) return CFG_READ;
            break;
        }
        if (std::putc(enc.Step(static_cast<unsigned char>(c)), dst) == EOF) return CFG_WRITE;
    }
    if (std::fseek(dst, 3, SEEK_SET) != 0) return CFG_WRITE;
    if (std::putc(enc.check, dst) == EOF) return CFG_WRITE;
    return CFG_OK;
}

int Decode(FILE* src, FILE* dst) {
    char head[3];
    size_t got = 0;
    // The header is read as text: a line feed ends it early (and then it cannot match).
    while (got < 3) {
        int c = std::getc(src);
        if (c == EOF) break;
        head[got++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (got < 3 || head[0] != 'C' || head[1] != 'F' || head[2] != 'G') return CFG_BAD_FILE;
    int checkByte = std::getc(src);
    if (checkByte == EOF) return std::ferror(src) ? CFG_READ : CFG_BAD_FILE;
    Decoder dec(static_cast<unsigned char>(checkByte));
    for (;;) {
        int c = std::getc(src);
        if (c == EOF) {
            if (std::ferror(src)) return CFG_READ;
            break;
        }
        if (std::putc(dec.Step(static_cast<unsigned char>(c)), dst) == EOF) return CFG_WRITE;
    }
    // A failed flush is a write error of this run, not of the close.
    if (std::fflush(dst) != 0) return CFG_WRITE;
    return dec.sum == 0 ? CFG_OK : CFG_BAD_FILE;
}

template <typename Op>
int Run(const char* source, const char* destination, Op op) {
    if (!source || !destination) return !source ? CFG_SOURCE_OPEN : CFG_DEST_OPEN;
    FILE* src = std::fopen(source, "rb");
    if (!src) return CFG_SOURCE_OPEN;
    FILE* dst = std::fopen(destination, "wb");
    if (!dst) return std::fclose(src) != 0 ? CFG_SOURCE_CLOSE : CFG_DEST_OPEN;
    int result = op(src, dst);
    if (result == CFG_OK && std::fflush(dst) != 0) result = CFG_WRITE;
    return CloseBoth(src, dst, result);
}

} // namespace

int EncodeCfgFile(const char* source, const char* destination) { return Run(source, destination, Encode); }
int DecodeCfgFile(const char* source, const char* destination) { return Run(source, destination, Decode); }

std::string EncodeCfgBytes(std::string_view plain) {
    std::string out = "CFG0";
    out.reserve(plain.size() + 4);
    Encoder enc;
    for (char ch : plain) out += static_cast<char>(enc.Step(static_cast<unsigned char>(ch)));
    out[3] = static_cast<char>(enc.check);
    return out;
}

int DecodeCfgBytes(std::string_view encoded, std::string* plain) {
    plain->clear();
    if (encoded.size() < 4 || encoded.substr(0, 3) != "CFG") return CFG_BAD_FILE;
    Decoder dec(static_cast<unsigned char>(encoded[3]));
    plain->reserve(encoded.size() - 4);
    for (size_t i = 4; i < encoded.size(); ++i) *plain += static_cast<char>(dec.Step(static_cast<unsigned char>(encoded[i])));
    return dec.sum == 0 ? CFG_OK : CFG_BAD_FILE;
}

} // namespace chipdata
