// The front end's types: hash-consing, qualifiers, equality, composite types, promotions and the
// C text of a type, under the dialects whose sizes differ.
#include <gtest/gtest.h>

#include <vector>

#include "csense/engine.h"
#include "feinternal.h"
#include "fespecs.h"
#include "fetokens.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace fe = csense::fe;
using fe::TypeRec;

namespace {

// The test parameter is the dialect number. gtest builds a new fixture for each test and
// parameter, so a value held in a member never carries over from one dialect to another.
class TypesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The table of basic types is fetched only after the types are set up for the dialect
        // under test, because every expectation below compares against the records in b.
        fe::InitTypes(GetParam());
        b = fe::Basic();
    }
    // An empty list still passes a non-null pointer, so Fn(r, {}) is a prototype without
    // parameters, unlike OldFn. The pointer is to this helper's own parameter, which ends with the
    // call, so the tests rely on it not being kept.
    TypeRec* Fn(TypeRec* r, std::vector<TypeRec*> proto) { return fe::FunctionType(r, &proto); }
    // A null list stands for a function declared without a prototype, whose text is "g()".
    TypeRec* OldFn(TypeRec* r) { return fe::FunctionType(r, nullptr); }
    // Each call makes a new tag type, and every member gets the same name, so structures built
    // here differ only in their tag and their member types.
    TypeRec* Struct(const char* tag, std::vector<TypeRec*> members) {
        TypeRec* s = fe::NewTagType(fe::TK_STRUCT, tag, fe::InternString("t.c"));
        for (TypeRec* m : members) fe::AddField(s, "m", m);
        return s;
    }
    // An enumeration tag placed in the unit's file and, when read from a header, at the header.
    TypeRec* Enum(const char* unit, const char* header) {
        TypeRec* e = fe::NewTagType(fe::TK_ENUM, "E", fe::InternString(unit));
        if (header) e->sym->realSpan.start.file = e->sym->realSpan.end.file = fe::InternString(header);
        return e;
    }
    fe::BasicTypes b{};
};

// These checks compare record addresses, not structure: a shared record makes == enough for a
// test, while a length of 0 (open) or a function type gives a new record on each call.
TEST_P(TypesTest, RecordsAreSharedExceptFunctionsAndOpenArrays) {
    EXPECT_EQ(fe::PointerTo(b.intType), fe::PointerTo(b.intType));
    EXPECT_EQ(fe::ArrayOf(b.intType, 3), fe::ArrayOf(b.intType, 3));
    EXPECT_NE(fe::ArrayOf(b.intType, 0), fe::ArrayOf(b.intType, 0));
    EXPECT_NE(Fn(b.intType, {}), Fn(b.intType, {}));
    TypeRec* ci = fe::Qualify(fe::TK_CONST, b.intType);
    EXPECT_EQ(fe::Qualify(fe::TK_CONST, ci), ci);
    // Adding volatile to const int gives one record of the combined kind directly over int, not a
    // volatile record over a const one.
    TypeRec* cv = fe::Qualify(fe::TK_VOLATILE, ci);
    EXPECT_EQ(cv->kind, fe::TK_CONST_VOLATILE);
    EXPECT_EQ(cv->type, b.intType);
    // A qualifier on an array moves to its element: the result is still an array of 3, now of
    // const int.
    TypeRec* ca = fe::Qualify(fe::TK_CONST, fe::ArrayOf(b.intType, 3));
    EXPECT_EQ(ca->kind, fe::TK_ARRAY);
    EXPECT_EQ(ca->type, ci);
    // An array of functions is turned into an array of the function's return type.
    EXPECT_EQ(fe::ArrayOf(Fn(b.intType, {}), 2)->type, b.intType);
}

