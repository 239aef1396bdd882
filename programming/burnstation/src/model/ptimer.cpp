// The P-Timer's option table, the option grid's bit rules and the ".opn" option file.
#include "burnstation/ptimer.h"

#include <algorithm>

#include "burnstation/records.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "progrecords/records.h"

namespace burnstation {

void COptionGrid::Init(size_t capacity) {
    rows_.clear();
    rows_.reserve(capacity);
    capacity_ = capacity;
}

int COptionGrid::AddRow(const std::string& name, const std::string& description, uint8_t flag, uint32_t position,
                        uint32_t mask, uint16_t count, uint32_t named, uint32_t current) {
    if (rows_.size() >= capacity_) return 0;
    OptionRow r;
    r.name = name;
    r.description = description;
    r.flag = flag;
    r.position = position;
    r.mask = mask;
    r.count = count;
    r.named = named;
    r.current = current;
    rows_.push_back(std::move(r));
    return 1;
}

int COptionGrid::AddChoice(uint32_t index, uint32_t value, const std::string& text) {
    if (rows_.empty()) return 0;
    OptionRow& r = rows_.back();
    if (index >= r.count) return 0;
    if (r.choices.size() <= index) r.choices.resize(index + 1);
    r.choices[index] = {value, text};
    return 1;
}

uint32_t COptionGrid::ChoiceValue(const OptionRow& row, uint32_t choice) {
    if (row.named) return choice < row.choices.size() ? row.choices[choice].value : 0;
    return (choice & 0xF0) << 4 | (choice & 0x0F);  // the index's two nibbles go to bits 0-3 and 8-11
}

void COptionGrid::ExchangeBits(bool toImage, uint8_t* image, size_t size) {
    if (!image) return;
    for (OptionRow& r : rows_) {
        if (r.position >= size) continue;
        if (toImage) {
            uint32_t v = ChoiceValue(r, r.current);
            for (size_t at = r.position; v; --at, v >>= 8) {
                image[at] |= uint8_t(v);
                if (at == 0) break;
            }
            continue;
        }
        // A row at byte 0 has no byte before it: its high byte reads as 0.
        const uint32_t high = r.position > 0 ? image[r.position - 1] : 0;
        const uint32_t v = (high << 8 | image[r.position]) & r.mask;
        if (r.named) {
            for (uint32_t i = 0; i < r.choices.size(); ++i)
                if (r.choices[i].value == v) {
                    r.current = i;
                    break;
                }
        } else {
            r.current = ((v >> 4) & 0xF0) | (v & 0x0F);
        }
    }
}

void COptionGrid::ResetSelections() {
    for (OptionRow& r : rows_) r.current = 0;
}

void COptionGrid::Clear() {
    for (OptionRow& r : rows_) {
        r.name.clear();
        r.description.clear();
        r.choices.clear();
        r.current = 0;
    }
}

bool COptionGrid::Choose(size_t row, uint32_t index) {
    if (row >= rows_.size() || index >= rows_[row].count || rows_[row].current == index) return false;
    rows_[row].current = index;
    return true;
}

namespace {

std::vector<OptionChoice> Numbered(std::initializer_list<const char*> texts) {
    std::vector<OptionChoice> out;
    uint32_t v = 0;
    for (const char* t : texts) out.push_back({v++, t});
    return out;
}

std::vector<OptionChoice> Prescaler1() {
    std::vector<OptionChoice> out{{0x00, "TMR0_OV"}, {0x01, "TMR0_OV/2"}};
    for (uint32_t i = 2; i <= 15; ++i) out.push_back({i, "TMR0_OV/2^" + std::to_string(i)});
    for (uint32_t i = 16; i <= 18; ++i) out.push_back({0x100 + i - 16, "TMR0_OV/2^" + std::to_string(i)});
    return out;
}

std::vector<OptionChoice> LedMode(const char* oneShot) {
    return {{0x000, "Normal (Output the L1FREQ Defining Waveform)"},
            {0x008, "2 Combo (Output L1FREQ and L1FREQ/2 Logical AND Result)"},
            {0x100, "3 Combo (Output L1FREQ, L1FREQ/2, L1FREQ/4 Logical AND Result)"},
            {0x200, oneShot},
            {0x308, "Level (Ignore the L1FREQ Setting)"}};
}

}  // namespace

const std::vector<PTimerOption>& PTimerOptions() {
    static const std::vector<PTimerOption> table = [] {
        const std::vector<OptionChoice> ledActive{{0x00, "Low Active (Low to Driving LED)"},
                                                  {0x08, "High Active (High to Driving LED)"}};
        const std::vector<OptionChoice> ledOut{
            {0x00, "None (No Output)"},
            {0x04, "When Active (Output When OUT Pad at Active State)"},
            {0x08, "When Inactive (Output When OUT Pad at Inactive State)"},
            {0x0C, "Both Active and Inactive (Output When OUT Pad Both State)"}};
        const std::vector<OptionChoice> freq = Numbered({"TMR0_OV/2", "TMR0_OV/4", "TMR0_OV/8", "TMR0_OV/16",
                                                         "TMR0_OV/32", "TMR0_OV/64", "TMR0_OV/128", "TMR0_OV/256"});
        const std::vector<OptionChoice> carrier =
            Numbered({"No Carrier", "Fsys/2", "Fsys/4", "Fsys/18", "Fsys/16", "Fsys/32", "Fsys/64", "TMR0_OV/2"});
        return std::vector<PTimerOption>{
            {"OSC", "Oscillator Type Definition", 0, 0x08, {{0x00, "32K OSC"}, {0x08, "Internal RC OSC"}}},
            {"OSCON", "Oscillator Keep on in Standby Mode", 0, 0x04, {{0x00, "OSC Turn Off"}, {0x04, "OSC Turn On"}}},
            {"OMOD", "Operating Mode Selection", 1, 0x0C,
             {{0x00, "MODE 0 (Continuous Mode)"}, {0x04, "MODE 1 (One Period Mode)"}, {0x08, "MODE 2 (One Pulse Mode)"}}},
            {"PCR0M", "TMR0 Prescaler Output Clock Selection", 2, 0x0E,
             {{0x00, "Fsys"}, {0x02, "Fsys/2"}, {0x04, "Fsys/4"}, {0x06, "Fsys/8"}, {0x08, "Fsys/16"},
              {0x0A, "Fsys/32"}, {0x0C, "Fsys/64"}}},
            {"PCR1M", "TMR1 Prescaler Output Clock Selection", 3, 0x10F, Prescaler1()},
            {"OACT", "OUT Pad Active High/Low Setting", 1, 0x02, {{0x00, "Active Low"}, {0x02, "Active High"}}},
            {"L1ACT", "LED1 Active High/Low Setting", 4, 0x08, ledActive},
            {"L2ACT", "LED2 Active High/Low Setting", 7, 0x08, ledActive},
            {"L1OUT", "LED1 Output State", 5, 0x0C, ledOut},
            {"L2OUT", "LED2 Output State", 8, 0x0C, ledOut},
            {"L2CMP", "LED2 Complement Output Setting", 1, 0x01,
             {{0x00, "LED1/2 Standalone"}, {0x01, "LED2 Output is Complement to LED1 in Its Active State"}}},
            {"L1MOD", "LED1 Output Mode Setting", 6, 0x308, LedMode("One Shot (Output One Cycle of L1FREQ Defining Waveform)")},
            {"L2MOD", "LED2 Output Mode Setting", 9, 0x308, LedMode("One shot (Output One Cycle of L1FREQ Defining Waveform)")},
            {"L1FREQ", "LED1 Output Square Waveform", 6, 0x07, freq},
            {"L2FREQ", "LED2 Output Square Waveform", 9, 0x07, freq},
            {"L1CARR", "LED1 Carrier Waveform Definition", 4, 0x07, carrier},
            {"L2CARR", "LED2 Carrier Waveform Definition", 7, 0x07, carrier},
            {"TMR0", "TMR0 Count Register Preload Value", 11, 0xF0F, {}},
            {"TMR1A", "TMR1 First Count Register Preload Value", 13, 0xF0F, {}},
            {"TMR1B", "TMR1 Second Count Register Preload Value", 15, 0xF0F, {}},
        };
    }();
    return table;
}

void FillPTimerGrid(COptionGrid& grid) {
    const std::vector<PTimerOption>& table = PTimerOptions();
    grid.Init(table.size());
    for (const PTimerOption& o : table) {
        const uint32_t position = uint32_t(2 * o.word + 1);
        if (o.choices.empty()) {
            grid.AddRow(o.name, o.label, 0, position, o.mask, 256, 0, 0);
            continue;
        }
        grid.AddRow(o.name, o.label, 0, position, o.mask, uint16_t(o.choices.size()), 1, 0);
        for (uint32_t i = 0; i < o.choices.size(); ++i) grid.AddChoice(i, o.choices[i].value, o.choices[i].text);
    }
}

std::vector<uint8_t> BuildOpnFile(const std::string& writerTag, const std::string& chip,
                                  const std::vector<uint8_t>& data) {
    std::string out;
    progrec::MemoryArchive ar(&out);
    CTagRecord head;
    head.Set(std::min<size_t>(writerTag.size(), 255), writerTag.data());
    head.Serialize(ar);
    std::string name = chip.substr(0, 255);
    name.insert(name.begin(), char(name.size()));
    progrec::CComentRecord comment;
    comment.SetRecord(1, name.size(), name.data());
    comment.Serialize(ar);
    CBlockRecord block;
    block.Set(data.size(), data.data());
    block.Serialize(ar);
    return std::vector<uint8_t>(out.begin(), out.end());
}

bool ReadOpnFile(const std::vector<uint8_t>& bytes, size_t optionBytes, bool anyLength, OpnContent* out) {
    progrec::MemoryArchive ar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    OpnContent read;
    bool chosen = false;
    for (;;) {
        progrec::CMemRecord r;
        if (!r.Serialize(ar) || !r.TestChecksum()) return false;
        const uint8_t* p = r.GetPayload();
        const size_t n = p ? r.GetPayloadSize() : 0;
        if (r.GetType() == kTypeTag && n >= 1 && size_t(p[0]) + 1 <= n) {
            read.tag.assign(reinterpret_cast<const char*>(p + 1), p[0]);
        } else if (r.GetType() == 0x88 && n >= 3 && p[1] == 1) {
            const size_t len = std::min<size_t>(p[2], n - 3);
            read.chip.assign(reinterpret_cast<const char*>(p + 3), len);
            if (!plat::IEquals(read.chip, kPTimerChip)) return false;
            chosen = true;
        } else if (r.GetType() == kTypeBlock && chosen && n >= 6) {
            const size_t count = size_t(p[4] | p[5] << 8);
            if (count > n - 6) return false;
            if (anyLength ? count == 0 : count != optionBytes) return false;
            read.data.assign(p + 6, p + 6 + count);
            *out = std::move(read);
            return true;
        }
    }
}

int LoadOpnFile(const std::string& path, size_t optionBytes, bool anyLength, OpnContent* out) {
    const std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return 18;
    return ReadOpnFile(std::vector<uint8_t>(bytes->begin(), bytes->end()), optionBytes, anyLength, out) ? 0 : 18;
}

bool SaveOpnFile(const std::string& path, const std::string& writerTag, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> bytes = BuildOpnFile(writerTag, kPTimerChip, data);
    return plat::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool IsOpnFileName(const std::string& name) { return plat::IEndsWith(name, ".opn"); }

}  // namespace burnstation
