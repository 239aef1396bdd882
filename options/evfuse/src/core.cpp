/*
 * Turns the bytes of a program file into the records of an EV option file. ReadCod collects the
 * options into a CodOptions. If it finds no EV registers, MapToEvCode carries them into a chip
 * model, takes the clock from the selected SysFreq entry and sets the bits of the model's
 * registers; SetExternalClock may then override the clock flags. BuildEvOptionFile comes last,
 * because it reads the selections and register bytes those steps leave in the model. With a null
 * model it writes the registers as ReadCod collected them.
 */
#include <cmath>
#include <cstdlib>

#include "evfuse/evfuse.h"
#include "optmodel/model.h"
#include "optmodel/records.h"
#include "chipcfg/lexer.h"
#include "codfile/codfile.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace evfuse {

namespace {


// Payload builder: the same little-endian forms without a checksum.
struct Payload {
    std::string s;
    // Returns the builder, so one chained expression lists the fields in the order they have in
    // the record.
    Payload& B(uint8_t b) {
        s.push_back(static_cast<char>(b));
        return *this;
    }
    Payload& W(uint32_t v) { return B(static_cast<uint8_t>(v)).B(static_cast<uint8_t>(v >> 8)); }
    Payload& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
    // The length goes out as a single byte, so the text may have at most 255 bytes;
    // BuildEvOptionFile cuts the body name before passing it.
    Payload& T(std::string_view t) {
        B(static_cast<uint8_t>(t.size()));
        s += t;
        return *this;
    }
};

} // namespace

const char* CodErrorText(CodError e) {
    switch (e) {
    case CodError::Open: return "Unable to open .COD file.";
    case CodError::Corrupt: return "Corrupted .COD file.";
    case CodError::CorruptCfg: return "Corrupted .CFG file.";
    default: return "";
    }
}

// Fills *out as it walks the directory and stops at the first fault, so after an error *out holds
// what was read so far. Option bytes and registers are appended, which is why a fresh CodOptions
// is needed for each file.
CodError ReadCod(std::string_view b, CodOptions* out) {
    if (b.size() < codfile::kHeadSize || b[0] != 'C' || b[1] != 'D') return CodError::Corrupt;
    const codfile::Head head = codfile::ReadHead(b);
    out->chip = head.chip;
    // The converter takes the directory from the format field's offset to the first empty kind,
    // inside the head.
    size_t end = std::min<size_t>(head.dirEnd, codfile::kHeadSize);
    for (size_t at = head.format; at + codfile::kDirEntry <= end; at += codfile::kDirEntry) {
        const codfile::Entry entry = codfile::EntryAt(b, at);
        const uint16_t type = entry.kind;
        if (type == 0) break;
        const uint32_t length = entry.size, offset = entry.offset;
        // Testing the offset first keeps the unsigned subtraction from wrapping. In a file of 257
        // bytes, offset 256 with length 1 is inside, and so is offset 257 with length 0.
        bool inside = offset <= b.size() && length <= b.size() - offset;
        std::string_view body = inside ? b.substr(offset, length) : std::string_view();
        switch (type) {
        case codfile::kBlockProgram:
            // Only the place and size of the program are passed on, so this record is accepted
            // even when its range runs past the end of the file.
            out->bodyName = out->chip;
            out->body[0] = offset;
            out->body[1] = length;
            out->body[2] = 0;
            break;
        case codfile::kBlockOptions:
            if (!inside) return CodError::Corrupt;
            out->optionBytes.insert(out->optionBytes.end(), body.begin(), body.end());
            out->body[2] = offset;
            out->hasOptionBytes = true;
            break;
        case codfile::kBlockEvItem: {
            // The first three bytes become the register's head and the rest its data, which may be
            // empty.
            if (!inside || length < 3) return CodError::CorruptCfg;
            EvRegister r;
            for (int i = 0; i < 3; ++i) r.head[i] = static_cast<uint8_t>(body[i]);
            r.data.assign(body.begin() + 3, body.end());
            out->registers.push_back(std::move(r));
            break;
        }
        case codfile::kBlockMisc:
            if (!inside) return CodError::CorruptCfg;
            out->optionTexts = std::string(body);
            break;
        case codfile::kBlockVoice: out->first = {offset, length, true}; break;
        case codfile::kBlockRemote: out->remote = {offset, length, true}; break;
        default: break;
        }
    }
    if (!out->hasOptionBytes) return CodError::CorruptCfg;
    return CodError::None;
}

