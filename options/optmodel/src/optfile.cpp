// The option file (.opt): read by its records (formats/optfile) into the model, and written from it
// in the same record frame.
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "optmodel/model.h"
#include "optmodel/records.h"

namespace optmodel {

bool Model::ReadOptionFile(const std::string& chip, const std::string& path) {
    std::optional<std::string> bytes = plat::FileExists(path) ? plat::ReadFileBytes(path) : std::nullopt;
    if (!bytes) {
        lastError = kErrOpenOpt;
        return false;
    }
    optfile::Reader reader(*bytes);
    if (!reader.ReadHeader()) {
        lastError = kErrInvalidOpt;
        return false;
    }
    for (;;) {
        optfile::Record r;
        // The end of the records is type FFh, which no record of the file may have.
        if (!reader.Next(&r)) r.type = 0xFF;
        const std::string p(r.payload);
        auto byte = [&](size_t i) -> uint8_t { return i < p.size() ? static_cast<uint8_t>(p[i]) : 0; };
        switch (r.type) {
        case optfile::kRecOptionBytes:
            if (p.size() > optfile::kOptionBytesHead) {
                if (bodyCodes.size() + (p.size() - optfile::kOptionBytesHead) > kImageBytes) {
                    lastError = kErrInvalidOpt;
                    return false;
                }
                bodyCodes.insert(bodyCodes.end(), p.begin() + optfile::kOptionBytesHead, p.end());
            }
            break;
        case optfile::kRecClock:
            if (byte(1) == 0x80) {
                iceDivider = static_cast<uint16_t>(byte(22) | byte(23) << 8);
                baseClock = byte(24) & 1;
                clockSource = byte(24) >> 1 & 3;
            }
            break;
        case optfile::kRecMisc: {
            hasMiscText = true;
            miscText = p;
            std::string lower = plat::ToLowerAscii(p);
            size_t f = lower.find("sysfreq=");
            if (policy.sysFreqFromFile && f != std::string::npos && lower.compare(f + 8, 8, "external") != 0)
                clockSource = 0;
            break;
        }
        case optfile::kRecComent:
            if (optfile::ComentClass(r, true) == optfile::kComentChip) {
                std::string name(optfile::ComentChipName(r, optfile::Count::CutAtEnd, true).value_or(""));
                if (name.size() < chip.size() || !plat::IEquals(name.substr(0, chip.size()), chip)) {
                    lastError = kErrChipMismatch;
                    return false;
                }
            } else if (auto v = optfile::ComentVersion(r, optfile::kComentVersion, true, optfile::Cut::Zeros)) {
                fileVersion[0] = v->major, fileVersion[1] = v->minor;
            } else if (auto o = optfile::ComentVersion(r, optfile::kComentOptionVersion, true, optfile::Cut::Zeros)) {
                fileOptVersion[0] = o->major, fileOptVersion[1] = o->minor;
            }
            break;
        case optfile::kRecEnd: return true;
        case 0xFF: lastError = kErrInvalidOpt; return false;
        default: break;
        }
    }
}

std::string Model::BuildOptionFile() {
    TranslateToEvCode();
    std::string out;
    RecordWriter w(out);
    auto comment = [&](uint8_t cls, size_t length) {
        w.Begin(0x88, length);
        w.Byte(0);
        w.Byte(cls);
    };
    w.Begin(0x48, 9);
    w.Counted("QCONFIG");
    w.Checksum();
    const std::string tag = "QCONFIGMFC.DLL 1.00";
    comment(0, tag.size() + 4);
    w.Counted(tag);
    w.Checksum();
    std::string body = bodyName.substr(0, 255);
    comment(1, body.size() + 4);
    w.Counted(body);
    w.Checksum();
    comment(2, 5);
    w.Byte(static_cast<uint8_t>(versionMajor));
    w.Byte(static_cast<uint8_t>(versionMinor));
    w.Checksum();
    comment(4, 5);
    w.Byte(static_cast<uint8_t>(optVersionMajor));
    w.Byte(static_cast<uint8_t>(optVersionMinor));
    w.Checksum();
    if (voiceFlag || remoteFlag) {
        comment(voiceFlag ? 5 : 7, 11);
        w.U32(static_cast<uint32_t>(voiceFlag ? voiceOffset : remoteOffset));
        w.U32(static_cast<uint32_t>(voiceFlag ? voiceSize : remoteSize));
        w.Checksum();
    }
    comment(6, 11);
    w.U32(static_cast<uint32_t>(programOffset));
    w.U32(static_cast<uint32_t>(partialInfo ? 2 * partialSize : programSize));
    w.Checksum();
    if (dataMemory) {
        comment(9, 11);
        w.U32(dataMemoryKind);
        w.U32(static_cast<uint32_t>(dataMemorySize));
        w.Checksum();
    }
    if (mxic[1]) {
        comment(0x1C, 11);
        w.U32(static_cast<uint32_t>(mxic[0]));
        w.U32(static_cast<uint32_t>(mxic[1]));
        w.Checksum();
    }
    w.Begin(0x50, imageCount + 7u);
    w.U32(static_cast<uint32_t>(optionOffset));
    w.U16(imageCount);
    for (size_t i = 0; i < imageCount; ++i) w.Byte(image[i]);
    w.Checksum();

    std::vector<std::string> entries;
    for (MiscItem& m : misc) {
        if (m.mode == kTypeinMode) {
            // The converter writes the value as it stands: the clock source travels in the EV code.
            if (policy.converterFile) entries.push_back(m.name + "=" + FormatThousandths(m.current) + m.unit);
            else if (plat::IEquals(m.name, "SysFreq") && clockSource == 2) entries.push_back(m.name + "=External");
            else if (plat::IEquals(m.name, "SysFreq") && clockSource == 0 && sysFreqMode == 4) entries.push_back(m.name + "=Low");
            else entries.push_back(m.name + "=" + FormatThousandths(m.current) + m.unit);
        } else if (m.currentSel >= 0 && static_cast<size_t>(m.currentSel) < m.selections.size()) {
            entries.push_back(m.name + "=" + m.selections[m.currentSel].text);
        }
    }
    if (!entries.empty()) {
        size_t length = 1;
        for (std::string& e : entries) {
            if (e.size() > 255) e.resize(255);
            length += e.size() + 1;
        }
        if (length > 0xFFFF) return {};
        w.Begin(0x62, length);
        for (const std::string& e : entries) w.Counted(e);
        w.Checksum();
    }
    const Option* hircOption = FindOption("HIRC frequency selection");
    if (hircOption && !hirc.empty() && hirc.size() <= 255) {
        uint16_t mask = hircOption->mask;
        uint32_t sel = 0;
        if (hircOption->current >= 0 && static_cast<size_t>(hircOption->current) < hircOption->selections.size())
            sel = hircOption->selections[hircOption->current].value;
        else if (!hircOption->selections.empty())
            sel = hircOption->selections[0].value;
        int shift = 16;
        for (int b = 0; b < 16; ++b)
            if (mask >> b & 1) {
                shift = b;
                break;
            }
        sel = shift >= 16 ? 0 : (sel & mask) >> shift;
        w.Begin(0x68, 6 * hirc.size() + 2);
        w.Byte(static_cast<uint8_t>(hirc.size()));
        for (const Hirc& h : hirc) {
            w.Byte(static_cast<uint8_t>(h.b[1] + 0x60));
            w.Byte(static_cast<uint8_t>(h.b[2] + 0x60));
            w.U16(h.word);
            uint8_t v = static_cast<uint8_t>(h.b[0] + 2 * sel + 0x60);
            w.Byte(v);
            w.Byte(static_cast<uint8_t>(v + 1));
        }
        w.Checksum();
    }
    for (const IceType& t : iceTypes) {
        size_t n = std::min<size_t>(t.ids.size(), 255);
        comment(0x0C, 2 * n + 6);
        w.Byte(t.type);
        w.Byte(t.subType);
        w.Byte(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) {
            w.Byte(t.ids[i].id);
            w.Byte(t.ids[i].version);
        }
        w.Checksum();
    }
    if (!policy.converterFile) {
        size_t patchLength = 7;
        for (const EvPatch& p : evPatches) patchLength += 9 + std::min<size_t>(p.text.size(), 254) + 1;
        if (patchLength > 0xFFFF) return {};
        comment(0x0D, patchLength);
        w.U32(static_cast<uint32_t>(evPatches.size()));
        for (const EvPatch& p : evPatches) {
            w.U32(static_cast<uint32_t>(p.first));
            w.U32(static_cast<uint32_t>(p.second));
            std::string text = p.text.substr(0, 254);
            w.Byte(static_cast<uint8_t>(text.size() + 1));
            for (char c : text) w.Byte(static_cast<uint8_t>(c));
            w.Byte(0);
        }
        w.Checksum();
    }
    for (const EvChip& e : evChips) {
        w.Begin(0x60, e.code.size() + 12);
        w.Byte(static_cast<uint8_t>(e.socketHigh * 16 + e.socketLow));
        w.Byte(e.id);
        w.Byte(e.version);
        w.U16(e.type);
        w.U32(0);
        w.U16(static_cast<uint32_t>(e.code.size()));
        for (uint8_t b : e.code) w.Byte(b);
        w.Checksum();
    }
    w.Begin(0x8A, 2);
    w.Byte(0);
    w.Checksum();
    if (out.size() > kOutputBytes) return {};
    return out;
}

bool Model::WriteOptionFile(const std::string& path) {
    std::string bytes = BuildOptionFile();
    if (bytes.empty() || !plat::WriteChangedFileAtomic(path, bytes)) {
        lastError = kErrWriteOpt;
        return false;
    }
    modified = 0;
    return true;
}

} // namespace optmodel
