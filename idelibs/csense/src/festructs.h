// Structures, unions and enumerations: their tags in the scopes' tag tables, the members of a
// body with their bit-fields, the layout of a defined aggregate, and the enumeration constants
// with their values.
#pragma once

#include "feinternal.h"

namespace csense::fe {

struct TypeRec;
struct SymbolRec;
struct DeclSpecs;

// A struct or union body collects its members from its opening to its closing brace; it is
// closed by the depth it opened at, so a body cut short by an error is dropped.
int OpenStructBody();
// A member declarator, with its bit-field width (null when it has none).
void DeclareMember(const DeclSpecs& specs, const SemVal& declarator, const SemVal* width);
// A member declaration without declarators: one unnamed member ending at the ";".
void DeclareUnnamedMember(const DeclSpecs& specs, const SourceSpan& semicolon);

// keyword: the struct or union keyword's value (its code and span); tag: the name or null.
TypeRec* StructDefinition(const SemVal& keyword, const SemVal* tag, int body);
TypeRec* EmptyStructDefinition(const SemVal& keyword, const SemVal* tag, int body);
// A tag named without a body; lookahead is the token after the name.
TypeRec* StructReference(const SemVal& keyword, const SemVal& tag, int lookahead);

// An enumerator list counts its values from its opening brace.
int OpenEnumList();
SymbolRec* DeclareEnumerator(const SemVal& id, const SemVal* value);
TypeRec* EnumDefinition(const SourceSpan& keyword, const SemVal* tag, int list);
TypeRec* EnumReference(const SourceSpan& keyword, const SemVal& tag, int lookahead);

// A tag's name as messages give it: none for an anonymous one.
const char* TagName(const TypeRec* t);
// Whether a member or parameter name is one given to an unnamed one.
inline bool IsGeneratedName(const char* name) { return name && name[0] >= '1' && name[0] <= '9'; }

void ReleaseStructState();

} // namespace csense::fe
