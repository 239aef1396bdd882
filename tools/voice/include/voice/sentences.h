// Sentences: what the voice chip plays as one unit, an ordered list of items (a source, a
// parameter, or the silence command with its length), and the sentence editor's commands on them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

class VoiceSourceList;

inline constexpr uint16_t kItemSource = 0;
inline constexpr uint16_t kItemParam = 1;
inline constexpr uint16_t kItemCommand = 2;
inline constexpr int kMaxSentences = 256;
inline constexpr uint16_t kDefaultSilence = 1000;

struct SentenceItem {
    uint16_t kind = kItemCommand;
    uint16_t value = 0;
    std::string parameter;  // a Command's: the silence length, u16 little-endian
    uint16_t Silence() const;
};

SentenceItem SilenceItem(uint16_t length = kDefaultSilence);
// "Source", "Param", "Command".
std::string KindName(uint16_t kind);
// "Source" 0, "Param" 1, anything else 2 (any case).
uint16_t KindOfType(std::string_view type);

struct Sentence {
    std::string name;
    std::vector<SentenceItem> items;
};

class SentenceList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    Sentence* At(int i);
    const Sentence* At(int i) const;
    void Append(std::string name);
    void InsertAt(int i, std::string name);
    int RemoveAt(int i);
    void RemoveAll() { m_items.clear(); }
    int ItemCount(int i) const;
    const SentenceItem* ItemAt(int i, int j) const;
    int AddItem(int i, const SentenceItem& item);
    int InsertItem(int i, int j, const SentenceItem& item);
    int RemoveItem(int i, int j);
    int ClearItems(int i);

private:
    std::vector<Sentence> m_items;
};

// The sentence editor without its window: the commands of its buttons, the row texts of its item
// grid and the change notice that the main window's free-space text follows.
class SentenceEditor {
public:
    SentenceEditor(SentenceList& sentences, const VoiceSourceList& sources) : m_list(sentences), m_sources(sources) {}
    void SetChangeNotice(std::function<void()> notice) { m_notice = std::move(notice); }

    // "+" and "I" (at `current`, the end when -1): false with "Maximum Sentences !" at the limit.
    bool AddSentence();
    bool InsertSentence(int current);
    // "-": false with a message without a current sentence.
    bool DeleteSentence(int current);
    // "X" (asks first); the project opener's clear (ClearAll) asks nothing.
    bool ClearSentences();
    void ClearAll();
    void Rename(int i, std::string name);

    // Item commands on sentence `s`; false with "No Sentence has been seleteced !" without one.
    bool AddItem(int s);
    bool InsertItem(int s, int currentItem);
    bool DeleteItem(int s, int currentItem);
    bool ClearItems(int s);

    // The texts of an item's row: Type, Data, Param (the Data of Param rows is lettered by the caller).
    std::vector<std::string> RowTexts(const SentenceItem& item) const;
    // The three texts of sentence s's rows, Param rows lettered a, b, ...
    std::vector<std::vector<std::string>> Rows(int s) const;
    // A row reset for a new type (the Type column was changed).
    std::vector<std::string> ResetRow(std::string_view type) const;
    // Stores the texts of row j of sentence s into its item.
    bool StoreRow(int s, int j, const std::vector<std::string>& texts);
    // A source was removed: later numbers move down, items on it become silences.
    void SourceRemoved(int number);

    int NameCounter() const { return m_counter; }

private:
    void Changed() {
        if (m_notice) m_notice();
    }
    bool NeedSentence(int s) const;

    SentenceList& m_list;
    const VoiceSourceList& m_sources;
    int m_counter = 0;
    std::function<void()> m_notice;
};

} // namespace voice
