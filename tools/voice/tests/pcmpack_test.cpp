// The PCM encoder on WAV files written here: the coded file's header, its records (silences,
// normal and quiet pieces, segment boundaries), the by-product file and the results.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/le.h"
#include "testing/tempdir.h"
#include "voice/pcmpack.h"

namespace {

// Builds mono WAV files in memory, has voice::PcmPack encode them in a temporary folder, and
// checks the bytes it leaves there. The helpers nest: Runs makes the samples, Samples and Format
// make the data and fmt chunks, and Wav wraps them in a RIFF chunk with an optional tail for cue
// points and labels. The fixture's Encode must come before Cod and Pcm, which read the files of
// the latest run. Headers and packing are compared byte by byte, while Records turns the rest of a
// coded file into a short list. No pad byte follows an odd body here.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    plat::AppendU32LE(c, static_cast<uint32_t>(body.size()));
    return c + body;
}

// Byte rate and block align stay those of 16-bit mono whatever bits says, so the 8-bit case
// differs from a good file in that one field alone.
std::string Format(uint32_t rate, uint16_t bits) {
    std::string f;
    plat::AppendU16LE(f, 1);
    plat::AppendU16LE(f, 1);
    plat::AppendU32LE(f, rate);
    plat::AppendU32LE(f, rate * 2);
    plat::AppendU16LE(f, 2);
    plat::AppendU16LE(f, bits);
    return Chunk("fmt ", f);
}

// The cast keeps the two's complement bits, so -1 is written as FF FF.
std::string Samples(const std::vector<int16_t>& s) {
    std::string d;
    for (int16_t v : s) plat::AppendU16LE(d, static_cast<uint16_t>(v));
    return Chunk("data", d);
}

// The tail is counted in the RIFF size and comes after the data chunk, so cue points and labels
// follow the samples they refer to.
std::string Wav(const std::vector<int16_t>& s, uint32_t rate = 8000, uint16_t bits = 16, const std::string& tail = "") {
    const std::string body = "WAVE" + Format(rate, bits) + Samples(s) + tail;
    return Chunk("RIFF", body);
}

std::vector<int16_t> Runs(std::initializer_list<std::pair<size_t, int16_t>> runs) {
    std::vector<int16_t> s;
    for (auto [n, v] : runs) s.insert(s.end(), n, v);
    return s;
}

// One record of a coded file: 'S' silence (n samples), 'N'/'Q' normal or quiet piece (n samples),
// 'B' boundary (n = its word, label in `label`).
struct Record {
    char kind;
    uint32_t n;
    // Stays 0 for silences and pieces, so {'S', 20} in an expected list equals a decoded silence.
    uint8_t label = 0;
    bool operator==(const Record&) const = default;
};

// Lets gtest print a mismatch readably, as N100/0; without the int cast the label would come out
// as a character.
std::ostream& operator<<(std::ostream& o, const Record& r) { return o << r.kind << r.n << "/" << int(r.label); }

// Walks the records from header, the caller's count of header bytes: 10 for a rate of 8000 at
// 4000000, but 14 where four reload words are written. A wrong count would read header bytes as
// records.
std::vector<Record> Records(const std::string& cod, size_t header) {
    std::vector<Record> out;
    size_t at = header;
    while (at + 4 <= cod.size() && cod.compare(at, 4, "\xFF\xFF\xFF\xFF") != 0) {
        const uint8_t tag = static_cast<uint8_t>(cod[at]);
        const uint16_t w = plat::U16At(cod, at + 1);
        // A zero tag covers two kinds, told apart by the word: 0x4000 and up is a silence, so
        // 16384 samples are stored as 0x8000; smaller words such as 0x2001 are boundaries, which
        // carry one more byte for the label.
        if (tag == 0 && w >= 0x4000) {
            out.push_back({'S', uint32_t(w - 0x4000)});
            at += 3;
        } else if (tag == 0) {
            out.push_back({'B', w, static_cast<uint8_t>(cod[at + 3])});
            at += 4;
        } else {
            // The low 15 bits hold the length less one and the top bit marks a normal piece:
            // 0x8063 gives 'N' with 100 samples.
            const uint32_t length = (w & 0x7FFFu) + 1;
            out.push_back({w & 0x8000 ? 'N' : 'Q', length});
            // Two samples share three bytes and an odd last one takes two: 100 samples need 3 +
            // 150 bytes, 3 samples need 3 + 3 + 2.
            at += 3 + 3 * (length / 2) + 2 * (length % 2);
        }
    }
    // Exactly four bytes left over prove both that the walk met the mark and that nothing follows
    // it.
    EXPECT_EQ(cod.size() - at, 4u) << "the end mark closes the file";
    return out;
}

