// Types: construction and hash-consing, qualifiers, arrays, functions, compatibility, structure
// layout with bit-fields, the type suffix codes and the text of types.
#include <string>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/dag.h"
#include "kcc/list.h"
#include "kcc/string.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace {

using namespace kcc;

const CcBasicTypes& B() { return BasicTypes(); }

// Builds a prototype's argument list: the types in order, then a null that ends it, hence one slot
// more than entries. An empty list holds just the null and means `(void)`, whereas a nullptr
// passed to FunctionType means that there is no prototype.
CcType** Proto(std::initializer_list<CcType*> entries) {
    CcType** p = static_cast<CcType**>(AllocateArray(entries.size() + 1, sizeof(CcType*), kPermArena));
    size_t i = 0;
    for (CcType* t : entries) p[i++] = t;
    p[i] = nullptr;
    return p;
}

// GoogleTest makes a new object for each test, so the fixture starts anew. Messages() also forgets
// what it returns, so a check sees only what was reported since the previous call.
class TypesTest : public ::testing::Test {
protected:
    kcctest::ExprFixture fixture_{"", false};
    std::string Messages() { return fixture_.TakeMessages(); }
};

// Sizes and limits follow the bound target: `int` has 2 bytes, hence -32768 to 32767. Limits are
// compared as signed 32-bit numbers, so the largest unsigned long, 0xffffffff, stands in the table
// as -1.
TEST_F(TypesTest, BasicTypesFollowTheTargetMetrics) {
    struct Row {
        const char* name;
        int op;
        int32_t size;
        int32_t min;
        int32_t max;
    } rows[] = {
        {"bit", kTyBit, 1, 0, 1},
        {"char", kTyInt, 1, -128, 127},
        {"signed char", kTyInt, 1, -128, 127},
        {"unsigned char", kTyUnsigned, 1, 0, 255},
        {"short", kTyInt, 2, -32768, 32767},
        {"int", kTyInt, 2, -32768, 32767},
        {"unsigned int", kTyUnsigned, 2, 0, 65535},
        {"unsigned short", kTyUnsigned, 2, 0, 65535},
        {"long int", kTyInt, 4, INT32_MIN, INT32_MAX},
        {"long long int", kTyInt, 4, INT32_MIN, INT32_MAX},
        {"unsigned long", kTyUnsigned, 4, 0, -1},
        {"unsigned long long", kTyUnsigned, 4, 0, -1},
        {"void", kTyVoid, 0, 0, 0},
    };
    for (const Row& r : rows) {
        CcSymbol* s = LookupSymbol(InternString(r.name), Tables().types);
        ASSERT_NE(s, nullptr) << r.name;
        EXPECT_EQ(s->type->op, r.op) << r.name;
        EXPECT_EQ(s->type->size, r.size) << r.name;
        EXPECT_EQ(s->type->sym, s) << r.name;
        if (s->hasLimits) {
            EXPECT_EQ(s->minValue.i, r.min) << r.name;
            EXPECT_EQ(s->maxValue.i, r.max) << r.name;
        }
    }
    for (const char* name : {"float", "double", "long double"}) {
        CcSymbol* s = LookupSymbol(InternString(name), Tables().types);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type->size, 4);
        EXPECT_DOUBLE_EQ(s->maxValue.d, 3.4028234663852886e+38);
    }
    EXPECT_EQ(B().voidPointerType->size, 2);
    EXPECT_EQ(B().pointerSizedUnsigned->op, kTyUnsigned);
    EXPECT_EQ(B().pointerSizedUnsigned->size, 2);
    EXPECT_EQ(TypeText(B().functionPointerType), "pointer to void function");
    EXPECT_EQ(LimitsOf(PointerTo(B().charType)).max.u(), 0xFFFFu);
}

// Without a target InitTypes leaves the basic types null. The saved target is bound again and the
// types rebuilt, so that the fixture is torn down with both in place.
TEST_F(TypesTest, NoTargetNoTypes) {
    const CcTargetInterface* bound = Target();
    ReleaseTypes();
    BindTarget(nullptr);
    InitTypes();
    EXPECT_EQ(B().intType, nullptr);
    BindTarget(bound);
    InitTypes();
    EXPECT_NE(B().intType, nullptr);
}

