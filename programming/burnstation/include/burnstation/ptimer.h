// The P-Timer chip's side of the programmer without windows: the option grid's rows and their bit
// rules over an option byte image, the P-Timer's option table, and its option file (".opn").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace burnstation {

inline constexpr const char* kPTimerChip = "VQ114";
// 16 option words; word w is bytes 2w (high) and 2w + 1 (low), so its row sits at byte 2w + 1.
inline constexpr size_t kPTimerOptionBytes = 32;

struct OptionChoice {
    uint32_t value = 0;
    std::string text;
};

struct OptionRow {
    std::string name, description;
    uint8_t flag = 0;
    uint32_t position = 0;  // byte p: the row's 16-bit value is image[p - 1] (high) and image[p] (low)
    uint32_t mask = 0;
    uint16_t count = 0;
    uint32_t named = 0;  // 0: the choices are the numbers 0 to count - 1
    std::vector<OptionChoice> choices;
    uint32_t current = 0;
};

// The option grid's rows and their exchange with an option image.
class COptionGrid {
public:
    void Init(size_t capacity);
    // 0 when the capacity is reached.
    int AddRow(const std::string& name, const std::string& description, uint8_t flag, uint32_t position,
               uint32_t mask, uint16_t count, uint32_t named, uint32_t current);
    // A named choice of the last row; 0 when index is not below its count.
    int AddChoice(uint32_t index, uint32_t value, const std::string& text);
    // toImage ORs every row's value into the image (the caller clears it first); else every row
    // takes its choice from the image.
    void ExchangeBits(bool toImage, uint8_t* image, size_t size);
    void ResetSelections();
    void Clear();
    // Choosing in a row's list: true (the option changed) when the index differs from the current.
    bool Choose(size_t row, uint32_t index);
    static uint32_t ChoiceValue(const OptionRow& row, uint32_t choice);
    const std::vector<OptionRow>& rows() const { return rows_; }
    size_t capacity() const { return capacity_; }

private:
    size_t capacity_ = 0;
    std::vector<OptionRow> rows_;
};

struct PTimerOption {
    const char* name;
    const char* label;
    int word;
    uint32_t mask;
    std::vector<OptionChoice> choices;  // empty: a value field of 256 values
};
const std::vector<PTimerOption>& PTimerOptions();
// The grid's rows of the P-Timer table, in its order.
void FillPTimerGrid(COptionGrid& grid);

// The option file: a head record with the writer tag, a comment record of class 1 naming the chip,
// a data record (address 0) with the option data.
std::vector<uint8_t> BuildOpnFile(const std::string& writerTag, const std::string& chip,
                                  const std::vector<uint8_t>& data);
struct OpnContent {
    std::string tag, chip;
    std::vector<uint8_t> data;
};
// Reads records up to the end or a bad checksum. False (string 18) unless the comment names the
// P-Timer chip and a data record follows of exactly `optionBytes` bytes, or of any non-zero
// length with anyLength (the command-line modes).
bool ReadOpnFile(const std::vector<uint8_t>& bytes, size_t optionBytes, bool anyLength, OpnContent* out);
// The file itself: 0, or the id of the message to show (18 for a file that is missing, unreadable
// or not a P-Timer option file).
int LoadOpnFile(const std::string& path, size_t optionBytes, bool anyLength, OpnContent* out);
// Replaces the file whole (never half-written); false when it cannot be written.
bool SaveOpnFile(const std::string& path, const std::string& writerTag, const std::vector<uint8_t>& data);
// A name ending in ".opn", case ignored.
bool IsOpnFileName(const std::string& name);

}  // namespace burnstation