class PcmPackTest : public ::testing::Test {
protected:
    // Writes the WAV over the one before and returns PcmPack's own result, so a test can encode
    // several files in turn. The default clock, with Wav's default rate, gives the 10-byte header
    // that the record tests skip.
    int Encode(const std::string& wav, const char* clock = "4000000", uint32_t threshold = 0) {
        const std::string path = dir_.Write("voice.wav", wav);
        return voice::PcmPack(path.c_str(), path.c_str(), clock, "8", 0, threshold);
    }
    std::string Cod() const { return dir_.Read("voice.COD"); }
    std::string Pcm() const { return dir_.Read("voice.COD.PCM"); }
    bltest::TempDir dir_;
};

TEST_F(PcmPackTest, OneHundredLoudSamplesMakeOnePackedPiece) {
    ASSERT_EQ(Encode(Wav(Runs({{100, 5000}}))), 1);
    const std::string cod = Cod();
    // Ten header bytes, 3 + 150 for the piece and 4 for the end mark.
    ASSERT_EQ(cod.size(), 167u);
    // Count, rate byte, 5AH, the prescaler pair and reload word, 07H, then the piece of 100
    // samples: 37768 = 9388H, whose top 12 bits 938H pack in pairs as 93 88 93.
    EXPECT_EQ(cod.substr(0, 16), std::string("\x64\x00\x00\x1B\x5A\xC2\x00\x83\xFF\x07\x06\x63\x80\x93\x88\x93", 16));
    EXPECT_EQ(cod.substr(163), "\xFF\xFF\xFF\xFF");
    // The length argument keeps the leading zero byte, which would otherwise end the literal at
    // once. The samples follow unpacked, low byte first: 5000 is 1388H, so 88 13.
    std::string pcm("\x00\x80", 2);
    for (int i = 0; i < 100; ++i) pcm += "\x88\x13";
    EXPECT_EQ(Pcm(), pcm);
}

