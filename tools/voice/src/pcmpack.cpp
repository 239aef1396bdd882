#include "voice/pcmpack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "platform/le.h"

namespace voice {

namespace {

constexpr size_t kBlock = 16384;
constexpr size_t kMaxPoints = 256;

struct Boundary {
    uint32_t segment = 0;
    uint32_t kind = 0;  // 1 start, 2 end
    uint32_t position = 0;
};

// The source as the chunk walk sees it: reads at an offset that may be cut by the end.
struct Source {
    std::string bytes;
    size_t Available(uint64_t at, size_t n) const {
        if (at >= bytes.size()) return 0;
        return static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - at));
    }
    bool Read(uint64_t at, size_t n, std::string_view* out) const {
        if (Available(at, n) < n) return false;
        *out = std::string_view(bytes).substr(static_cast<size_t>(at), n);
        return true;
    }
    uint32_t U32(uint64_t at) const { return plat::U32At(bytes, static_cast<size_t>(at)); }
};

struct Wave {
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0;
    std::vector<uint32_t> cuePositions;
    std::vector<uint32_t> textLengths;
    std::array<uint32_t, kMaxPoints + 1> labels{};
};

enum class Walk { Ok, NotWave, EarlyLabels };

uint32_t LeadingNumber(std::string_view text) {
    std::string z(text);
    return static_cast<uint32_t>(std::atoi(z.c_str()));
}

void ReadLabelList(const Source& src, uint64_t at, Wave& w) {
    std::string_view h;
    while (src.Read(at, 8, &h)) {
        const std::string_view id = h.substr(0, 4);
        const uint32_t size = plat::U32At(h, 4);
        const uint64_t s = at + 8;
        if (id == "labl") {
            std::string_view cue, text;
            const size_t want = size >= 4 ? std::min<uint32_t>(size - 4, 200) : 200;
            if (src.Read(s, 4, &cue) && src.Read(s + 4, want, &text)) {
                const uint32_t ident = plat::U32At(cue, 0);
                if (ident <= kMaxPoints) w.labels[ident] = LeadingNumber(text);
            }
            at = s + size;
        } else if (id == "ltxt") {
            std::string_view entry;
            if (src.Read(s, 20, &entry) && w.textLengths.size() < kMaxPoints) w.textLengths.push_back(plat::U32At(entry, 4));
            at = s + size;
        } else if (id == "note" || id == "rgn " || id == "indx") {
            at = s + size;
        } else {
            at = s;  // an unknown sub-chunk's data is read as the next header
        }
        std::string_view pad;
        if (src.Read(at, 1, &pad) && pad[0] == 0) ++at;
    }
}

Walk WalkChunks(const Source& src, Wave& w) {
    uint64_t at = 0;
    uint64_t riffEnd = 0;  // the RIFF size + 8
    uint32_t listSize = 0;
    std::string_view h;
    while (src.Read(at, 8, &h)) {
        const std::string_view id = h.substr(0, 4);
        const uint32_t size = plat::U32At(h, 4);
        const uint64_t d = at + 8;
        if (id == "RIFF") {
            riffEnd = uint64_t(size) + 8;
            std::string_view form;
            if (!src.Read(d, 4, &form) || form != "WAVE") return Walk::NotWave;
            at = d + 4;
            if (riffEnd < at) break;
        } else if (id == "fmt ") {
            std::array<unsigned char, 16> record{};
            const size_t n = src.Available(d, std::min<uint32_t>(size, 16));
            std::memcpy(record.data(), src.bytes.data() + d, n);
            w.rate = plat::GetU32LE(record.data() + 4);
            w.bits = plat::GetU16LE(record.data() + 14);
            at = d + size;
        } else if (id == "cue ") {
            std::string_view count;
            if (!src.Read(d, 4, &count)) break;
            const int32_t n = static_cast<int32_t>(plat::U32At(count, 0));
            w.cuePositions.clear();
            uint64_t p = d + 4;
            for (int32_t i = 0; i < n; ++i, p += 24) {
                std::string_view point;
                if (!src.Read(p, 24, &point)) break;
                if (w.cuePositions.size() < kMaxPoints) w.cuePositions.push_back(plat::U32At(point, 4));
            }
            at = n > 0 ? d + 4 + uint64_t(n) * 24 : d + 4;
            if (at > riffEnd) break;
        } else if (id == "LIST") {
            listSize = size;
            std::string_view type;
            at = src.Read(d, 4, &type) && type == "adtl" ? d : d + size;
        } else if (id == "adtl") {
            if (listSize == 0) return Walk::EarlyLabels;
            ReadLabelList(src, d - 4, w);
            break;
        } else if (id == "data") {
            w.dataOffset = d;
            w.dataSize = size;
            at = d + size;
        } else {
            if (d + size >= riffEnd) break;
            at = d + size;
        }
    }
    return Walk::Ok;
}