// Equal operands give the very same object, so such types can be compared by address. Arrays of 0
// elements and function types are new on each call, and comparing them takes EqualTypes. MakeType
// counts the size as an operand: pointers to int of 3 bytes and of 1 byte differ.
TEST_F(TypesTest, HashConsing) {
    EXPECT_EQ(ArrayOf(B().intType, 10, 0), ArrayOf(B().intType, 10, 0));
    EXPECT_NE(ArrayOf(B().intType, 0, 0), ArrayOf(B().intType, 0, 0));
    EXPECT_NE(FunctionType(B().intType, nullptr, true), FunctionType(B().intType, nullptr, true));
    EXPECT_EQ(PointerTo(B().charType), PointerTo(B().charType));
    EXPECT_EQ(Qualify(kTyConst, B().intType), Qualify(kTyConst, B().intType));
    EXPECT_NE(PointerTo(B().charType), PointerTo(B().unsignedCharType));
    EXPECT_EQ(MakeType(kTyPointer, B().intType, 3, 1, nullptr), MakeType(kTyPointer, B().intType, 3, 1, nullptr));
    EXPECT_NE(MakeType(kTyPointer, B().intType, 3, 1, nullptr), MakeType(kTyPointer, B().intType, 1, 1, nullptr));
}

// kTyConst and kTyConstant exclude each other, while volatile joins either into one combined op,
// in whichever order they are applied. A repeated or clashing qualifier is reported and the
// operand's op stays; a function type drops the qualifier with a warning.
TEST_F(TypesTest, Qualifiers) {
    CcType* ci = Qualify(kTyConst, B().intType);
    struct Row {
        int q;
        CcType* t;
        int op;  // of the result
        const char* messages;
    } rows[] = {
        {kTyConst, ci, kTyConst, "Error(C2103) 1 : illegal type `const const int'\n"},
        {kTyVolatile, ci, kTyConstVolatile, ""},
        {kTyConst, Qualify(kTyVolatile, B().intType), kTyConstVolatile, ""},
        {kTyConstant, Qualify(kTyVolatile, B().intType), kTyVolatileConstant, ""},
        {kTyVolatile, Qualify(kTyConstant, B().intType), kTyVolatileConstant, ""},
        {kTyConst, Qualify(kTyConstant, B().intType), kTyConstant, "Error(C2103) 1 : illegal type `const constant int'\n"},
        {kTyConstant, Qualify(kTyConstant, B().intType), kTyConstant,
         "Error(C2103) 1 : illegal type `constant constant int'\n"},
        {kTyConst, FunctionType(B().intType, nullptr, true), kTyFunction, "Warning(W4056) 1: qualified function type ignored\n"},
    };
    Messages();
    for (const Row& r : rows) {
        CcType* q = Qualify(r.q, r.t);
        EXPECT_EQ(q->op, r.op) << TypeText(r.t);
        // Combined qualifiers form one node right above the plain type, not a chain: volatile on
        // `const int` points to `int`. For a function the field is its return type.
        EXPECT_EQ(q->type, q->op == kTyFunction ? B().intType : Unqual(r.t)) << TypeText(r.t);
        EXPECT_EQ(Messages(), std::string(r.messages)) << TypeText(r.t);
    }
    // A qualified array qualifies its elements.
    CcType* a = Qualify(kTyConst, ArrayOf(B().charType, 4, 0));
    EXPECT_EQ(a->op, kTyArray);
    EXPECT_EQ(a->size, 4);
    EXPECT_EQ(a->type, Qualify(kTyConst, B().charType));
}

TEST_F(TypesTest, Arrays) {
    CcType* pcc = PointerTo(Qualify(kTyConst, B().charType));
    // As an element, a pointer to const char takes 1 byte and a pointer to plain char 2, so five
    // of them make 5 and 10 bytes.
    EXPECT_EQ(ArrayOf(pcc, 5, 0)->size, 5);
    EXPECT_EQ(ArrayCount(ArrayOf(pcc, 5, 0)), 5);
    EXPECT_EQ(ArrayOf(PointerTo(B().charType), 5, 0)->size, 10);
    EXPECT_EQ(ArrayOf(B().intType, 3, 0)->align, 1);
    EXPECT_EQ(Messages(), "");

    CcType* t = ArrayOf(FunctionType(B().intType, nullptr, true), 2, 0);
    EXPECT_EQ(t->type, B().intType);
    ArrayOf(B().voidType, 2, 0);
    // 600000000 elements of 4 bytes would be 2400000000 bytes, above the limit of 2147483647. The
    // size is then 4, as for one element.
    CcType* huge = ArrayOf(B().longType, 600000000, 0);
    EXPECT_EQ(huge->size, 4);
    EXPECT_EQ(Messages(), "Error(C2100) 1 : illegal type `array of int function'\n"
                          "Error(C2100) 1 : illegal type `array of void'\n"
                          "Error(C2124) 1 : size of `array of long int' exceeds 2147483647 bytes\n");
}

