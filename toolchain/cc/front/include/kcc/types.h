// C types of the front end: one hash-consed record per distinct type (so type identity is
// pointer identity nearly everywhere), the basic types built from the back end's metrics, the
// dialect's `bit` type and `constant` qualifier, structure layout with bit-fields, compatibility
// and composite types, the size-suffixed type codes of the intermediate operators, and the text
// of a type for messages (%t).
//
// The same header holds the back end's operation record, whose metrics the basic types come from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kcc {

struct CcSymbol;
struct CcSymbolTable;
struct CcType;

// Type operator codes: the token codes of the type keywords, so %k prints them.
enum TypeOp : int {
    kTyFloat = 1,  // float, double and long double
    kTyInt = 5,    // every signed integer type, plain char included
    kTyBit = 6,
    kTyUnsigned = 7,
    kTyPointer = 8,
    kTyVoid = 9,
    kTyStruct = 10,
    kTyUnion = 11,
    kTyFunction = 12,
    kTyArray = 13,
    kTyEnum = 14,
    kTyConst = 16,
    kTyVolatile = 17,
    kTyConstant = 18,                     // a constant placed in ROM
    kTyConstVolatile = 33,                // const + volatile
    kTyConstConstant = 34,                // const + constant
    kTyVolatileConstant = 35,             // volatile + constant
    kTyConstVolatileConstant = 51,        // all three
};

// A constant's value: integers in 32 bits (unsigned ones read through u()), floating values as a
// double, string constants and other addresses as a pointer.
struct CcValue {
    int32_t i = 0;
    double d = 0;
    const char* p = nullptr;
    uint32_t u() const { return static_cast<uint32_t>(i); }
};

struct CcType {
    int op = 0;
    CcType* type = nullptr;  // operand: pointee, element, return type, qualified type, enum's integer type
    int32_t align = 0;
    int32_t size = 0;        // 0 for void, functions and incomplete types
    CcSymbol* sym = nullptr; // basic types: the type-name symbol; tags: the tag; pointers: "T*"
    bool oldStyle = false;   // functions: declared without prototype
    CcType** proto = nullptr;  // functions: null-terminated parameter types, or null
    CcType* link = nullptr;  // next record of the hash bucket
};

// A member of a structure or union.
struct CcField {
    const char* name = nullptr;  // interned; a generated numeric name for an unnamed 0-width bit-field
    CcType* type = nullptr;      // a bit-field's is char or unsigned char
    int32_t offset = 0;
    int16_t width = 0;   // bit-fields; 0 for other members
    int16_t lowbit = 0;  // bit-fields: the number (from 1) of the lowest bit in its byte
    CcField* link = nullptr;
};

// ---- the back end's operation record ----

// What a block's begin saves for its end (the code generator's frame and register state).
struct CcBlockEnv {
    int32_t offset = 0;
    uint32_t freeMask[2] = {};
};

struct CcNode;
struct CcLabelState;

struct CcMetric {
    uint8_t size = 0;
    uint8_t align = 0;
    uint8_t outOfLine = 0;
};

inline constexpr uint32_t kTargetLittleEndian = 1;    // bit-fields numbered from the low bit
inline constexpr uint32_t kTargetMulOpsAreCalls = 2;  // integer MUL, DIV and MOD are calls
inline constexpr uint32_t kTargetWantsCallB = 4;      // the target takes structure-result calls
inline constexpr uint32_t kTargetStructArgs = 8;      // structure arguments by value
inline constexpr uint32_t kTargetLeftToRight = 16;    // arguments evaluated left to right
inline constexpr uint32_t kTargetWantsDag = 32;
inline constexpr uint32_t kTargetBitTestsValue = 64;  // a value converted to a bit is tested against zero