uint8_t RateCode(uint32_t rate) {
    static constexpr std::array<uint32_t, 10> rates{6000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
    for (size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate) return static_cast<uint8_t>(i);
    return 15;
}

void WriteHeader(std::string& cod, const Wave& w, uint32_t clock) {
    const uint32_t count = w.dataSize / 2;
    cod += static_cast<char>(count & 0xFF);
    cod += static_cast<char>((count >> 8) & 0xFF);
    cod += static_cast<char>((count >> 16) & 0xFF);
    plat::AppendU8(cod, static_cast<uint8_t>(RateCode(w.rate) * 16 + 0x0B));
    plat::AppendU8(cod, 0x5A);
    const uint64_t r = w.rate;
    if (clock == 3580000) {
        for (uint64_t m = 1; m <= 4; ++m) plat::AppendU16LE(cod, static_cast<uint16_t>(0x10000 - (m * 3580000) / (4 * r)));
    } else {
        for (unsigned i = 0; i < 8; ++i) {
            const uint64_t v = clock / ((uint64_t(8) << i) * r);
            if (v < 256) {
                plat::AppendU8(cod, static_cast<uint8_t>(256 - v));
                plat::AppendU8(cod, static_cast<uint8_t>(i));
                break;
            }
        }
        plat::AppendU16LE(cod, static_cast<uint16_t>(0x10000 - clock / (4 * r)));
    }
    plat::AppendU8(cod, 0x07);
}

// The boundaries in position order, by the exchange procedure the coded files were made with
// (entries of equal position keep the order it gives).
std::vector<Boundary> Boundaries(const Wave& w) {
    std::vector<Boundary> list;
    for (size_t i = 0; i < w.cuePositions.size(); ++i) {
        const uint32_t length = i < w.textLengths.size() ? w.textLengths[i] : 0;
        list.push_back({uint32_t(i), 1, w.cuePositions[i]});
        list.push_back({uint32_t(i), 2, w.cuePositions[i] + length});
    }
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i; j < list.size(); ++j)
            if (list[i].position > list[j].position) std::swap(list[i], list[j]);
    return list;
}

class Encoder {
public:
    Encoder(const Source& src, const Wave& w, uint32_t threshold, std::string& cod, std::string& pcm)
        : src_(src), w_(w), t_(static_cast<int32_t>(std::min<uint32_t>(threshold, 65536))), cod_(cod), pcm_(pcm) {}

