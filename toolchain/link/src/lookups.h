// Section, name and symbol lookups: the small services every linker step uses to find, add,
// remove and renumber entries in the link state's lists. Searches are linear, in module order and
// list order, and return the first match. Positions and indexes are 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state.h"

namespace binder {

// The section's name as its own module's names list gives it ("" when the index names none).
std::string LocalSectionName(const Section& section);
// The section-name entry whose global id equals the section's global name id, over all modules.
const NameEntry* SectionNameEntry(const LinkState& ls, const Section& section);

// The same section, or two that bear the same global number.
bool SameSection(const Section* a, const Section* b);
Section* SectionByLocalIndex(const Module& module, uint32_t index);
// First section with that global number; none: fatal 1039.
Section* SectionByGlobalIndex(LinkState& ls, uint16_t number);
Module* ModuleOfSection(const LinkState& ls, const Section* section);
uint32_t SectionPosition(const Section& section);
// The neighbour in its module's list: the next one with `next`, else the previous one.
Section* NeighbourSection(const Section& section, bool next);
// A section that is not a member whose name equals `name` without regard to case; in `module`
// only, or in all modules when it is null.
Section* SectionByName(const LinkState& ls, std::string_view name, const Module* module = nullptr);
// First section with both global ids; for class DATA its module must also define a public of the
// section's name. None: fatal 1051. *moduleOut receives the module.
Section* SectionByNameAndClass(LinkState& ls, uint16_t nameId, uint16_t classId, Module** moduleOut = nullptr);
// The section of the first public with exactly that name.
Section* SectionOfPublic(const LinkState& ls, std::string_view name);
// direction 1: the CODE-class companion, 0: the DATA-class one (by the helper names' suffixes).
Section* LocalCompanion(LinkState& ls, Section* section, int direction);

// The global id of the first section-name entry with exactly that name; 0 when none.
uint16_t GlobalNameIndex(const LinkState& ls, std::string_view name);
// The text of the first name entry with that global id over all modules ("" when none).
std::string GlobalNameText(const LinkState& ls, uint16_t id);
// The text of a module's name by position ("" when out of range).
std::string LocalNameText(const Module& module, uint32_t position);
// Found by exact comparison, else appended with global id 0; returns the 1-based position.
uint32_t AddSectionName(Module& module, std::string_view name);
uint16_t GlobalNameIdOf(const Module& module, uint32_t position);

// 0x8000 sets the flag bit; the ids of CODE, DATA and CROM keep it and set the class; any other
// value replaces the field. A missing section is internal error 4001.
void SetClass(LinkState& ls, Section* section, uint16_t classId);
// The chip's ROM banks (8192 words each) and RAM banks (highest bank of any range + 1).
uint32_t RomBankCount(const LinkState& ls);
uint32_t RamBankCount(const LinkState& ls);
// Only for unassigned banks: bank = address / bank size (8192 words for CODE, 256 bytes
// otherwise); beyond the chip's banks: fatal 1038 (CODE) or 1064 (DATA). With `relative` the
// address becomes relative to its bank.
void BankFromAddress(LinkState& ls, Section* section, bool relative);
// Unlinks, from every module, the sections with either section's number, their data pieces and
// the fix-up lists that belong to them.
void RemoveSectionPair(LinkState& ls, Section* code, Section* data);

// The run-time helper families that the call map graphs treat apart: names that begin with
// "_builtin_varnel" or "@builtin_varnel", or with "itofaz", "ltofaz", "itodaz", "ltodaz".
bool IsHelperPrefixName(std::string_view name);
// `part` occurs in `text`, without regard to case.
bool ContainsNoCase(std::string_view text, std::string_view part);
// A signed division helper's name with the 'u' of the unsigned one as 17th character (the one the
// compiler calls); any other name as it is.
std::string UnsignedDivisionName(const std::string& name);
// The 1-based position of a module's external of exactly that name, appended when missing.
uint16_t AddExternal(Module& m, const std::string& name, uint16_t helperKind = 0);

// In the current module; out of range: fatal 1049.
External* ExternalByPosition(LinkState& ls, uint32_t position);
// Exact name, compared without regard to case over equal lengths; the entry is unlinked. Returns
// its former position, 0 when absent.
uint32_t RemoveExternal(LinkState& ls, std::string_view name, Module& module);
void UnlinkExternal(LinkState& ls, const External* entry);
// Every fix-up whose target index is above `position` gets `delta`; selector 0xFFFE: target kinds
// 0 and 8, 0xFFFD: 1 and 9, 0xFFFF: all, else that kind only.
void RenumberFixups(Module& module, int32_t delta, uint32_t position, uint32_t selector);
// The same for call-list callers and entries of that kind (0xFF: all).
void RenumberCallLists(Module& module, int32_t delta, uint32_t position, uint32_t kind);
// The first call list, over all modules, whose caller is this section.
CallList* CallListOfSection(const LinkState& ls, const Section* section);
TypeEntry* TypeEntryByLocalIndex(const Module& module, uint16_t index);

// Appended to the module list with empty lists and an input-file entry with that name, the range
// 0 to 0xFFFFFFFF and its flag 1.
Module* NewModule(LinkState& ls, std::string_view name);

PublicGroup* PublicGroupOf(const Module& module, uint16_t sectionIndex);
PublicGroup* PublicGroupFor(Module& module, uint16_t sectionIndex);  // found or created
Public* AppendPublic(PublicGroup& group, std::string_view name, uint32_t value, uint16_t type);
size_t PublicCount(const Module& module);
DebugSymbolGroup* SymbolGroupOf(const Module& module, uint16_t owner);
DebugSymbolGroup* SymbolGroupFor(LinkState& ls, Module& module, uint16_t owner);  // found or created
DebugSymbol* AppendSymbol(LinkState& ls, DebugSymbolGroup& group, std::string_view name, uint32_t value,
                          uint16_t type);
size_t SymbolCount(const Module& module);
DebugSymbol* SymbolByName(const Module& module, std::string_view name);
// "%s:%d:" with the source file and the line of the last entry of the line group linked to the
// first symbol group that holds the name; the file followed by ":" without one; "" when the name is
// not found.
std::string SymbolSourcePosition(const Module& module, std::string_view name);

void RemoveDataPiece(LinkState& ls, const DataPiece* piece);
void RemoveBankFixupList(LinkState& ls, const BankFixupList* list);
// The piece of that section whose offset is 0.
DataPiece* FirstDataPiece(const LinkState& ls, const Section* section);
// Another section whose combination is 5 and whose global number is the same (bit 15 ignored).
Section* TrailingPartner(const LinkState& ls, const Section* section);

} // namespace binder