// The slots these modules call; the code generator and the back end add theirs. A null slot is
// skipped.
struct CcTargetInterface {
    CcMetric charMetric, shortMetric, intMetric, longMetric, floatMetric, doubleMetric, longDoubleMetric,
        pointerMetric, structMetric;
    uint32_t flags = 0;
    void (*address)(CcSymbol* symbol, CcSymbol* base, int32_t offset) = nullptr;  // slot 8
    void (*defineSymbol)(CcSymbol* symbol) = nullptr;                            // slot 14
    void (*local)(CcSymbol* symbol) = nullptr;                                   // slot 21
    // The slots of the declarations, the statements and the end of the file.
    void (*defineConstant)(int typeCode, int32_t size, CcValue value) = nullptr;    // slot 12
    void (*defineString)(int32_t length, const char* bytes) = nullptr;             // slot 13
    // When set, every constant object at file scope is a ROM table of its own, read by a call of
    // its table label with the entry's position in A: this writes the table's head.
    void (*romTableHead)(CcSymbol* table) = nullptr;
    // When set, a string literal's RAM copy is filled by this target's own start-up loop: it writes
    // the literal's ROM table and the loop that copies it into `copy` (STARTUP's frame is the
    // front end's).
    void (*stringCopy)(CcSymbol* copy, CcSymbol* constant) = nullptr;
    // The program's reset code must call STARTUP (an initialised RAM variable is set there).
    void (*startupUsed)() = nullptr;
    void (*exportSymbol)(CcSymbol* symbol) = nullptr;                              // slot 16
    // The function, the callers' and the callee's parameters (null-terminated), the call count;
    // its code is the statement module's code list.
    void (*function)(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t calls) = nullptr;  // slot 17
    void (*global)(CcSymbol* symbol) = nullptr;                                    // slot 19
    void (*importSymbol)(CcSymbol* symbol) = nullptr;                              // slot 20
    void (*programBegin)() = nullptr;                                              // slot 22
    void (*programEnd)() = nullptr;                                                // slot 23
    // At the end of the file's declarations: the global table, for the back end to declare what
    // it holds that no definition or import has written.
    void (*undefinedData)(CcSymbolTable* globals) = nullptr;
    void (*segment)(int32_t segment) = nullptr;                                    // slot 24
    void (*space)(int32_t bytes) = nullptr;                                        // slot 25
    // The local-storage table handed over at the end of the file (its newest entry).
    void (*localStorage)(CcSymbol* newest) = nullptr;
    // Raises the count of the back end's temporaries in use to at least count.
    void (*useTemporaries)(int32_t count) = nullptr;
    // The code generator's slots: a block's begin and end save and restore its state in the
    // entry's record; a forest (first root) becomes the linear list of its instructions, which
    // the emitter prints.
    void (*blockBegin)(CcBlockEnv* env) = nullptr;                                 // slot 9
    void (*blockEnd)(CcBlockEnv* env) = nullptr;                                   // slot 10
    void (*emit)(CcNode* list) = nullptr;                                          // slot 15
    CcNode* (*gen)(CcNode* forest) = nullptr;                                      // slot 18
    // The parameter cell of an argument: the symbol named, typed as the call sees it; returns the
    // symbol the argument's node refers to.
    CcSymbol* (*argumentCell)(CcSymbol* cell, const char* name, CcType* type) = nullptr;
    void (*defineAddress)(CcSymbol* symbol) = nullptr;                             // slot 11
    // The instruction selector and its grammar tables, by external rule number (slots 38 to 45),
    // and the target's hooks of the code generator (34, 46 to 49).
    void (*label)(CcNode* p) = nullptr;                                            // slot 38
    int32_t (*rule)(const CcLabelState* state, int32_t goal) = nullptr;            // slot 39
    const int16_t* (*ruleNonterminals)(int32_t rule) = nullptr;                    // slot 40
    void (*kids)(CcNode* p, int32_t rule, CcNode** kids) = nullptr;                // slot 41
    const char* (*ruleString)(int32_t rule) = nullptr;                             // slot 42
    const char* (*ruleTemplate)(int32_t rule) = nullptr;                           // slot 43
    bool (*ruleIsInstruction)(int32_t rule) = nullptr;                             // slot 44
    const char* (*nonterminalName)(int32_t nt) = nullptr;                          // slot 45
    CcSymbol* (*registerMap)(int op) = nullptr;                                    // slot 34
    void (*emitSpecial)(CcNode* p, int32_t code, std::string& out) = nullptr;      // slot 46
    void (*argumentHook)(CcNode* p) = nullptr;                                     // slot 47
    void (*nodeHook)(CcNode* p) = nullptr;                                         // slot 48
    void (*clobberHook)(CcNode* p) = nullptr;                                      // slot 49
    // What the walks over the pending locals (output.h) ask of the target: a local is skipped
    // when its storage is written or it has a fixed address; the vector walk runs in an
    // interrupt function only.
    struct PendingLocals {
        bool (*storageWritten)(const CcSymbol*) = nullptr;
        bool (*hasFixedAddress)(const CcSymbol*) = nullptr;
        bool (*inVectorFunction)() = nullptr;
        void (*writeVariableStorage)(CcSymbol*, bool isPublic) = nullptr;
        void (*writeVectorLocalStorage)(CcSymbol*) = nullptr;
    } pendingLocals;
};
// The interface the run uses; the caller keeps it alive. Null: no back end (types are not built).
void BindTarget(const CcTargetInterface* target);
const CcTargetInterface* Target();
inline bool TargetFlag(uint32_t flag) { return Target() != nullptr && (Target()->flags & flag) != 0; }
// Pointers may point into ROM tables (the front end tracks which table each one points into),
// unless every table stands alone and is read by a call of its own label.
inline bool TargetHasTablePointers() { return Target() == nullptr || Target()->romTableHead == nullptr; }