    // Encodes samples from `start` up to `end` (sample numbers of the data chunk).
    void Region(uint32_t start, uint32_t end) {
        uint64_t counter = start;
        pos_ = w_.dataOffset + uint64_t(start) * 2;
        while (counter < end) {
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kBlock, end - counter));
            buffer_.fill(0);
            const size_t n = src_.Available(pos_, wanted * 2) / 2;
            for (size_t i = 0; i < n; ++i) buffer_[i] = static_cast<int16_t>(plat::U16At(src_.bytes, pos_ + 2 * i));
            if (n < 2) return;
            const uint64_t blockStart = pos_;
            size_t m1 = n;
            size_t quiet = 0;
            if (size_t q = SilenceScan(n, &m1)) {
                pos_ += uint64_t(q) * 2;
                if (q == n && q < kBlock - 1) {
                    // A silent block runs on while the source stays silent, up to the region end.
                    while (q < kBlock - 1 && counter + q < end && src_.Available(pos_, 2) == 2 &&
                           InBand(static_cast<int16_t>(plat::U16At(src_.bytes, pos_)), t_)) {
                        ++q;
                        pos_ += 2;
                    }
                }
                plat::AppendU8(cod_, 0);
                plat::AppendU16LE(cod_, static_cast<uint16_t>(0x4000 + q));
                counter += q;
                continue;
            }
            size_t m = LevelScan(m1, &quiet);
            plat::AppendU16LE(pcm_, 0x8000);
            const size_t length = quiet ? FitQuiet(m) : FitNormal(m, m1);
            Piece(length, quiet != 0);
            pos_ = blockStart + uint64_t(length) * 2;
            counter += length;
        }
    }

private:
    static bool InBand(int32_t s, int32_t limit) { return -limit < s && s < limit; }

    // A leading silence's length, or 0 with the sound length before the first silent run in *m1.
    size_t SilenceScan(size_t n, size_t* m1) const {
        size_t q = 0;
        bool sound = false;
        for (size_t j = 0; j < n; ++j) {
            const bool in = InBand(buffer_[j], t_);
            if (in) ++q;
            if (in && j != n - 1) continue;
            if (!sound) {
                if (q >= 10) return q;
                q = 0;
                sound = true;
            } else if (q >= 10) {
                *m1 = j - q > 1023 ? j - q : (n > 1024 ? 1024 : n);
                return 0;
            } else {
                q = 0;
            }
        }
        *m1 = n;
        return 0;
    }

    // The tentative piece length; *quiet set for a quiet piece.
    size_t LevelScan(size_t m1, size_t* quiet) const {
        size_t q = 0;
        bool loud = false;
        for (size_t j = 0; j < m1; ++j) {
            const bool in = InBand(buffer_[j], 3000);
            if (in) ++q;
            if (in && j != m1 - 1) continue;
            if (!loud) {
                if (q >= 256) {
                    *quiet = 1;
                    return q;
                }
                q = 0;
                loud = true;
            } else if (q >= 256) {
                return j - q > 1023 ? j - q : (m1 > 1024 ? 1024 : m1);
            } else {
                q = 0;
            }
        }
        return m1;
    }

    // Places past the samples read hold 0.
    bool NearZero(size_t k) const { return k >= kBlock || InBand(buffer_[k], 63); }

    size_t FitNormal(size_t m, size_t m1) const {
        for (size_t k = m; k < m1; ++k)
            if (NearZero(k)) return k + 1;
        for (size_t k = m1; k >= 1; --k)
            if (NearZero(k)) return k == m1 ? m1 : k + 1;
        return m1;
    }

    size_t FitQuiet(size_t m) const {
        for (size_t k = m; k >= 1; --k)
            if (NearZero(k)) return k == m ? m : k + 1;
        return m;
    }

    uint16_t Value(size_t i, bool quiet) const {
        const int32_t s = buffer_[i];
        uint32_t x = static_cast<uint16_t>(s) ^ 0x8000u;
        if (quiet) x = static_cast<uint32_t>(32768 + 8 * s + (s < 0 ? 7 : 0));
        return static_cast<uint16_t>((x >> 4) & 0xFFF);
    }

    void Piece(size_t length, bool quiet) {
        plat::AppendU8(cod_, 0x06);
        plat::AppendU16LE(cod_, static_cast<uint16_t>((length - 1) | (quiet ? 0 : 0x8000)));
        for (size_t i = 0; i + 1 < length; i += 2) {
            const uint16_t a = Value(i, quiet), b = Value(i + 1, quiet);
            plat::AppendU8(cod_, static_cast<uint8_t>(a >> 4));
            plat::AppendU8(cod_, static_cast<uint8_t>((a & 0xF) << 4 | (b & 0xF)));
            plat::AppendU8(cod_, static_cast<uint8_t>(b >> 4));
        }
        if (length % 2) {
            const uint16_t a = Value(length - 1, quiet);
            plat::AppendU8(cod_, static_cast<uint8_t>(a >> 4));
            plat::AppendU8(cod_, static_cast<uint8_t>((a & 0xF) << 4));
        }
        for (size_t i = 0; i < length; ++i) plat::AppendU16LE(pcm_, static_cast<uint16_t>(buffer_[i]));
    }

    const Source& src_;
    const Wave& w_;
    int32_t t_;
    std::string& cod_;
    std::string& pcm_;
    uint64_t pos_ = 0;
    std::array<int16_t, kBlock> buffer_{};
};