// The same incomplete element type passes at file scope and is an error two scopes further in, at
// kLevelLocal, so the level alone makes the difference.
TEST_F(TypesTest, IncompleteArrayInsideAFunction) {
    CcType* open = ArrayOf(B().intType, 0, 0);
    ArrayOf(open, 2, 0);
    EXPECT_EQ(Messages(), "");
    EnterScope();
    EnterScope();
    ArrayOf(open, 2, 0);
    EXPECT_EQ(Messages(), "Error(C2101) 1 : missing array size\n");
}

// The first four calls each get a wrong kind of type and report it. ReturnType still gives int,
// Deref its operand and ArrayToPointer a pointer to its operand. The messages are compared as one
// text, so the order of the calls matters.
TEST_F(TypesTest, FunctionsAndDereference) {
    FunctionType(ArrayOf(B().intType, 2, 0), nullptr, true);
    EXPECT_EQ(ReturnType(B().intType), B().intType);
    EXPECT_EQ(Deref(B().charType), B().charType);
    EXPECT_EQ(ArrayToPointer(B().charType), PointerTo(B().charType));
    EXPECT_EQ(Messages(), "Error(C2098) 1 : illegal return type `array 2 of int'\n"
                          "Error(C2104) 1 : type error: function expected\n"
                          "Error(C2099) 1 : type error: pointer expected\n"
                          "Error(C2102) 1 : type error:array expected\n");
    CcType* e = NewStruct(kTyEnum, InternString("E"));
    e->type = B().charType;
    EXPECT_EQ(Deref(PointerTo(e)), B().charType);
    EXPECT_TRUE(IsVariadic(FunctionOf(B().intType, B().charType)));
    EXPECT_FALSE(IsVariadic(FunctionType(B().intType, Proto({B().voidType}), false)));
    EXPECT_FALSE(IsVariadic(FunctionType(B().intType, nullptr, true)));
}

// Promote leaves char and short at their own size, where standard C widens them to int. An
// enumeration does become int, even with char as its type, and a qualifier is taken off.
TEST_F(TypesTest, PromoteAndSignedInt) {
    CcType* e = NewStruct(kTyEnum, InternString("E"));
    e->type = B().charType;
    struct Row {
        CcType* in;
        CcType* out;
    } rows[] = {
        {B().charType, B().charType},   {B().shortType, B().shortType},
        {B().floatType, B().floatType}, {B().bitType, B().bitType},
        {e, B().intType},               {Qualify(kTyConst, B().unsignedCharType), B().unsignedCharType},
    };
    for (const Row& r : rows) EXPECT_EQ(Promote(r.in), r.out) << TypeText(r.in);
    // The signed partner keeps the size: 1 byte gives charType, 2 give intType, 4 give longType. A
    // type that is signed already comes back itself, and void has no partner.
    EXPECT_EQ(SignedInt(B().unsignedCharType), B().charType);
    EXPECT_EQ(SignedInt(B().unsignedType), B().intType);
    EXPECT_EQ(SignedInt(B().unsignedLongType), B().longType);
    EXPECT_EQ(SignedInt(B().shortType), B().shortType);
    EXPECT_EQ(SignedInt(B().voidType), nullptr);
}

