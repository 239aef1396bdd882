// Hearing a sentence on the PC: the PCM sound of a WAV file, and the walk over a sentence's items
// that plays its sources one after another and waits out its silences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "voice/sentences.h"
#include "voice/sources.h"

namespace voice {

// The samples of a PCM WAV file: 8 or 16 bits, one or two channels.
struct WavSound {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::string samples;
    // How long the samples play, in milliseconds.
    uint32_t Milliseconds() const;
};

// nullopt for anything but a RIFF WAVE form with a PCM format chunk (8 or 16 bits, 1 or 2
// channels, a rate from 1 to 384000 Hz) and a data chunk; a data chunk longer than the file is
// cut to what the file holds, and to whole sample frames.
std::optional<WavSound> ParseWav(std::string_view file);

// Where a sentence is heard: Play blocks until the file has played (false, silently, when it is no
// WAV sound it can play); Wait blocks for a silence.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual bool Play(const std::string& wavPath) = 0;
    virtual void Wait(uint32_t milliseconds) = 0;
};

// Plays the sentence's items in order: a Source item on an existing source plays its working
// copy, a Source item on a missing source and a Param item are passed over, a Command item waits
// its silence length in milliseconds.
void PlaySentence(const Sentence& sentence, const VoiceSourceList& sources, SoundOutput& out);

// A line of the play box's listing: " %-5d %-13s %-13s         %-10s".
std::string PlayListingLine(int row, std::string_view type, std::string_view data, std::string_view param);

} // namespace voice
