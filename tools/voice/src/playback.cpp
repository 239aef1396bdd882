#include "voice/playback.h"

#include <algorithm>

#include "platform/le.h"
#include "platform/strings.h"

namespace voice {

uint32_t WavSound::Milliseconds() const {
    const uint64_t frame = uint64_t(channels) * (bits / 8);
    if (!rate || !frame) return 0;
    return static_cast<uint32_t>(samples.size() / frame * 1000 / rate);
}

std::optional<WavSound> ParseWav(std::string_view file) {
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE") return std::nullopt;
    WavSound sound;
    bool format = false;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string_view id = file.substr(at, 4);
        const uint32_t length = plat::U32At(file, at + 4);
        const size_t body = at + 8;
        const size_t available = file.size() - body;
        if (id == "fmt ") {
            if (length < 16 || available < 16) return std::nullopt;
            if (plat::U16At(file, body) != 1) return std::nullopt;  // PCM only
            sound.channels = plat::U16At(file, body + 2);
            sound.rate = plat::U32At(file, body + 4);
            sound.bits = plat::U16At(file, body + 14);
            if (sound.channels < 1 || sound.channels > 2 || (sound.bits != 8 && sound.bits != 16) || sound.rate < 1 ||
                sound.rate > 384000)
                return std::nullopt;
            format = true;
        } else if (id == "data") {
            if (!format) return std::nullopt;
            const size_t frame = size_t(sound.channels) * (sound.bits / 8);
            size_t n = std::min<size_t>(length, available);
            n -= n % frame;
            sound.samples.assign(file.substr(body, n));
            return sound;
        }
        if (length > available) return std::nullopt;
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

void PlaySentence(const Sentence& sentence, const VoiceSourceList& sources, SoundOutput& out) {
    for (const SentenceItem& item : sentence.items) {
        if (item.kind == kItemSource) {
            if (const VoiceSource* s = sources.At(item.value)) out.Play(s->sourcePath);
        } else if (item.kind == kItemCommand) {
            out.Wait(item.Silence());
        }
    }
}

std::string PlayListingLine(int row, std::string_view type, std::string_view data, std::string_view param) {
    return plat::StrPrintf(" %-5d %-13.*s %-13.*s         %-10.*s", row, int(type.size()), type.data(), int(data.size()),
                           data.data(), int(param.size()), param.data());
}

} // namespace voice