// ---- the basic types ----

struct CcBasicTypes {
    CcType* bitType = nullptr;
    CcType* charType = nullptr;
    CcType* doubleType = nullptr;
    CcType* floatType = nullptr;
    CcType* intType = nullptr;
    CcType* longDoubleType = nullptr;
    CcType* longType = nullptr;
    CcType* longLongType = nullptr;
    CcType* shortType = nullptr;
    CcType* signedCharType = nullptr;
    CcType* unsignedCharType = nullptr;
    CcType* unsignedLongType = nullptr;
    CcType* unsignedShortType = nullptr;
    CcType* unsignedType = nullptr;
    CcType* unsignedLongLongType = nullptr;
    CcType* voidType = nullptr;
    CcType* voidPointerType = nullptr;
    CcType* functionPointerType = nullptr;  // pointer to an old-style function returning void
    CcType* pointerSizedUnsigned = nullptr;
    CcSymbol* pointerSym = nullptr;         // "T*"
};
const CcBasicTypes& BasicTypes();

// Builds the basic types once per compilation; does nothing without a bound back end.
void InitTypes();
// Forgets every type and the basic types (the permanent arena is about to be released).
void ReleaseTypes();
int32_t DeepestTagLevel();

// ---- qualifiers and classification ----

inline bool IsQualified(const CcType* t) { return t != nullptr && t->op >= kTyConst; }
inline CcType* Unqual(CcType* t) { return IsQualified(t) ? t->type : t; }
inline const CcType* Unqual(const CcType* t) { return IsQualified(t) ? t->type : t; }
// The qualifiers a code holds (codes are sums of 16, 17 and 18).
bool OpHasConst(int op);
bool OpHasVolatile(int op);
bool OpHasConstant(int op);
// const, const volatile or `constant` qualified (and the sums with `constant`).
inline bool IsConstLike(const CcType* t) { return t != nullptr && (OpHasConst(t->op) || OpHasConstant(t->op)); }
inline bool IsVolatileQ(const CcType* t) { return t != nullptr && OpHasVolatile(t->op); }
// Qualified const alone (code 16).
inline bool IsPlainConst(const CcType* t) { return t != nullptr && t->op == kTyConst; }
// Somewhere in the chain of operand types there is a `constant` qualifier.
bool ContainsConstant(const CcType* t);

