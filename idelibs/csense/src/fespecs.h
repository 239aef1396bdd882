// Declaration specifiers: the record of one specifier list as the grammar builds it, the checks
// of each combination as it is formed, the type a finished list denotes, and the copy of the list
// being read that tells the scanner whether a typedef name is a type or the name declared.
#pragma once

#include "feinternal.h"

namespace csense::fe {

struct TypeRec;
struct SymbolRec;

struct SpecSlot {
    int code = 0;  // the keyword's token code, 0 when empty
    SourceSpan span;
};

struct TypeSlot {
    int code = 0;
    TypeRec* type = nullptr;
    SymbolRec* typedefSym = nullptr;
    const char* name = nullptr;  // a typedef name or a tag, for messages
    SourceSpan span;
};

constexpr int LONGLONG = 590;  // the size code of "long long"

struct DeclSpecs {
    SpecSlot storage, constQual, sign, size;
    TypeSlot dataType;
    SpecSlot volatileQual, inlineSpec;
    SourceSpan span;
    AttrList* attrs = nullptr;  // the attributes written among the specifiers
};

// An attribute: its word ("@" for the address form) and the span of the word and its argument.
struct AttrItem {
    const char* text = nullptr;
    SourceSpan span;
};

// A record for one specifier, and an attribute list; they live until the external declaration
// ends.
DeclSpecs* NewDeclSpecs(const SourceSpan& span);
AttrList* NewAttrList();
void ReleaseDeclSpecs();

// The attributes written after a file-scope declarator, against the dialect's form: the address
// and interrupt words of the newer compilers in the older dialects, the "@" form in dialect 3.
void CheckDeclaratorAttributes(bool isFunction, const AttrList* attrs);

// The attributes of a function definition's specifiers, against the older dialects.
void CheckSpecifierAttributes(const AttrList* attrs);
// An address attribute ("at..." or the "@" form): the object is placed.
bool HasAtAttribute(const AttrList* attrs);
// Dialect 3 marks interrupt and entry functions by their specifiers' attributes.
void MarkInterruptEntry(SymbolRec* function, const AttrList* attrs);

bool SpanIsUnset(const SourceSpan& span);
void CheckFirstDeclSpec(DeclSpecs& spec);
void MergeDeclSpec(const DeclSpecs& added, DeclSpecs& acc);
TypeRec* DeclSpecsType(const DeclSpecs& spec);
void CheckBoolKeyword(const SourceSpan& span);

// The parser's specifier state: the list being read (kept copy), the flags, and the copies of
// the declarations around an open parameter list or struct body.
struct SpecifierState {
    DeclSpecs kept;
    // A sign or size stood in the list before its last specifier.
    bool signOrSizeBeforeLast = false;
    bool inSpecs = false;
    int structDepth = 0;
    bool inTypeName = false;
};
SpecifierState& Specifiers();
void ResetSpecifiers();
void SaveCurrentDeclSpecs(const DeclSpecs& spec);
void PushSpecifiers();
void PopSpecifiers();
bool InParameterList();

} // namespace csense::fe