// Finds the best divider for each base clock, takes the nearer of the two, and keeps the result
// only if it gives the frequency exactly. Zero or a negative frequency answers all zeros.
EvClock ComputeEvClock(int64_t f) {
    EvClock c;
    if (f <= 0) return c;
    struct Try {
        int64_t n;
        double achieved;
    } tries[2];
    const int64_t bases[2] = {24000000, 21477200};
    for (int i = 0; i < 2; ++i) {
        int64_t b = bases[i];
        // The whole quotient n gives a clock at or above f, and n + 1 one below it, so the nearest
        // divider is one of the two. For 5,000,000 Hz and the first base, n = 4 gives 6,000,000
        // and 5 gives 4,800,000, so 5 is taken. The limits 1 and 65535 avoid a division by zero
        // and keep n - 1 within the 16-bit register.
        int64_t n = std::min<int64_t>(b / f, 65535);
        if (n < 1) n = 1;
        if (n < 65535 && std::fabs(double(b) / double(n + 1) - double(f)) < std::fabs(double(b) / double(n) - double(f))) ++n;
        tries[i] = {n, double(b) / double(n)};
    }
    double e1 = std::fabs(tries[0].achieved - double(f)), e2 = std::fabs(tries[1].achieved - double(f));
    double e3 = std::fabs(32768.0 - double(f));
    double achieved = 32768;
    // The crystal also wins a tie with the base clocks, while between the bases a tie goes to
    // source 0.
    if (std::min(e1, e2) < e3) {
        int i = e1 <= e2 ? 0 : 1;
        c.source = static_cast<uint8_t>(i);
        // The register holds the divider less one: 4,000,000 Hz is 24,000,000 / 6 and gives 5.
        c.reg = static_cast<uint16_t>(tries[i].n - 1);
        achieved = tries[i].achieved;
    } else {
        c.flag = 1;
    }
    // The nearest clock is not enough. 5,000,000 Hz would get 4,800,000, so register and source
    // are cleared and flag 2 is answered. A frequency merely close to 32,768 Hz ends here too.
    if (achieved != double(f)) c = EvClock{0, 0, 2};
    return c;
}

// The first entry with the name decides, even when its selection is out of range and the answer is
// therefore 0.
int64_t SystemFrequency(const optmodel::Model& m) {
    for (const optmodel::MiscItem& x : m.misc) {
        if (!plat::IEquals(x.name, "SysFreq")) continue;
        double v = 0;
        std::string unit;
        if (x.mode == optmodel::kTypeinMode) {
            // Typed-in values are held in thousandths, with the unit kept apart from the number.
            v = x.current / 1000.0;
            unit = x.unit;
        } else if (x.currentSel >= 0 && static_cast<size_t>(x.currentSel) < x.selections.size()) {
            const std::string& t = x.selections[x.currentSel].text;
            char* rest = nullptr;
            // A selection carries number and unit in one text: "4000KHz" splits into 4000 and
            // "KHz", which makes 4,000,000. A unit that begins with neither khz nor mhz leaves the
            // number as hertz.
            v = std::strtod(t.c_str(), &rest);
            unit = rest ? rest : "";
        }
        std::string u = plat::ToLowerAscii(plat::Trim(unit));
        if (u.rfind("khz", 0) == 0) v *= 1e3;
        else if (u.rfind("mhz", 0) == 0) v *= 1e6;
        // Rounds, because a decimal fraction times 1e6 can land just below the whole number of
        // hertz and ComputeEvClock compares exactly.
        return static_cast<int64_t>(std::llround(v));
    }
    return 0;
}

