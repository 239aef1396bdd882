// The front end's C types: hash-consed records for the basic types of the dialect, pointers,
// arrays, qualifiers, functions and tags; their equality, composite types, promotions and the C
// text that tips and messages show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "feinternal.h"

namespace csense::fe {

enum TypeKind : int {
    TK_FLOAT = 1, TK_INT = 5, TK_UNSIGNED = 6, TK_POINTER = 7, TK_VOID = 8, TK_STRUCT = 9, TK_UNION = 10,
    TK_FUNCTION = 11, TK_ARRAY = 12, TK_ENUM = 13, TK_CONST = 15, TK_VOLATILE = 16, TK_CONST_VOLATILE = 31
};

struct TypeRec;
struct SymbolRec;

struct FieldRec {
    const char* name = nullptr;  // an unnamed member's is a number: "1", "2", ...
    TypeRec* type = nullptr;
    int offset = 0;              // in bytes from the start of the aggregate
    int16_t bitSize = 0;         // bit-fields: the width; 0 for other members
    int16_t bitPos = 0;          // bit-fields: the first bit in the storage unit, from 1
    FieldRec* link = nullptr;
    Coord pos;                   // where the member's declarator starts
    bool marked = false;
};

struct TypeRec {
    int kind = 0;
    TypeRec* type = nullptr;   // pointee, element, return type or the unqualified type
    int size = 0;
    SymbolRec* sym = nullptr;  // the name of a basic or tag type, or the pointer marker "T*"
    std::vector<TypeRec*>* proto = nullptr;  // functions: the parameter types, null without a prototype
    TypeRec* link = nullptr;
    bool marked = false;
};

struct BasicTypes {
    TypeRec *charType, *signedChar, *shortType, *intType, *longInt, *longLong, *unsignedChar, *unsignedShort,
        *unsignedInt, *unsignedLong, *unsignedLongLong, *floatType, *doubleType, *longDouble, *voidType, *voidPtr;
};

// Makes the basic types for the dialect, their names in the file-scope tag table (all earlier
// types and symbols are released).
void InitTypes(int dialect);
// Unlinks the struct, union, enum, array and function types, which belong to the units.
void RemoveAggregateTypes();
const BasicTypes& Basic();

// Releases the records no live symbol reaches any more, for reuse, once as many were made since
// the last time as were kept then: a unit parsed again over and over keeps the store its size.
// Only between parses, when no parse holds a record of its own.
void CollectUnusedTypes();
struct TypeStoreCounts {
    size_t types = 0, fields = 0, protos = 0;  // the records held, in use or free
};
TypeStoreCounts TypeStoreSize();

TypeRec* MakeType(int kind, TypeRec* operand, int size, SymbolRec* sym);
TypeRec* PointerTo(TypeRec* t);
TypeRec* ArrayOf(TypeRec* t, int count);
TypeRec* Qualify(int q, TypeRec* t);
TypeRec* FunctionType(TypeRec* result, const std::vector<TypeRec*>* proto);
bool IsVariadic(const TypeRec* t);
// A struct, union or enum type of the tag name; members are appended with AddField.
TypeRec* NewTagType(int kind, const char* name, const char* file);
void AddField(TypeRec* aggregate, const char* name, TypeRec* type);
// A zeroed member record, released with the types.
FieldRec* NewFieldRec();
TypeRec* Unqualified(TypeRec* t);

bool TypesEqual(TypeRec* a, TypeRec* b, bool arrays);
TypeRec* Composite(TypeRec* a, TypeRec* b);
TypeRec* Promote(TypeRec* t);
TypeRec* BinaryArithType(TypeRec* a, TypeRec* b);
TypeRec* Decay(TypeRec* t);

// Typedef names that TypeToText prefers for a record.
void RegisterTypedef(const char* name, TypeRec* type);
std::string TypeToText(TypeRec* t, std::string d = "");

// "%d", "%s" and "%k" (a keyword by code: 9 struct, 10 union, 13 enum, 15 const, 16 volatile,
// 31 const volatile); "%" and any other character writes that character.
struct FormatArg {
    long long number = 0;
    const char* text = nullptr;
};
std::string FormatText(const char* format, const std::vector<FormatArg>& args);

} // namespace csense::fe