bool Empty(const char* s) { return !s || !*s; }

bool Put(std::FILE* f, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

int32_t PcmPack(const char*, const char* source, const char* clock, const char* bits, uint32_t, uint32_t threshold) {
    if (Empty(source) || Empty(clock) || Empty(bits)) return 0;
    std::string path(source);
    const size_t comma = path.find(',');
    if (comma != std::string::npos && comma >= 2) path.resize(comma);
    if (path.empty() || path.size() > 255) return 0;
    const size_t dot = path.rfind('.');
    const std::string cod = (dot == std::string::npos ? path : path.substr(0, dot)) + ".COD";
    const std::string pcm = cod + ".PCM";

    std::FILE* codFile = std::fopen(cod.c_str(), "wb+");
    if (!codFile) return 0;
    std::FILE* pcmFile = std::fopen(pcm.c_str(), "wb+");
    if (!pcmFile) {
        std::fclose(codFile);
        return 0;
    }
    auto finish = [&](int32_t result) {
        std::fclose(pcmFile);
        std::fclose(codFile);
        return result;
    };
    Source src;
    if (auto bytes = plat::ReadFileBytes(path)) src.bytes = std::move(*bytes);
    else return finish(0);

    Wave w;
    if (WalkChunks(src, w) != Walk::Ok) return finish(0);
    if (w.bits != 16) return finish(2);
    if (w.rate == 0) return finish(0);

    std::string codBytes, pcmBytes;
    WriteHeader(codBytes, w, static_cast<uint32_t>(std::strtol(clock, nullptr, 10)));
    if (threshold < 4) threshold = 4;
    Encoder encoder(src, w, threshold, codBytes, pcmBytes);
    const uint32_t samples = w.dataSize / 2;
    const std::vector<Boundary> bounds = Boundaries(w);
    // Region k ends at boundary k; the one after the last boundary runs to the end of the samples.
    // No region reaches past the data chunk.
    uint32_t start = 0;
    for (size_t k = 0; k <= bounds.size(); ++k) {
        if (k > 0) {
            const Boundary& b = bounds[k - 1];
            plat::AppendU8(codBytes, 0);
            plat::AppendU16LE(codBytes, static_cast<uint16_t>(0x2000 + (b.segment % 32) * 256 + b.kind));
            plat::AppendU8(codBytes, static_cast<uint8_t>(b.segment + 1 <= kMaxPoints ? w.labels[b.segment + 1] : 0));
        }
        const uint32_t end = std::min(k < bounds.size() ? bounds[k].position : samples, samples);
        if (end > start) encoder.Region(start, end);
        start = std::max(start, end);
    }
    plat::AppendU16LE(codBytes, 0xFFFF);
    plat::AppendU16LE(codBytes, 0xFFFF);
    const bool ok = Put(codFile, codBytes) && Put(pcmFile, pcmBytes);
    return finish(ok ? 1 : 0);
}

} // namespace voice
