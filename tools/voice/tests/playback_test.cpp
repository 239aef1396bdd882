// Playing a sentence on the PC without a window: the WAV files the player takes, the order of
// sounds and silences, and the play box's listing lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/le.h"
#include "voice/playback.h"

namespace {

// Checks sentence playback with no sound device: voice::ParseWav on files built in memory,
// PlaySentence driving a SoundOutput that only keeps a log, and PlayListingLine on its own. Chunk,
// Format and Riff nest to make a WAV file, and Chunk adds the zero byte that RIFF asks for after
// an odd body without counting it in the size.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    plat::AppendU32LE(c, static_cast<uint32_t>(body.size()));
    return c + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// Byte rate and block align are derived from the other fields, as 8000 * 1 * 16 / 8 = 16000 and 2.
// The result is the bare body, which the caller wraps in a chunk.
std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string f;
    plat::AppendU16LE(f, tag);
    plat::AppendU16LE(f, channels);
    plat::AppendU32LE(f, rate);
    plat::AppendU32LE(f, rate * channels * bits / 8);
    plat::AppendU16LE(f, static_cast<uint16_t>(channels * bits / 8));
    plat::AppendU16LE(f, bits);
    return f;
}

std::string Riff(const std::string& chunks) {
    std::string r = "RIFF";
    // The size counts the four letters of WAVE as well.
    plat::AppendU32LE(r, static_cast<uint32_t>(chunks.size() + 4));
    return r + "WAVE" + chunks;
}

// The expected times are bytes over byte rate with the fraction dropped: 2000 bytes at 8000 a
// second make 250 ms, and 100 at 16000 make 6, not 6.25. The three-byte LIST body also shows that
// the pad byte is stepped over; otherwise fmt would be looked for one byte early.
TEST(WavForPlaying, WhatThePlayerTakes) {
    const std::string mono16 = Chunk("fmt ", Format(1, 1, 8000, 16));
    struct Case {
        const char* what;
        std::string file;
        bool plays;
        uint32_t ms;
        size_t bytes;
    } cases[] = {
        {"16-bit mono, 8000 samples", Riff(mono16 + Chunk("data", std::string(16000, '\x01'))), true, 1000, 16000},
        {"8-bit stereo after a LIST chunk", Riff(Chunk("LIST", "abc") + Chunk("fmt ", Format(1, 2, 4000, 8)) +
                                                 Chunk("data", std::string(2000, '\x80'))),
         true, 250, 2000},
        {"data longer than the file: cut to whole frames", [&] {
             std::string f = Riff(mono16 + Chunk("data", std::string(101, '\x02')));
             f.pop_back();  // the pad byte
             // With the pad byte gone the samples are the last 101 bytes and their size field is
             // the four before. It now claims 65535 bytes; 101 are there, and frames of 2 bytes
             // leave 100.
             f.replace(f.size() - 101 - 4, 4, std::string("\xFF\xFF\x00\x00", 4));
             return f;
         }(),
         true, 6, 100},
        {"compressed format", Riff(Chunk("fmt ", Format(2, 1, 8000, 4)) + Chunk("data", "xx")), false, 0, 0},
        {"24 bits", Riff(Chunk("fmt ", Format(1, 1, 8000, 24)) + Chunk("data", "xxx")), false, 0, 0},
        {"rate 0", Riff(Chunk("fmt ", Format(1, 1, 0, 16)) + Chunk("data", "xx")), false, 0, 0},
        {"data before the format", Riff(Chunk("data", "xx") + mono16), false, 0, 0},
        {"no data", Riff(mono16), false, 0, 0},
        {"a binary source", std::string(100, '\x11'), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sound = voice::ParseWav(c.file);
        ASSERT_EQ(sound.has_value(), c.plays);
        // A refused file has no sound to look into, and the assertion above has already compared
        // that.
        if (!sound) continue;
        EXPECT_EQ(sound->Milliseconds(), c.ms);
        EXPECT_EQ(sound->samples.size(), c.bytes);
    }
}

// Both calls go to one log, so the order of sounds and silences shows, and a wait takes no time.
class Recorder : public voice::SoundOutput {
public:
    bool Play(const std::string& path) override {
        log.push_back("play " + path);
        return true;
    }
    void Wait(uint32_t ms) override { log.push_back("wait " + std::to_string(ms)); }
    std::vector<std::string> log;
};

TEST(PlayingASentence, SourcesInOrderSilencesWaitedMissingSourcesAndParamsPassedOver) {
    voice::VoiceSourceList sources;
    sources.Append("/t/A.WAV", "/t/A.COD", "a", voice::kWave, 1, 0, 10);
    sources.Append("/t/B.WAV", "/t/B.COD", "b", voice::kWave, 1, 0, 10);
    voice::Sentence s;
    voice::SentenceItem source;
    source.kind = voice::kItemSource;
    source.value = 0;
    s.items.push_back(source);
    s.items.push_back(voice::SilenceItem(500));
    source.value = 7;  // no such source
    s.items.push_back(source);
    voice::SentenceItem param;
    param.kind = voice::kItemParam;
    s.items.push_back(param);
    // A playable source after the two items passed over shows that neither of them ends the
    // sentence.
    source.value = 1;
    s.items.push_back(source);
    Recorder out;
    voice::PlaySentence(s, sources, out);
    EXPECT_EQ(out.log, (std::vector<std::string>{"play /t/A.WAV", "wait 500", "play /t/B.WAV"}));
}

TEST(PlayingASentence, TheListingLines) {
    // The number in five places after one blank, then each column padded to its width.
    EXPECT_EQ(voice::PlayListingLine(0, "Source", "hello", ""),
              std::string(" 0    ") + " Source       " + " hello        " + std::string(9, ' ') + std::string(10, ' '));
    // The second digit uses up one of the number's padding blanks, so the later columns start
    // where they did. The columns are 6, 14, 14, 9 and 10 wide.
    EXPECT_EQ(voice::PlayListingLine(12, "Command", "Mute", "1000"),
              std::string(" 12   ") + " Command      " + " Mute         " + std::string(9, ' ') + "1000      ");
}

} // namespace