// The last argument of EqualTypes tells whether an incomplete array may match a complete one:
// `int[]` and `int[4]` agree with true and differ with false. Their composite is the complete type
// in either order.
TEST_F(TypesTest, CompatibilityAndComposite) {
    CcType* open = ArrayOf(B().intType, 0, 0);
    CcType* four = ArrayOf(B().intType, 4, 0);
    EXPECT_TRUE(EqualTypes(open, four, true));
    EXPECT_FALSE(EqualTypes(open, four, false));
    EXPECT_EQ(CompositeType(open, four), four);
    EXPECT_EQ(CompositeType(four, open), four);

    CcType* protoIntChar = FunctionType(B().intType, Proto({B().intType, B().charType}), false);
    CcType* protoIntInt = FunctionType(B().intType, Proto({B().intType, B().intType}), false);
    CcType* unknown = FunctionType(B().intType, nullptr, true);
    CcType* variadic = FunctionOf(B().intType, B().intType);
    EXPECT_FALSE(EqualTypes(protoIntChar, protoIntInt, true));
    EXPECT_TRUE(EqualTypes(protoIntChar, FunctionType(B().intType, Proto({B().intType, B().charType}), false), true));
    // Without a prototype on one side: equal when no entry changes under promotion.
    EXPECT_TRUE(EqualTypes(unknown, protoIntChar, true));
    EXPECT_FALSE(EqualTypes(unknown, variadic, true));
    CcType* c = CompositeType(unknown, protoIntChar);
    // The composite shares the argument list of the side that has a prototype; it is the same
    // array, not a copy.
    EXPECT_EQ(c->proto, protoIntChar->proto);
    EXPECT_FALSE(c->oldStyle);

    CcType* constFirst = FunctionType(B().intType, Proto({Qualify(kTyConst, B().intType), B().charType}), false);
    CcType* merged = CompositeType(constFirst, protoIntChar);
    EXPECT_EQ(TypeText(merged), "int function(const int,char)");
    EXPECT_TRUE(EqualTypes(PointerTo(Qualify(kTyConst, B().charType)), PointerTo(Qualify(kTyConst, B().charType)), false));
    EXPECT_FALSE(EqualTypes(B().bitType, B().charType, true));
}

// The dialect's layout: bytes of 8 bits, bit-fields numbered from the low bit on this target.
TEST_F(TypesTest, StructureLayoutWithBitFields) {
    struct Member {
        const char* name;
        CcType* type;
        bool bitField;
        int32_t width;
    };
    // One structure or union and its expected layout. Low bits count from 1, so `b@1:1/6` is 6
    // bits from the lowest bit of the second byte, and `0/0` marks a plain member. The first entry
    // of placed labels a failed check, so there must be one.
    struct Layout {
        int op;
        std::vector<Member> members;
        int32_t size;
        std::vector<std::string> placed;  // "name@offset:lowbit/width"
        const char* messages;
    };
    CcType* i = B().intType;
    CcType* u = B().unsignedType;
    CcType* c = B().charType;
    // Bit-fields do not cross a byte: after 3 bits, 6 more would make 9 and so open the byte at
    // offset 1, while 5 more fill the first byte from bit 4. Illegal fields are reported but still
    // placed, a width of 9 as 8. A field of width 0 vanishes without ending the byte. The size
    // stops at 32767, where 30000 + 3000 would give 33000.
    const Layout cases[] = {
        {kTyStruct, {{"a", i, true, 3}, {"b", u, true, 6}}, 2, {"a@0:1/3", "b@1:1/6"}, ""},
        {kTyStruct, {{"a", i, true, 3}, {"b", u, true, 5}}, 1, {"a@0:1/3", "b@0:4/5"}, ""},
        {kTyStruct, {{"a", c, false, 0}, {"b", i, true, 2}, {"c", i, false, 0}}, 4, {"a@0:0/0", "b@1:1/2", "c@2:0/0"}, ""},
        {kTyStruct, {{"w", i, true, 9}}, 1, {"w@0:1/8"}, "Error(C2025) 1 : `9' is an illegal bit-field size\n"},
        {kTyStruct, {{"f", B().floatType, true, 2}}, 1, {"f@0:1/2"}, "Error(C2024) 1 : `float' is an illegal bit-field type\n"},
        {kTyStruct, {{"a", i, true, 2}, {"z", i, true, 0}, {"b", i, true, 2}}, 1, {"a@0:1/2", "b@0:3/2"},
         "Warning(W4009) 1: extraneous 0-width bit field `int z' ignored\n"},
        {kTyUnion, {{"x", i, false, 0}, {"y", c, false, 0}, {"z", B().longType, false, 0}}, 4,
         {"x@0:0/0", "y@0:0/0", "z@0:0/0"}, ""},
        {kTyStruct, {{"x", i, false, 0}, {"x", c, false, 0}}, 3, {"x@0:0/0", "x@2:0/0"},
         "Error(C2105) 1 : duplicate field name `x' in `incomplete struct T defined at 1'\n"},
        {kTyStruct, {{"big", ArrayOf(c, 30000, 0), false, 0}, {"more", ArrayOf(c, 3000, 0), false, 0}}, 32767,
         {"big@0:0/0", "more@30000:0/0"}, "Error(C2029) 1 : size of `struct T' exceeds 32767 bytes\n"},
    };
    for (const Layout& l : cases) {
        EnterScope();  // each case its own tag T
        CcType* s = NewStruct(l.op, InternString("T"));
        for (const Member& m : l.members) AddMember(s, InternString(m.name), m.type, m.bitField, m.width);
        LayoutStruct(s);
        std::vector<std::string> placed;
        for (CcField* fl = s->sym->fields; fl != nullptr; fl = fl->link)
            placed.push_back(std::string(fl->name) + "@" + std::to_string(fl->offset) + ":" + std::to_string(fl->lowbit) +
                             "/" + std::to_string(fl->width));
        EXPECT_EQ(s->size, l.size) << l.placed[0];
        EXPECT_EQ(placed, l.placed);
        EXPECT_EQ(Messages(), std::string(l.messages)) << l.placed[0];
        ExitScope();
    }
}