// The reload words hold 65536 less a count: 4000000 / 8000 / 4 is 125, and 65536 - 125 is FF83H,
// stored as 83 FF. At 12000 the quotient 83.3 is cut to 83, giving FFADH. In the last case 65536 -
// 83333 is kept modulo 65536, which gives BA7BH.
TEST_F(PcmPackTest, HeaderByRateAndClock) {
    struct Case {
        uint32_t rate;
        const char* clock;
        std::string afterCount;
    } cases[] = {
        {8000, "4000000", std::string("\x1B\x5A\xC2\x00\x83\xFF\x07", 7)},
        // 65536 - 111, - 223, - 335, - 447.
        {8000, "3580000", std::string("\x1B\x5A\x91\xFF\x21\xFF\xB1\xFE\x41\xFE\x07", 11)},
        {12000, "4000000", std::string("\xFB\x5A\xD7\x00\xAD\xFF\x07", 7)},
        // No prescaler reaches below 256: the pair is left out.
        {6000, "2000000000", std::string("\x0B\x5A\x7B\xBA\x07", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        ASSERT_EQ(Encode(Wav(Runs({{4, 5000}}), c.rate), c.clock), 1);
        // Starts past the three bytes of the sample count.
        EXPECT_EQ(Cod().substr(3, c.afterCount.size()), c.afterCount);
    }
}

// Whether silent samples break a piece depends on their run: after 1100 loud samples ten become a
// silence, while nine are packed with their neighbours as 1100 + 9 + 100 = 1209. The samples of
// value 3 count as silent even though Encode passes a threshold of 0.
TEST_F(PcmPackTest, RecordsOfSilencesAndPieces) {
    struct Case {
        const char* what;
        std::vector<int16_t> samples;
        std::vector<Record> records;
    } cases[] = {
        {"a silent block", Runs({{16384, 0}}), {{'S', 16384}}},
        {"a leading silence", Runs({{20, 0}, {100, 5000}}), {{'S', 20}, {'N', 100}}},
        {"a quiet piece", Runs({{300, 100}}), {{'Q', 300}}},
        {"ten silent samples end a long piece", Runs({{1100, 5000}, {10, 0}, {100, 5000}}),
         {{'N', 1100}, {'S', 10}, {'N', 100}}},
        {"nine do not", Runs({{1100, 5000}, {9, 0}, {100, 5000}}), {{'N', 1209}}},
        {"samples inside the threshold are silent", Runs({{12, 3}, {4, 5000}}), {{'S', 12}, {'N', 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Encode(Wav(c.samples)), 1);
        EXPECT_EQ(Records(Cod(), 10), c.records);
    }
}

TEST_F(PcmPackTest, PackedValuesOfOddAndQuietPieces) {
    ASSERT_EQ(Encode(Wav(Runs({{3, 5000}}))), 1);
    // The odd last sample has no partner: its 938H becomes 93 80, with the spare half byte zero.
    EXPECT_EQ(Cod().substr(10, 8), std::string("\x06\x02\x80\x93\x88\x93\x93\x80", 8));
    // Quiet samples are raised 8 times: 100 gives 33568 (832H), -1 gives 32767 (7FFH).
    ASSERT_EQ(Encode(Wav(Runs({{150, 100}, {150, -1}}))), 1);
    const std::string cod = Cod();
    EXPECT_EQ(cod.substr(10, 6), std::string("\x06\x2B\x01\x83\x22\x83", 6));
    // The 75 pairs of value 100 come first, so this offset is the first pair of -1. Both halves
    // share one piece, whose length word 012BH is 300 less one.
    EXPECT_EQ(cod.substr(10 + 3 + 3 * 75, 3), std::string("\x7F\xFF\x7F", 3));
}

TEST_F(PcmPackTest, CuePointsMarkSegmentsWithTheirLabels) {
    // Segment 0 from 100 for 50 samples, segment 1 at 300 for 20; label 1 is "7", label 2 "42".
    std::string cue;
    plat::AppendU32LE(cue, 2);
    for (uint32_t pos : {100u, 300u}) {
        // A point's id is at offset 0 and its sample position at 4; the other fields stay zero.
        std::string point(24, '\0');
        plat::PutU32LE(reinterpret_cast<unsigned char*>(point.data()), pos == 100 ? 1 : 2);
        plat::PutU32LE(reinterpret_cast<unsigned char*>(point.data() + 4), pos);
        cue += point;
    }
    // The id in front of the text ties the label to the cue point of the same id.
    auto labl = [](uint32_t id, const std::string& text) {
        std::string b;
        plat::AppendU32LE(b, id);
        return Chunk("labl", b + text + '\0');
    };
    auto ltxt = [](uint32_t id, uint32_t length) {
        std::string b(20, '\0');
        plat::PutU32LE(reinterpret_cast<unsigned char*>(b.data()), id);
        plat::PutU32LE(reinterpret_cast<unsigned char*>(b.data() + 4), length);
        return Chunk("ltxt", b);
    };
    const std::string list = Chunk("LIST", "adtl" + labl(1, "7") + labl(2, "42") + ltxt(1, 50) + ltxt(2, 20));
    ASSERT_EQ(Encode(Wav(Runs({{400, 5000}}), 8000, 16, Chunk("cue ", cue) + list)), 1);
    // Boundary words are 2000H plus 256 for each earlier segment, then 1 at the start and 2 at the
    // end, so segment 1 gives 2101H and 2102H. The pieces between still add up to the 400 samples.
    const std::vector<Record> expected = {{'N', 100}, {'B', 0x2001, 7}, {'N', 50},  {'B', 0x2002, 7},
                                          {'N', 150}, {'B', 0x2101, 42}, {'N', 20}, {'B', 0x2102, 42},
                                          {'N', 80}};
    EXPECT_EQ(Records(Cod(), 10), expected);
}

// With no ltxt the segment has no length, so its start and end marks both fall at sample 100. The
// run of 300 silent samples is cut there into 100 and 200 instead of passing over the boundary.
TEST_F(PcmPackTest, ASilenceStopsAtItsSegmentBoundary) {
    std::string cue;
    plat::AppendU32LE(cue, 1);
    std::string point(24, '\0');
    plat::PutU32LE(reinterpret_cast<unsigned char*>(point.data() + 4), 100);
    cue += point;
    ASSERT_EQ(Encode(Wav(Runs({{300, 0}, {50, 5000}}), 8000, 16, Chunk("cue ", cue))), 1);
    const std::vector<Record> expected = {{'S', 100}, {'B', 0x2001, 0}, {'B', 0x2002, 0}, {'S', 200}, {'N', 50}};
    EXPECT_EQ(Records(Cod(), 10), expected);
}

TEST_F(PcmPackTest, ResultsAndFileNames) {
    // Empty arguments touch nothing.
    const std::string path = dir_.Write("voice.wav", Wav(Runs({{4, 5000}})));
    EXPECT_EQ(voice::PcmPack(nullptr, "", "4000000", "8", 0, 0), 0);
    EXPECT_EQ(voice::PcmPack(nullptr, path.c_str(), "", "8", 0, 0), 0);
    EXPECT_EQ(voice::PcmPack(nullptr, path.c_str(), "4000000", "", 0, 0), 0);
    EXPECT_FALSE(plat::FileExists(dir_ / "voice.COD"));

    // A form that is not WAVE, labels before any list and 8-bit samples leave two empty files.
    struct Bad {
        std::string wav;
        int result;
    } bad[] = {{Chunk("RIFF", "AVI " + Samples({1, 2})), 0},
               {Chunk("RIFF", "WAVE" + Format(8000, 16) + Chunk("adtl", "")), 0},
               {Wav(Runs({{4, 5000}}), 8000, 8), 2},
               {Chunk("RIFF", "WAVE" + Samples({1, 2})), 2}};
    // The output files exist even where the WAV is refused, so a result other than 1 must not be
    // read as "no file written".
    for (const Bad& b : bad) {
        EXPECT_EQ(Encode(b.wav), b.result);
        EXPECT_TRUE(plat::FileExists(dir_ / "voice.COD"));
        EXPECT_EQ(Cod(), "");
        EXPECT_EQ(Pcm(), "");
    }
    // No samples: the header and the end mark.
    ASSERT_EQ(Encode(Chunk("RIFF", "WAVE" + Format(8000, 16))), 1);
    EXPECT_EQ(Cod().size(), 14u);
    // Without samples the by-product file lacks even the two bytes that lead it otherwise.
    EXPECT_EQ(Pcm(), "");

    // The path ends before a comma at offset 2 or later; the stem ends at the last dot anywhere.
    const std::string comma = path + ",8";
    EXPECT_EQ(voice::PcmPack(nullptr, comma.c_str(), "4000000", "8", 0, 0), 1);
    // The name hello has no dot of its own, so the path is cut at the dot of the folder voice.old
    // and the output lands beside that folder.
    dir_.Write("voice.old/hello", Wav(Runs({{4, 5000}})));
    // Removes what the earlier runs left, so that finding it again proves this run wrote it.
    std::remove((dir_ / "voice.COD.PCM").c_str());
    const std::string dotted = dir_ / "voice.old/hello";
    EXPECT_EQ(voice::PcmPack(nullptr, dotted.c_str(), "4000000", "8", 0, 0), 1);
    EXPECT_TRUE(plat::FileExists(dir_ / "voice.COD.PCM"));
    const std::string tooLong = dir_ / (std::string(250, 'x') + ".wav");
    EXPECT_EQ(voice::PcmPack(nullptr, tooLong.c_str(), "4000000", "8", 0, 0), 0);
}

} // namespace
