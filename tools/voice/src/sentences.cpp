/*
 * Keeps an ordered list of sentences, each an ordered list of items, and carries out the edits
 * made to it. SentenceList checks indexes and answers with null or 0 where it finds nothing;
 * SentenceEditor sits on top, shows the message boxes, calls Changed after its add, insert, delete
 * and confirmed clear commands, and turns items into three-column text rows and back. Source items
 * point at voice sources by index, so SourceRemoved must follow each removal from that list, or
 * the items would name the wrong source.
 */
#include "voice/sentences.h"

#include <algorithm>

#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "voice/chipdesc.h"
#include "voice/sources.h"

namespace voice {

uint16_t SentenceItem::Silence() const { return plat::U16AtOrZero(parameter, 0); }

// The length is stored as two bytes, low byte first: 300 (0x012C) becomes 2C 01, which Silence
// reads back.
SentenceItem SilenceItem(uint16_t length) {
    SentenceItem item;
    item.kind = kItemCommand;
    plat::AppendU16LE(item.parameter, length);
    return item;
}

std::string KindName(uint16_t kind) {
    return kind == kItemSource ? "Source" : kind == kItemParam ? "Param" : kind == kItemCommand ? "Command" : "";
}

// Text that is neither "Source" nor "Param", the empty one included, counts as a command.
uint16_t KindOfType(std::string_view type) {
    if (plat::IEquals(type, "Source")) return kItemSource;
    if (plat::IEquals(type, "Param")) return kItemParam;
    return kItemCommand;
}

Sentence* SentenceList::At(int i) { return i >= 0 && i < Count() ? &m_items[size_t(i)] : nullptr; }
const Sentence* SentenceList::At(int i) const { return i >= 0 && i < Count() ? &m_items[size_t(i)] : nullptr; }
void SentenceList::Append(std::string name) { m_items.push_back({std::move(name), {}}); }
// Clamped instead of refused: -5 inserts at the front, an index past the end appends.
void SentenceList::InsertAt(int i, std::string name) {
    m_items.insert(m_items.begin() + std::clamp(i, 0, Count()), Sentence{std::move(name), {}});
}
int SentenceList::RemoveAt(int i) {
    if (!At(i)) return 0;
    m_items.erase(m_items.begin() + i);
    return 1;
}
int SentenceList::ItemCount(int i) const { return At(i) ? static_cast<int>(At(i)->items.size()) : 0; }
const SentenceItem* SentenceList::ItemAt(int i, int j) const {
    const Sentence* s = At(i);
    return s && j >= 0 && j < int(s->items.size()) ? &s->items[size_t(j)] : nullptr;
}
int SentenceList::AddItem(int i, const SentenceItem& item) {
    if (!At(i)) return 0;
    At(i)->items.push_back(item);
    return 1;
}
int SentenceList::InsertItem(int i, int j, const SentenceItem& item) {
    Sentence* s = At(i);
    if (!s) return 0;
    s->items.insert(s->items.begin() + std::clamp(j, 0, int(s->items.size())), item);
    return 1;
}
int SentenceList::RemoveItem(int i, int j) {
    Sentence* s = At(i);
    if (!s || j < 0 || j >= int(s->items.size())) return 0;
    s->items.erase(s->items.begin() + j);
    return 1;
}
int SentenceList::ClearItems(int i) {
    if (!At(i)) return 0;
    At(i)->items.clear();
    return 1;
}

bool SentenceEditor::AddSentence() { return InsertSentence(-1); }

// A valid current puts the new sentence before it; any other index, such as AddSentence's -1,
// appends. Deleting does not turn the counter back, so after ClearAll, two additions and one
// deletion the next name is Sentence_2, which cannot clash with the Sentence_1 that may remain.
bool SentenceEditor::InsertSentence(int current) {
    if (m_list.Count() >= kMaxSentences) {
        plat::MessageBox("Maximum Sentences !", "Warning");
        return false;
    }
    const std::string name = plat::StrPrintf("Sentence_%d", m_counter);
    if (current < 0 || current >= m_list.Count()) m_list.Append(name);
    else m_list.InsertAt(current, name);
    ++m_counter;
    Changed();
    return true;
}

bool SentenceEditor::DeleteSentence(int current) {
    if (!m_list.At(current)) {
        plat::MessageBox("No Sentence has been selected !", "Error");
        return false;
    }
    m_list.RemoveAt(current);
    Changed();
    return true;
}

bool SentenceEditor::ClearSentences() {
    if (plat::MessageBox("This would clear all Sentences!", "Warning", plat::MB_YESNO | plat::MB_ICONWARNING) ==
        plat::IDNO)
        return false;
    ClearAll();
    Changed();
    return true;
}

// Neither asks nor calls Changed; ClearSentences adds both for the user's command.
void SentenceEditor::ClearAll() {
    m_list.RemoveAll();
    m_counter = 0;
}

void SentenceEditor::Rename(int i, std::string name) {
    if (Sentence* s = m_list.At(i)) s->name = std::move(name);
}

bool SentenceEditor::NeedSentence(int s) const {
    if (m_list.At(s)) return true;
    plat::MessageBox("No Sentence has been seleteced !", "Warning");
    return false;
}

bool SentenceEditor::AddItem(int s) {
    if (!NeedSentence(s)) return false;
    m_list.AddItem(s, SilenceItem());
    Changed();
    return true;
}

bool SentenceEditor::InsertItem(int s, int currentItem) {
    if (!NeedSentence(s)) return false;
    // A negative item index means none is selected and becomes the end of the sentence; otherwise
    // the new silence goes before the selected item.
    m_list.InsertItem(s, currentItem < 0 ? m_list.ItemCount(s) : currentItem, SilenceItem());
    Changed();
    return true;
}

bool SentenceEditor::DeleteItem(int s, int currentItem) {
    if (!NeedSentence(s)) return false;
    if (!m_list.ItemAt(s, currentItem)) {
        plat::MessageBox("No Item has been seleteced !", "Warning");
        return false;
    }
    m_list.RemoveItem(s, currentItem);
    Changed();
    return true;
}

bool SentenceEditor::ClearItems(int s) {
    if (!NeedSentence(s)) return false;
    if (plat::MessageBox("This would clear all Items!", "Warning", plat::MB_YESNO | plat::MB_ICONWARNING) == plat::IDNO)
        return false;
    m_list.ClearItems(s);
    Changed();
    return true;
}

std::vector<std::string> SentenceEditor::RowTexts(const SentenceItem& item) const {
    switch (item.kind) {
    case kItemSource: return {"Source", m_sources.NicknameAt(item.value), ""};
    case kItemParam: return {"Param", "", ""};
    default: return {"Command", "Mute", std::to_string(item.Silence())};
    }
}

// RowTexts leaves a parameter's name blank because it depends on the items before it. The letter
// advances on parameters alone: Param, Source, Param shows "a", the nickname, "b".
std::vector<std::vector<std::string>> SentenceEditor::Rows(int s) const {
    std::vector<std::vector<std::string>> rows;
    char letter = 'a';
    for (int j = 0; j < m_list.ItemCount(s); ++j) {
        rows.push_back(RowTexts(*m_list.ItemAt(s, j)));
        if (rows.back()[0] == "Param") rows.back()[1] = std::string(1, letter++);
    }
    return rows;
}

std::vector<std::string> SentenceEditor::ResetRow(std::string_view type) const {
    switch (KindOfType(type)) {
    case kItemSource: return {"Source", m_sources.NicknameAt(0), ""};
    case kItemParam: return {"Param", "", ""};
    default: return {"Command", "Mute", std::to_string(kDefaultSilence)};
    }
}

// Reverse of RowTexts: the first text picks the kind, and the kind decides which other text is
// read. Changed is not called here, so the caller has to announce the edit itself.
bool SentenceEditor::StoreRow(int s, int j, const std::vector<std::string>& texts) {
    Sentence* sentence = m_list.At(s);
    if (!sentence || j < 0 || j >= int(sentence->items.size()) || texts.size() < 3) return false;
    SentenceItem& item = sentence->items[size_t(j)];
    item.kind = KindOfType(texts[0]);
    if (item.kind == kItemSource) {
        // An unknown nickname gives -1, which is raised to 0 and so selects the first source.
        item.value = static_cast<uint16_t>(std::max(0, m_sources.IndexOfNickname(texts[1])));
    } else if (item.kind == kItemCommand) {
        item.value = 0;
        // The old bytes must go first: the new length is appended, while Silence reads from offset
        // 0.
        item.parameter.clear();
        plat::AppendU16LE(item.parameter, static_cast<uint16_t>(ReadNumber(texts[2])));
    }
    return true;
}

// Takes the index the source had before it was removed, once per removed source. With number 2, an
// item holding 5 becomes 4, one holding 1 stays, and one holding 2 turns into a default silence,
// so the sentence keeps its item count.
void SentenceEditor::SourceRemoved(int number) {
    for (int i = 0; i < m_list.Count(); ++i)
        for (SentenceItem& item : m_list.At(i)->items) {
            if (item.kind != kItemSource) continue;
            if (item.value > number) --item.value;
            else if (item.value == number) item = SilenceItem();
        }
}

} // namespace voice