// Here fields fill the byte from the top, and lowbit still names their lowest bit: 3 bits take 8
// to 6, so it is 6 (8 - 3 + 1), and the next 2 take 5 and 4.
TEST_F(TypesTest, BitFieldsFromTheHighBitOnABigEndianTarget) {
    CcTargetInterface big = kcctest::TargetMetrics();
    big.flags &= ~kTargetLittleEndian;
    const CcTargetInterface* bound = Target();
    BindTarget(&big);
    CcType* s = NewStruct(kTyStruct, InternString("T"));
    AddMember(s, InternString("a"), B().intType, true, 3);
    AddMember(s, InternString("b"), B().intType, true, 2);
    LayoutStruct(s);
    // The changed target is a local variable, so the former one has to be bound again before the
    // test ends.
    BindTarget(bound);
    EXPECT_EQ(s->sym->fields->lowbit, 6);
    EXPECT_EQ(s->sym->fields->link->lowbit, 4);
}

// A `constant` member sets hasConstMembers too, so the flag is not tied to kTyConst alone.
TEST_F(TypesTest, MembersMarkConstAndVolatile) {
    CcType* s = NewStruct(kTyStruct, InternString("T"));
    AddMember(s, InternString("a"), Qualify(kTyConstant, B().intType), false, 0);
    AddMember(s, InternString("b"), Qualify(kTyVolatile, B().charType), false, 0);
    LayoutStruct(s);
    EXPECT_TRUE(s->sym->hasConstMembers);
    EXPECT_TRUE(s->sym->hasVolatileMembers);
    EXPECT_EQ(FindField(InternString("b"), s)->offset, 2);
    EXPECT_EQ(FindField(InternString("c"), s), nullptr);
}

TEST_F(TypesTest, TagsAndScopes) {
    CcType* s = NewStruct(kTyStruct, InternString("T"));
    EXPECT_EQ(NewStruct(kTyStruct, InternString("T")), s);  // not yet defined: the same tag
    s->sym->Set(kSymDefined);
    NewStruct(kTyStruct, InternString("T"));
    EXPECT_EQ(Messages(), "Error(C2012) 1 : redefinition of `T' previously defined at 1\n");
    // An empty tag gets a generated number as its name, which cannot clash with a C identifier.
    CcType* anon = NewStruct(kTyUnion, "");
    EXPECT_TRUE(anon->sym->name[0] >= '1' && anon->sym->name[0] <= '9');

    EnterScope();
    EnterScope();
    CcType* local = NewStruct(kTyStruct, InternString("L"));
    CcSymbol* tag = local->sym;
    EXPECT_EQ(DeepestTagLevel(), kLevelLocal);
    // The tag symbol is what finds a structure type here: even with a null operand and zero size
    // the call returns the existing one.
    EXPECT_EQ(MakeType(kTyStruct, nullptr, 0, 0, tag), local);
    ExitScope();
    // The local tag's type is forgotten with its scope.
    EXPECT_NE(MakeType(kTyStruct, nullptr, 0, 0, tag), local);
    EXPECT_EQ(DeepestTagLevel(), kLevelGlobal);
}