inline int UnqualOp(const CcType* t) { return t == nullptr ? 0 : Unqual(t)->op; }
inline bool IsPointer(const CcType* t) { return UnqualOp(t) == kTyPointer; }
inline bool IsArray(const CcType* t) { return UnqualOp(t) == kTyArray; }
inline bool IsFunction(const CcType* t) { return UnqualOp(t) == kTyFunction; }
inline bool IsStructOrUnion(const CcType* t) { return UnqualOp(t) == kTyStruct || UnqualOp(t) == kTyUnion; }
inline bool IsEnum(const CcType* t) { return UnqualOp(t) == kTyEnum; }
inline bool IsFloat(const CcType* t) { return UnqualOp(t) == kTyFloat; }
inline bool IsUnsigned(const CcType* t) { return UnqualOp(t) == kTyUnsigned; }
inline bool IsIntOrUnsigned(const CcType* t) { return UnqualOp(t) == kTyInt || UnqualOp(t) == kTyUnsigned; }
inline bool IsBitType(const CcType* t) { return UnqualOp(t) == kTyBit; }
inline bool IsVoid(const CcType* t) { return UnqualOp(t) == kTyVoid; }
// Arithmetic: FLOAT, INT, BIT, UNSIGNED (an unqualified code below POINTER).
inline bool IsArith(const CcType* t) { return t != nullptr && UnqualOp(t) < kTyPointer; }
inline bool IsScalar(const CcType* t) { return IsArith(t) || IsPointer(t) || IsEnum(t); }
// A pointer whose pointee, unqualified, is void.
bool IsVoidPointer(const CcType* t);

// ---- constructors ----

CcType* MakeType(int op, CcType* operand, int32_t size, int32_t align, CcSymbol* sym);
void RemoveTypes(int level);
CcType* PointerTo(CcType* t);
CcType* Deref(CcType* t);
CcType* ArrayOf(CcType* t, int32_t count, int32_t align);
CcType* ArrayToPointer(CcType* t);
CcType* Qualify(int q, CcType* t);
CcType* FunctionType(CcType* returnType, CcType** proto, bool oldStyle);
CcType* ReturnType(CcType* t);
bool IsVariadic(const CcType* t);
CcType* NewStruct(int op, const char* tag);
CcField* NewField(const char* name, CcType* structType, CcType* memberType);
CcField* FindField(const char* name, CcType* structType);
bool EqualTypes(CcType* a, CcType* b, bool lenient);
CcType* CompositeType(CcType* a, CcType* b);
CcType* Promote(CcType* t);
CcType* SignedInt(CcType* t);
int TypeSuffix(const CcType* t);
CcType* SuffixType(int code, int32_t size);
CcType* FunctionOf(CcType* returnType, CcType* parameter);
CcType* ArrayTypeWithSymbol(CcType* element, int32_t size, int32_t align, CcSymbol* sym);
CcType* ResizedType(CcType* t, int32_t size, CcSymbol* sym);

// The bytes one element of an array counts: 1 for an unqualified pointer to a const object (so an
// array of 5 pointers to const char has size 5), else the element's size.
int32_t ArrayElementBytes(const CcType* element);
// The element count of a sized array; 0 when unknown.
int32_t ArrayCount(const CcType* array);

// The limits of a type: those of its type-name symbol for the basic types, else derived from its
// code and size (pointers 0 to all ones of their width, enumerations their integer type's).
struct CcLimits {
    CcValue min;
    CcValue max;
    bool known = false;
};
CcLimits LimitsOf(const CcType* t);

// ---- structure members and layout ----

// Adds one member declaration to a structure or union: the checks of a bit-field (bitField set,
// width its constant) or of a plain member, then NewField. Unnamed: name null.
CcField* AddMember(CcType* structType, const char* name, CcType* memberType, bool bitField, int32_t width);
// Lays out the members (offsets, bit positions, size and alignment) and drops the unnamed
// zero-width bit-fields from the member list.
void LayoutStruct(CcType* structType);

// ---- text ----

void FormatType(FILE* stream, const CcType* t);
std::string TypeText(const CcType* t);

} // namespace kcc