namespace {

uint16_t OptionWord(const std::vector<uint8_t>& bytes, int16_t index) {
    return index < 0 ? 0 : plat::U16AtOrZero(bytes, index);
}

int FindMiscValue(const optmodel::MiscItem& x, std::string_view text) {
    for (size_t i = 0; i < x.selections.size(); ++i)
        if (plat::IEquals(x.selections[i].text, text)) return static_cast<int>(i);
    return -1;
}

// The program file's selections in the model; false at the first one the chip does not have.
bool ApplyCodOptions(const CodOptions& cod, optmodel::Model& m) {
    // Selection values are compared in place, as bits under the mask, without shifting. An option
    // that finds no match stays at -1: MapEvFields then uses its first selection, and
    // BuildEvOptionFile leaves its bits as the program file had them.
    for (optmodel::Option& o : m.options) {
        uint16_t bits = OptionWord(cod.optionBytes, o.offset) & o.mask;
        o.current = -1;
        for (size_t i = 0; i < o.selections.size() && o.current < 0; ++i)
            if (o.selections[i].value == bits) o.current = static_cast<int32_t>(i);
        if (o.current < 0) return false;
    }
    const std::string& t = cod.optionTexts;
    for (size_t at = 0; at < t.size();) {
        // Each item is a length byte and that many characters; substr shortens an item whose
        // length runs past the end, and the loop then stops.
        size_t n = static_cast<uint8_t>(t[at]);
        std::string item = t.substr(at + 1, n);
        at += 1 + n;
        size_t eq = item.find('=');
        optmodel::MiscItem* x = m.FindMisc(item.substr(0, eq));
        // Names the chip does not know are passed over without making the result false.
        if (!x) continue;
        std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (x->mode == optmodel::kTypeinMode) {
            x->current = chipcfg::ParseThousandths(value);
            continue;
        }
        bool multiple = x->mode == optmodel::kMultipleMode;
        // The old choices are cleared first, so that defaults do not mix with those the program
        // file names.
        for (optmodel::MiscSel& s : x->selections) s.chosen = false;
        for (size_t from = 0;;) {
            // Only multiple-choice entries are split at commas; for the others the whole value
            // must match one selection. "PA0,PA2" marks two selections as chosen and leaves
            // currentSel on the last, PA2.
            size_t comma = multiple ? value.find(',', from) : std::string::npos;
            int i = FindMiscValue(*x, value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (i < 0) return false;
            x->currentSel = i;
            x->selections[static_cast<size_t>(i)].chosen = multiple;
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    return true;
}

optmodel::EvChip* ClockEntry(optmodel::Model& m) {
    for (optmodel::EvChip& e : m.evChips)
        if (e.id == 0x80) return &e;
    return nullptr;
}

// Grows the register's data with zeros up to the byte asked for. The reference is good only until
// the next call for the same register, since growing can move the data.
uint8_t& DataByte(optmodel::EvChip& e, size_t at) {
    if (e.code.size() <= at) e.code.resize(at + 1, 0);
    return e.code[at];
}

// The EV registers from the chip's selections; the message of the first field that cannot be
// mapped, or "".
std::string MapEvFields(optmodel::Model& m) {
    for (optmodel::EvChip& e : m.evChips)
        for (const optmodel::EvOption& ev : e.options) {
            const optmodel::Option* o = m.FindOption(ev.name);
            if (!o)
                return plat::StrPrintf("Cannot find the corespondent MCU Option for EV option %s.", ev.name.c_str());
            // An option without a selection counts as its first one.
            size_t sel = o->current >= 0 ? static_cast<size_t>(o->current) : 0;
            uint16_t c = sel < o->selections.size() ? o->selections[sel].value : 0;
            const optmodel::EvValuePair* pair = nullptr;
            for (const optmodel::EvValuePair& p : ev.pairs)
                if (!pair && p.chipValue == c) pair = &p;
            if (!pair)
                return plat::StrPrintf("Could not find a match of MCU option %s value %d for EV Option %s",
                                       o->name.c_str(), c, ev.name.c_str());
            // A field covers two bytes, so the highest offset taken is 264, whose second byte is
            // 265. Fields outside the range are skipped without a message.
            if (ev.offset < 0 || static_cast<size_t>(ev.offset) + 1 >= kEvDataMax) continue;
            size_t at = static_cast<size_t>(ev.offset);
            uint8_t& lo = DataByte(e, at);
            // Replaces the bits under the mask and keeps the neighbours. With mask 4 and EV value
            // 4, a byte of 0 becomes 4. The low byte is finished before DataByte is called again,
            // which may move the data.
            lo = static_cast<uint8_t>((lo & ~(ev.mask & 0xFF)) | (pair->evValue & 0xFF));
            uint8_t& hi = DataByte(e, at + 1);
            hi = static_cast<uint8_t>((hi & ~(ev.mask >> 8)) | (pair->evValue >> 8));
        }
    return {};
}

} // namespace

std::vector<std::string> MapToEvCode(const CodOptions& cod, optmodel::Model& m) {
    std::vector<std::string> messages;
    // Comes first, because the steps below look options up in the model as this call leaves them.
    m.ExpandIoItems();
    m.bodyCodes = cod.optionBytes;
    if (!ApplyCodOptions(cod, m)) messages.push_back(CodErrorText(CodError::Corrupt));
    // Has to follow ApplyCodOptions, which may have just changed the SysFreq selection.
    EvClock clock = ComputeEvClock(SystemFrequency(m));
    m.iceDivider = clock.reg;
    m.baseClock = clock.source;
    m.clockSource = clock.flag;
    if (optmodel::EvChip* e = ClockEntry(m)) {
        DataByte(*e, 11) = static_cast<uint8_t>(clock.reg);
        DataByte(*e, 12) = static_cast<uint8_t>(clock.reg >> 8);
        uint8_t& flags = DataByte(*e, 13);
        // Bit 0 takes the source and bits 1 and 2 the flag, while bits 3 to 7 stay: 0xF8 remains
        // 0xF8 for source 0 and flag 0, and becomes 0xFC for flag 2.
        flags = static_cast<uint8_t>((flags & ~7) | (clock.source & 1) | (clock.flag & 3) << 1);
    }
    if (std::string message = MapEvFields(m); !message.empty()) messages.push_back(message);
    return messages;
}

void SetExternalClock(optmodel::Model& m) {
    if (optmodel::EvChip* e = ClockEntry(m)) {
        uint8_t& flags = DataByte(*e, 13);
        // Sets the two flag bits to 2 and leaves the source bit and the divider bytes alone, so
        // 0xF8 becomes 0xFC. It must run after MapToEvCode, which writes these bits anew.
        flags = static_cast<uint8_t>((flags & ~2) | 4);
    }
}

std::string BuildEvOptionFile(const CodOptions& cod, const optmodel::Model* m) {
    std::string out;
    optmodel::RecordWriter w(out);
    w.Record(0x48, Payload().T("QCONFIG").s);
    w.Record(0x88, Payload().B(0).B(0).T("VO-DURODU   1.00").s);
    // Cut to 255 bytes so that the length byte of T can hold the size.
    w.Record(0x88, Payload().B(0).B(1).T(cod.bodyName.substr(0, 255)).s);
    uint8_t vmaj = m ? static_cast<uint8_t>(m->versionMajor) : 0, vmin = m ? static_cast<uint8_t>(m->versionMinor) : 0;
    uint8_t omaj = m ? static_cast<uint8_t>(m->optVersionMajor) : 0, omin = m ? static_cast<uint8_t>(m->optVersionMinor) : 0;
    w.Record(0x88, Payload().B(0).B(2).B(vmaj).B(vmin).s);
    w.Record(0x88, Payload().B(0).B(4).B(omaj).B(omin).s);
    // At most one of the two areas is written, and the first takes precedence over the remote one.
    if (cod.first.present)
        w.Record(0x88, Payload().B(0).B(5).D(cod.first.address).D(cod.first.size).s);
    else if (cod.remote.present)
        w.Record(0x88, Payload().B(0).B(7).D(cod.remote.address).D(cod.remote.size).s);
    w.Record(0x88, Payload().B(0).B(6).D(cod.body[0]).D(cod.body[1]).s);

    // Starts from the program file's bytes, so bits that no option covers go out unchanged.
    std::vector<uint8_t> bytes = cod.optionBytes;
    std::string texts = cod.optionTexts;
    if (m) {
        for (const optmodel::Option& o : m->options) {
            if (o.current < 0 || static_cast<size_t>(o.current) >= o.selections.size() || o.offset < 0) continue;
            size_t at = static_cast<size_t>(o.offset);
            uint16_t v = o.selections[o.current].value & o.mask;
            // Both halves of the word are written only where the byte exists; the option bytes
            // never grow here.
            if (at < bytes.size()) bytes[at] = static_cast<uint8_t>((bytes[at] & ~o.mask) | v);
            if (at + 1 < bytes.size()) bytes[at + 1] = static_cast<uint8_t>((bytes[at + 1] & ~(o.mask >> 8)) | (v >> 8));
        }
        // The texts are rebuilt from the model, so entries the program file did not name are
        // written with their current selection, and names unknown to the chip drop out.
        texts.clear();
        for (const optmodel::MiscItem& x : m->misc) {
            std::string item;
            std::string chosen;
            // Joined in the order of the chip's selections, whatever order the program file used.
            for (const optmodel::MiscSel& v : x.selections)
                if (v.chosen) chosen += (chosen.empty() ? "" : ",") + v.text;
            if (x.mode == optmodel::kTypeinMode)
                item = x.name + "=" + optmodel::FormatThousandths(x.current) + x.unit;
            else if (x.mode == optmodel::kMultipleMode && !chosen.empty())
                item = x.name + "=" + chosen;
            else if (x.currentSel >= 0 && static_cast<size_t>(x.currentSel) < x.selections.size())
                item = x.name + "=" + x.selections[x.currentSel].text;
            else
                continue;
            // The length must fit the byte in front: "SysFreq=4000KHz" has 15 characters and gets
            // 0x0F.
            item = item.substr(0, 255);
            texts.push_back(static_cast<char>(item.size()));
            texts += item;
        }
    }
    Payload codes;
    // The option offset in four bytes and the count in two precede the option bytes themselves.
    codes.D(cod.body[2]).W(static_cast<uint32_t>(bytes.size()));
    codes.s.append(bytes.begin(), bytes.end());
    w.Record(0x50, codes.s);
    w.Record(0x62, texts);
    // Eleven bytes precede the data: three of head, the two-byte word, four zeros and the two-byte
    // data size.
    auto reg = [&](const uint8_t head[3], uint16_t word, const std::vector<uint8_t>& data) {
        Payload p;
        p.B(head[0]).B(head[1]).B(head[2]).W(word).D(0).W(static_cast<uint32_t>(data.size()));
        p.s.append(data.begin(), data.end());
        w.Record(0x60, p.s);
    };
    if (m) {
        for (const optmodel::EvChip& e : m->evChips) {
            uint8_t head[3] = {static_cast<uint8_t>(e.socketHigh * 16 + e.socketLow), e.id, e.version};
            reg(head, e.type, e.code);
        }
    } else {
        // Registers read from a program file carry no type, so the word is written as 0.
        for (const EvRegister& r : cod.registers) reg(r.head, 0, r.data);
    }
    w.Record(0x8A, std::string(1, '\0'));
    return out;
}

} // namespace evfuse