// TypeSuffix gives the operators' type code and size; generic plus suffix is the grammar's form.
TEST_F(TypesTest, TypeSuffixCodes) {
    CcType* e = NewStruct(kTyEnum, InternString("E"));
    e->type = B().charType;
    // The suffix is the size times 1024 plus a type code: `int` has 2 * 1024 + 5 = 2053, a 3-byte
    // pointer 3 * 1024 + 8 = 3080. Void, arrays and structures give the bare code, 9 or 10,
    // without a size. The enumeration counts as int although its type is char.
    struct Row {
        CcType* type;
        int suffix;
        const char* assign;  // OpName of ASGN plus the suffix
    } rows[] = {
        {B().charType, 1029, "ASGNI1"},
        {B().unsignedCharType, 1031, "ASGNU1"},
        {B().intType, 2053, "ASGNI2"},
        {B().unsignedType, 2055, "ASGNU2"},
        {B().longType, 4101, "ASGNI4"},
        {B().unsignedLongType, 4103, "ASGNU4"},
        {B().floatType, 4097, "ASGNF4"},
        {B().longDoubleType, 4097, "ASGNF4"},
        {B().bitType, 1030, "ASGNT1"},
        {B().voidType, 9, "ASGNV"},
        {PointerTo(B().intType), 2056, "ASGNP2"},
        {ResizedType(PointerTo(B().intType), 1, nullptr), 1032, "ASGNP1"},
        {ResizedType(PointerTo(B().intType), 3, nullptr), 3080, "ASGNP3"},
        {FunctionType(B().intType, nullptr, true), 2056, "ASGNP2"},
        {ArrayOf(B().intType, 3, 0), 10, "ASGNB"},
        {NewStruct(kTyStruct, InternString("S")), 10, "ASGNB"},
        {e, 2053, "ASGNI2"},
        {Qualify(kTyConst, B().intType), 2053, "ASGNI2"},
        {Qualify(kTyVolatile, Qualify(kTyConstant, B().intType)), 2053, "ASGNI2"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TypeSuffix(r.type), r.suffix) << TypeText(r.type);
        EXPECT_EQ(OpName(kASGN + r.suffix), r.assign) << TypeText(r.type);
    }
    struct Back {
        int code;
        int32_t size;
        CcType* type;
    } back[] = {
        {kTcI, 1, B().charType},          {kTcI, 2, B().shortType},        {kTcI, 4, B().longType},
        {kTcU, 1, B().unsignedCharType},  {kTcU, 2, B().unsignedShortType}, {kTcU, 4, B().unsignedLongType},
        {kTcF, 4, B().floatType},         {kTcT, 1, B().bitType},          {kTcT, 2, nullptr},
        {kTcP, 2, B().voidPointerType},   {kTcI, 3, nullptr},              {kTcV, 0, nullptr},
        {kTcB, 0, nullptr},
    };
    for (const Back& b : back) EXPECT_EQ(SuffixType(b.code, b.size), b.type) << b.code << "/" << b.size;
    // Pointers are not bound to the target's 2 bytes: for 3, a pointer to void of that size is
    // made, and asking again returns the same object.
    CcType* p3 = SuffixType(kTcP, 3);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->size, 3);
    EXPECT_EQ(p3->type, B().voidType);
    EXPECT_EQ(SuffixType(kTcP, 3), p3);
}

// Nested arrays print their counts together, outermost first. A function with an empty argument
// list prints `(void)`, one without a prototype prints no parentheses at all.
TEST_F(TypesTest, TextOfTypes) {
    CcType* tagged = NewStruct(kTyStruct, InternString("S"));
    CcType* anon = NewStruct(kTyStruct, "");
    // With a size the text drops `incomplete`, and without a tag only the place of definition is
    // left to tell the structure apart.
    anon->size = 2;
    struct Row {
        CcType* type;
        const char* text;
    } rows[] = {
        {B().unsignedType, "unsigned int"},
        {B().bitType, "bit"},
        {PointerTo(B().charType), "pointer to char"},
        {ArrayOf(B().intType, 10, 0), "array 10 of int"},
        {ArrayOf(ArrayOf(B().intType, 4, 0), 3, 0), "array 3,4 of int"},
        {ArrayOf(B().intType, 0, 0), "incomplete array of int"},
        {FunctionOf(B().intType, B().charType), "int function(char,...)"},
        {FunctionType(B().intType, Proto({}), false), "int function(void)"},
        {FunctionType(B().voidType, nullptr, true), "void function"},
        {tagged, "incomplete struct S defined at 1"},
        {anon, "struct defined at 1"},
        {Qualify(kTyVolatile, Qualify(kTyConst, B().intType)), "const volatile int"},
        {Qualify(kTyConstant, B().intType), "constant int"},
        {Qualify(kTyVolatile, Qualify(kTyConstant, B().intType)), "volatile constant int"},
    };
    for (const Row& r : rows) EXPECT_EQ(TypeText(r.type), r.text);
    CcType* named = NewStruct(kTyStruct, "");
    named->size = 1;
    fixture_.Typedef("Pair", named);
    EXPECT_EQ(TypeText(named), "Pair");
}

} // namespace