// The arrays flag lets an open array match a sized one at the top level: int[3] equals int[0] only
// with it set, and never int[4]. Behind a pointer the open length matches even without the flag.
TEST_P(TypesTest, Equality) {
    TypeRec* s1 = Struct("A", {b.intType, b.charType});
    TypeRec* s2 = Struct("B", {b.intType, b.charType});
    TypeRec* s3 = Struct("C", {b.intType, b.intType});
    TypeRec* s4 = Struct("D", {b.intType});
    struct Case {
        TypeRec *a, *c;
        bool arrays, equal;
    };
    // Structures compare by members, not tags, and a shorter member list that is a prefix of the
    // other is still unequal. A function without a prototype matches one with a prototype only if
    // promotion leaves each parameter type unchanged and the list is not variadic, which a closing
    // void marks. A qualifier on a parameter is ignored, but one on a plain type counts.
    const Case cases[] = {
        {s1, s2, false, true},
        {s1, s3, false, false},
        {s4, s3, false, false},
        {OldFn(b.intType), Fn(b.intType, {b.intType, b.voidType}), false, false},
        // char promotes to int only where int is wider.
        {OldFn(b.intType), Fn(b.intType, {b.charType}), false, GetParam() < 2},
        {OldFn(b.intType), Fn(b.intType, {b.intType, b.longInt}), false, true},
        {Fn(b.intType, {b.intType}), Fn(b.intType, {fe::Qualify(fe::TK_CONST, b.intType)}), false, true},
        {Fn(b.intType, {b.intType}), Fn(b.longInt, {b.intType}), false, false},
        {fe::ArrayOf(b.intType, 3), fe::ArrayOf(b.intType, 0), true, true},
        {fe::ArrayOf(b.intType, 3), fe::ArrayOf(b.intType, 0), false, false},
        {fe::ArrayOf(b.intType, 3), fe::ArrayOf(b.intType, 4), true, false},
        {fe::PointerTo(fe::ArrayOf(b.intType, 3)), fe::PointerTo(fe::ArrayOf(b.intType, 0)), false, true},
        {b.intType, b.shortType, false, false},
        {b.intType, fe::Qualify(fe::TK_CONST, b.intType), false, false},
        // Enumerations are the same when declared in one file: the header both were read from
        // (two units reach it), or the unit.
        {Enum("u1.c", "e.h"), Enum("u2.c", "e.h"), false, true},
        {Enum("u1.c", nullptr), Enum("u1.c", nullptr), false, true},
        {Enum("u1.c", "e.h"), Enum("u2.c", "f.h"), false, false},
        {Enum("u1.c", nullptr), Enum("u2.c", nullptr), false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so the index identifies the one that failed.
        SCOPED_TRACE(i);
        EXPECT_EQ(fe::TypesEqual(cases[i].a, cases[i].c, cases[i].arrays), cases[i].equal);
    }
}

TEST_P(TypesTest, CompositeTypes) {
    // The composite takes the known length from whichever side has it. Sized arrays are shared, so
    // the result is the very record ArrayOf returns.
    TypeRec* a = fe::Composite(fe::ArrayOf(b.intType, 0), fe::ArrayOf(b.intType, 5));
    EXPECT_EQ(a, fe::ArrayOf(b.intType, 5));
    EXPECT_EQ(fe::Composite(fe::ArrayOf(b.intType, 5), fe::ArrayOf(b.intType, 0)), a);
    TypeRec* f = fe::Composite(OldFn(b.intType), Fn(b.intType, {b.intType}));
    // This has to be an ASSERT: the next line dereferences the list, and an EXPECT would carry on
    // with a null pointer.
    ASSERT_TRUE(f->proto);
    EXPECT_EQ(*f->proto, std::vector<TypeRec*>{b.intType});
    // Matching parameters merge their qualifiers: const int and volatile int give const volatile
    // int.
    TypeRec* g = fe::Composite(Fn(b.intType, {fe::Qualify(fe::TK_CONST, b.intType)}),
                               Fn(b.intType, {fe::Qualify(fe::TK_VOLATILE, b.intType)}));
    ASSERT_TRUE(g->proto && g->proto->size() == 1);
    EXPECT_EQ((*g->proto)[0]->kind, fe::TK_CONST_VOLATILE);
    EXPECT_EQ(fe::Composite(fe::PointerTo(fe::ArrayOf(b.charType, 0)), fe::PointerTo(fe::ArrayOf(b.charType, 2))),
              fe::PointerTo(fe::ArrayOf(b.charType, 2)));
}

TEST_P(TypesTest, TypeText) {
    struct Case {
        TypeRec* t;
        const char* declarator;
        const char* text;
    };
    TypeRec* cc = fe::Qualify(fe::TK_CONST, b.charType);
    // The declarator is woven into the type, with parentheses where a pointer leads to an array or
    // function. Length 0 prints as [0] for long elements but as [] for void ones, const comes
    // before volatile whatever order they were applied in, and a null type gives empty text even
    // with a name.
    const Case cases[] = {
        {fe::PointerTo(Fn(b.intType, {b.intType})), "fp", "int (*fp)(int)"},
        {fe::ArrayOf(fe::PointerTo(b.charType), 4), "a", "char *a[4]"},
        {fe::PointerTo(cc), "", "const char *"},
        {fe::Qualify(fe::TK_CONST, fe::PointerTo(b.charType)), "p", "char *const p"},
        {fe::ArrayOf(fe::ArrayOf(b.intType, 3), 2), "m", "int m[2][3]"},
        {fe::PointerTo(fe::ArrayOf(b.longInt, 0)), "", "long int (*)[0]"},
        {fe::ArrayOf(fe::ArrayOf(b.voidType, 0), 0), "v", "void v[][]"},
        {Fn(b.voidType, {b.intType, b.voidType}), "f", "void f(int, ...)"},
        {OldFn(b.unsignedChar), "g", "unsigned char g()"},
        {Struct("S", {b.intType}), "s", "struct S s"},
        {fe::Qualify(fe::TK_VOLATILE, fe::Qualify(fe::TK_CONST, b.floatType)), "", "const volatile float"},
        {nullptr, "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fe::TypeToText(c.t, c.declarator), c.text);
    }
    TypeRec* u8 = b.unsignedChar;
    TypeRec* handler = fe::PointerTo(Fn(b.intType, {b.intType}));
    // Registered after the table has run, so the texts above are spelled without these names.
    fe::RegisterTypedef("handler", handler);
    fe::RegisterTypedef("u8", u8);
    EXPECT_EQ(fe::TypeToText(handler, "h"), "handler h");
    EXPECT_EQ(fe::TypeToText(fe::ArrayOf(handler, 2), "t"), "handler t[2]");
    // A pointer to a one-byte integer is spelled out, a basic type keeps its name.
    EXPECT_EQ(fe::TypeToText(fe::PointerTo(u8), "p"), "unsigned char *p");
}

TEST_P(TypesTest, SizesAndPromotionsFollowTheDialect) {
    int d = GetParam();
    EXPECT_EQ(b.intType->size, d >= 2 ? 2 : 1);
    EXPECT_EQ(b.longInt->size, d >= 2 ? 4 : 2);
    EXPECT_EQ(b.floatType->size, d == 3 ? 3 : 4);
    EXPECT_EQ(b.voidPtr->size, 4);
    EXPECT_EQ(fe::Promote(b.charType), d >= 2 ? b.intType : b.charType);
    EXPECT_EQ(fe::Promote(b.unsignedChar), d >= 2 ? b.intType : b.unsignedChar);
    // Promotion drops the qualifier, and short stays short in all four dialects.
    EXPECT_EQ(fe::Promote(fe::Qualify(fe::TK_CONST, b.shortType)), b.shortType);
    EXPECT_EQ(fe::Promote(b.floatType), d == 3 ? b.doubleType : b.floatType);
    // long is twice the size of int in every dialect here, so it can hold any unsigned int value
    // and the result stays signed. With int and unsigned int, of equal rank, the unsigned type
    // wins.
    EXPECT_EQ(fe::BinaryArithType(b.longInt, b.unsignedInt), b.longInt);
    EXPECT_EQ(fe::BinaryArithType(b.intType, b.floatType), b.floatType);
    EXPECT_EQ(fe::BinaryArithType(b.intType, b.unsignedInt), b.unsignedInt);
    EXPECT_EQ(fe::Decay(fe::ArrayOf(b.charType, 3)), fe::PointerTo(b.charType));
    EXPECT_EQ(fe::ArrayOf(b.longInt, 3)->size, 3 * b.longInt->size);
}

// A specifier list's type: the size wins over a mismatching type, a sign over char, and the
// qualifiers go on last.
TEST_P(TypesTest, SpecifierListsDenoteTheirType) {
    namespace tk = fe::tok;
    // A code of 0 means the specifier is absent; without a data type the type pointer stays null
    // as well.
    auto specs = [&](int sign, int size, int data, bool isConst = false, bool isVolatile = false) {
        fe::DeclSpecs d;
        d.sign.code = sign;
        d.size.code = size;
        d.dataType.code = data;
        d.dataType.type = data == tk::LCHAR ? b.charType : data == tk::LINT ? b.intType
                          : data == tk::LFLOAT ? b.floatType : data == tk::LDOUBLE ? b.doubleType : nullptr;
        d.constQual.code = isConst ? tk::LCONST : 0;
        d.volatileQual.code = isVolatile ? tk::LVOLATILE : 0;
        return fe::DeclSpecsType(d);
    };
    struct Case {
        int sign, size, data;
        TypeRec* type;
    };
    // With nothing given the type is int. A sign on float is dropped, and long with char gives
    // long int, whereas long with double gives long double.
    const Case cases[] = {
        {0, 0, 0, b.intType},
        {tk::LUNSIGNED, 0, 0, b.unsignedInt},
        {tk::LUNSIGNED, 0, tk::LCHAR, b.unsignedChar},
        {tk::SIGNED, 0, tk::LCHAR, b.signedChar},
        {0, 0, tk::LCHAR, b.charType},
        {tk::SIGNED, 0, tk::LFLOAT, b.floatType},
        {0, tk::LLONG, tk::LCHAR, b.longInt},
        {0, tk::LLONG, tk::LDOUBLE, b.longDouble},
        {tk::LUNSIGNED, fe::LONGLONG, 0, b.unsignedLongLong},
        {0, fe::LONGLONG, tk::LINT, b.longLong},
        {0, tk::LSHORT, 0, b.shortType},
        {tk::LUNSIGNED, tk::LSHORT, tk::LINT, b.unsignedShort},
        {tk::LUNSIGNED, tk::LLONG, 0, b.unsignedLong},
    };
    for (const Case& c : cases) EXPECT_EQ(specs(c.sign, c.size, c.data), c.type) << c.sign << " " << c.size << " " << c.data;
    EXPECT_EQ(specs(0, 0, tk::LINT, true), fe::Qualify(fe::TK_CONST, b.intType));
    EXPECT_EQ(specs(0, 0, tk::LINT, true, true)->kind, fe::TK_CONST_VOLATILE);
}

INSTANTIATE_TEST_SUITE_P(Dialects, TypesTest, ::testing::Values(0, 1, 2, 3));

TEST(FormatText, KeywordsNumbersAndPercent) {
    EXPECT_EQ(fe::FormatText("%k %s", {{31, nullptr}, {0, "x"}}), "const volatile x");
    // A number for which %k has no keyword prints as nothing, but the blank after it stays.
    EXPECT_EQ(fe::FormatText("%k %s", {{7, nullptr}, {0, "x"}}), " x");
    // %% prints one percent sign and takes no argument; an unknown letter such as q prints as
    // itself, without its percent sign.
    EXPECT_EQ(fe::FormatText("%d%%%q", {{-12, nullptr}}), "-12%q");
    EXPECT_EQ(fe::FormatText("%k %k %k", {{9, nullptr}, {10, nullptr}, {13, nullptr}}), "struct union enum");
}

} // namespace
