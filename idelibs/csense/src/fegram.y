%{
// The C grammar of the front end with its syntax-error alternatives: each names its message
// through an expect_ symbol and re-synchronises the input by putting tokens back or inserting
// the characters the enclosing construct still needs.
#include <cstring>
#include <deque>

#include "csense/engine.h"
#include "feinternal.h"
#include "fedecls.h"
#include "fespecs.h"
#include "feexpr.h"
#include "feinit.h"
#include "festructs.h"
#include "fetokens.h"
#include "fetypes.h"

using namespace csense::fe;

namespace {

struct Delivered {
    int code;
    SourceSpan span;
    ConstantSym constant;
    const char* identifier;
};

std::deque<Delivered> gQueue;  // put back or inserted, read before the scanner
Delivered gLast[2];            // the last two tokens handed to the parser, the newest first
bool gPending = false;
SourceSpan gPendingSpan;
int gScopeLevel = 0;           // 0 file scope, 1 parameters, above: blocks of a body

SourceSpan Join(const SourceSpan& a, const SourceSpan& b) {
    if (!a.start.line) return b;
    if (!b.start.line) return a;
    return {a.start, b.end};
}

// The message of the pending syntax error, filed once at its position.
SourceSpan Expect(const char* key) {
    SourceSpan at{};
    if (!gPending) return at;
    gPending = false;
    at = gPendingSpan;
    ReportAtSpan(at, key);
    return at;
}

void DropPending() { gPending = false; }

// The names a file-scope declaration without specifiers declares, and whether each is a function.
std::vector<std::pair<SourceSpan, bool>> gUnspecified;

// The attributes after a declarator that has an initializer, until the declarator is declared.
AttrList* gDeclaratorAttrs = nullptr;

AttrList* TakeDeclaratorAttrs() {
    AttrList* a = gDeclaratorAttrs;
    gDeclaratorAttrs = nullptr;
    return a;
}

SymbolRec* Declare(const SemVal& d, bool hasInitializer = false, const AttrList* attributes = nullptr) {
    if (!d.name || InParameterList()) return nullptr;
    SymbolRec* s = DeclareIdentifier(d, Specifiers().kept, hasInitializer, attributes);
    if (gScopeLevel == 0 && SpanIsUnset(Specifiers().kept.span)) gUnspecified.emplace_back(d.nameSpan, d.outer == '(');
    return s;
}

// The element count of an array size; a size that is no integer constant, or not above 0, is
// reported and gives one element.
int CheckArraySize(const SemVal& size) {
    int value;
    if (!IntegerConstant(size, value)) {
        ReportAtSpan(size.span, "ERR_C_ARRAYSUBCONST");
        return 1;
    }
    if (value > 0) return value;
    if (CurrentDialect() == 3) ReportAtSpan(size.span, "ERR_C_ARRAYSUBVALUE0", 1);
    else ReportAtSpan(size.span, "ERR_C_ARRAYSUBVALUT");
    return 1;
}

void IntConstant(SemVal& r, const SourceSpan& span, int value) {
    r.type = Basic().intType;
    r.expr = EX_CONST;
    r.value.d = 0;
    r.value.i = value;
    r.span = span;
}

SemVal Suffix(int code, const SemVal& index, const SourceSpan& span) {
    SemVal v = index;
    v.code = code;
    v.nameSpan = index.span;
    v.span = span;
    return v;
}

// A call's arguments; unknown ones (lost to a syntax error) are not checked.
SemVal CallSuffix(std::vector<SemVal>* args, bool unknown, const SourceSpan& span) {
    SemVal v{};
    v.code = EX_CALL;
    v.args = args;
    v.bare = unknown;
    v.span = span;
    return v;
}

SemVal MemberSuffix(int code, const SemVal& name, const SourceSpan& span) {
    SemVal v{};
    v.code = code;
    v.name = name.name;
    v.nameSpan = name.span;
    v.span = span;
    return v;
}

TypeOp* ArrayOp(int count, TypeOp* next = nullptr) {
    TypeOp* op = NewTypeOp(TK_ARRAY, next);
    op->count = count;
    return op;
}

bool IsQualifierOp(const TypeOp* op) {
    return op && (op->op == TK_CONST || op->op == TK_VOLATILE || op->op == TK_CONST_VOLATILE);
}

// An abstract declarator's new suffix goes in front of the chain before it: "[]" after an array
// leaves an inner dimension open, and "()" after a function makes a function return one (the
// chain's last operator is the suffix written first).
TypeOp* AbstractArray(TypeOp* chain, const SourceSpan& brackets) {
    const TypeOp* first = IsQualifierOp(chain) ? chain->next : chain;
    if (first && first->op == TK_ARRAY) ReportAtSpan(brackets, "ERR_C_ARRAYSIZEZERO");
    return ArrayOp(0, chain);
}

void CheckAbstractFunction(const TypeOp* chain, const SourceSpan& parens) {
    if (!chain) return;
    while (chain->next) chain = chain->next;
    if (chain->op == TK_FUNCTION) ReportAtSpan(parens, "ERR_C_FUNRETRUC");
}

TypeOp* QualifierOp(const SemVal& qualifier) {
    return NewTypeOp(qualifier.code == tok::LCONST ? TK_CONST : TK_VOLATILE, nullptr);
}

// A function suffix closes its parameter list and the specifiers around it.
TypeOp* EndParams(const SemVal& begin, TypeOp* next = nullptr) {
    PopSpecifiers();
    return CloseParameterList(begin.code, next);
}

// The span of an initializer's first expression.
const SourceSpan& FirstInitializer(const SemVal& initializer) {
    return initializer.nameSpan.start.line ? initializer.nameSpan : initializer.span;
}

void DeclareInitializedParameter(const SemVal& specs, const SemVal& declarator) {
    DeclareParameter(*specs.specs, &declarator, TakeParameterInitializer());
}

// An abstract declarator names nothing.
void DeclareAbstractParameter(const SemVal& specs, const SemVal& declarator) {
    SemVal d{};
    d.ops = declarator.ops;
    DeclareParameter(*specs.specs, &d, nullptr);
}

// Attributes are checked on file-scope declarations.
void CheckAttributes(const SemVal& declarator, const AttrList* attributes) {
    if (gScopeLevel == 0 && !InParameterList() && declarator.name)
        CheckDeclaratorAttributes(declarator.outer == '(', attributes);
}

// The attributes of a declarator's pointers, its inner declarator and those written after it.
AttrList* JoinAttrs(AttrList* a, AttrList* b) {
    if (!a || a->empty()) return b;
    if (!b || b->empty()) return a;
    AttrList* joined = NewAttrList();
    joined->insert(joined->end(), a->begin(), a->end());
    joined->insert(joined->end(), b->begin(), b->end());
    return joined;
}

// A declaration written without specifiers declares its names as int.
void WarnOldStyleDeclaration() {
    for (const auto& [span, function] : gUnspecified)
        ReportAtSpan(span, function ? "ERR_C_OLDSTYLEFun" : "ERR_C_OLDSTYLEGLOVAR", 1);
    gUnspecified.clear();
}

// Specifiers alone declare something only when they name an enum or a struct or union tag.
void CheckEmptyDeclaration(const DeclSpecs& specs, const SourceSpan& semicolon) {
    TypeRec* t = Unqualified(DeclSpecsType(specs));
    if (t && (t->kind == TK_ENUM || ((t->kind == TK_STRUCT || t->kind == TK_UNION) && TagName(t)))) return;
    ReportAtSpan(semicolon, "ERR_C_EMPTYDECL", 1);
}

// The record of one specifier keyword.
SemVal Spec(const SemVal& token, SpecSlot DeclSpecs::*slot) {
    SemVal v = token;
    v.specs = NewDeclSpecs(token.span);
    (v.specs->*slot) = {token.code, token.span};
    return v;
}

SemVal DataType(const SemVal& token, TypeRec* type, const char* name = nullptr) {
    SemVal v = token;
    v.specs = NewDeclSpecs(token.span);
    v.specs->dataType.code = token.code;
    v.specs->dataType.type = type;
    v.specs->dataType.name = name;
    v.specs->dataType.span = token.span;
    return v;
}

// A function definition's specifiers give no value: void, and no pointer in the declarator.
bool SpecsAreVoid(const SemVal& specs) {
    TypeRec* t = Unqualified(DeclSpecsType(*specs.specs));
    return t && t->kind == TK_VOID;
}

void ClearSpecs() {
    SaveCurrentDeclSpecs(DeclSpecs{});
    gUnspecified.clear();
}

void PutBack();
void Insert(int c);

// The end of a type name: the specifiers kept before it come back.
void LeaveTypeName(const SemVal& enter) {
    Specifiers().inTypeName = false;
    if (enter.specs) SaveCurrentDeclSpecs(*enter.specs);
}
// A '}' ending is read again only inside a function body; at file scope it is consumed.
void PutBackInBody() {
    if (gScopeLevel > 1) PutBack();
}

} // namespace

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
int csplex();
void csperror(const char* message);
%}

%define api.prefix {csp}
%define api.value.type {csense::fe::SemRef}
// An attribute's argument that is one name is read as the name, not as an expression; a pointer
// list followed by an error is read as a declarator's.
%expect 2

%token IDENTIFIER 258 CONSTANT 259 STRING 260 TYPE_NAME 261 PTR_OP 262 INC_OP 263 DEC_OP 264
%token LEFT_OP 265 RIGHT_OP 266 LE_OP 267 GE_OP 268 EQ_OP 269 NE_OP 270 AND_OP 271 OR_OP 272
%token MUL_ASSIGN 273 DIV_ASSIGN 274 MOD_ASSIGN 275 ADD_ASSIGN 276 SUB_ASSIGN 277 LEFT_ASSIGN 278
%token RIGHT_ASSIGN 279 AND_ASSIGN 280 XOR_ASSIGN 281 OR_ASSIGN 282 ELLIPSIS 283 SIZEOF 284
%token TYPEDEF 285 EXTERN 286 STATIC 287 AUTO 288 REGISTER 289 INLINE 290 BIT 291 LCHAR 292
%token LSHORT 293 LINT 294 LLONG 295 SIGNED 296 LUNSIGNED 297 LFLOAT 298 LDOUBLE 299 LVOID 300
%token GCCBOOL 301 ATTRIBUTE 302 ATADDR 303 ENUM 304 STRUCT 305 UNION 306 LCONST 307 LVOLATILE 308
%token CASE 309 DEFAULT 310 IF 311 ELSE 312 SWITCH 313 WHILE 314 DO 315 FOR 316 GOTO 317
%token CONTINUE 318 BREAK 319 RETURN 320 ASM 321 LOWER_ELSE 322 SIZEOFCASTEXPR 323

%precedence LOWER_ELSE
%precedence ELSE
%left OR_OP
%left AND_OP
%left '|'
%left '^'
%left '&'
%left EQ_OP NE_OP
%left '<' '>' LE_OP GE_OP
%left LEFT_OP RIGHT_OP
%left '+' '-'
%left '*' '/' '%'
%precedence SIZEOFCASTEXPR

%start translation_union

%%

translation_union
    : %empty { $$ = SemVal{}; }
    | external_declarations
    ;

// After each declaration at file scope only the lookahead token's value lives on: the values of
// the declaration's tokens and constructs go with the arena's reset.
external_declarations
    : external_declaration                          { KeepOnlySemVal(cspchar != CSPEMPTY ? &csplval : nullptr); $$ = SemVal{}; }
    | external_declarations external_declaration    { KeepOnlySemVal(cspchar != CSPEMPTY ? &csplval : nullptr); $$ = SemVal{}; }
    ;

external_declaration
    : fundef            { ClearSpecs(); ReleaseDeclSpecs(); ReleaseTypeOps(); }
    | datadecl          { ClearSpecs(); ReleaseDeclSpecs(); ReleaseTypeOps(); }
    | asm_statement_V3
    | ';'               { ClearSpecs(); ReleaseDeclSpecs(); ReleaseTypeOps(); }
    ;

datadecl
    : datadecl_no_error
    | initdecls ';'     { WarnOldStyleDeclaration(); }
    ;

datadecl_no_error
    : declspecs endDeclSpec initdecls ';'
    | declspecs endDeclSpec initdecls error         { DropPending(); CheckDeclarationEnd($3, cspchar); }
    | declspecs endDeclSpec ';'                     { CheckEmptyDeclaration(*$1->specs, $3->span); }
    ;

declspecs
    : declspec
        { $$ = *$1;
            CheckFirstDeclSpec(*$$->specs);
            SaveCurrentDeclSpecs(*$$->specs);
            Specifiers().inSpecs = true;
        }
    | declspecs declspec
        { const bool signOrSizeBefore = $1->specs->sign.code || $1->specs->size.code;
            $$ = *$1;
            MergeDeclSpec(*$2->specs, *$$->specs);
            if (SpanIsUnset($$->specs->span)) $$->specs->span = $2->specs->span;
            else if (!SpanIsUnset($2->specs->span)) $$->specs->span = Join($$->specs->span, $2->specs->span);
            $$->span = Join($1->span, $2->span);
            SaveCurrentDeclSpecs(*$$->specs);
            Specifiers().signOrSizeBeforeLast = signOrSizeBefore;
            Specifiers().inSpecs = true;
        }
    ;

endDeclSpec
    : %empty    { $$ = SemVal{}; Specifiers().inSpecs = false; }
    ;

declspec
    : storage_spec
    | type_spec
    | type_qual
    | function_specifier
    | V3_attribute      { $$ = *$1; AttrList* a = $1->attrs; $$->specs = NewDeclSpecs(SourceSpan{}); $$->specs->attrs = a; }
    ;

storage_spec
    : TYPEDEF   { $$ = Spec($1, &DeclSpecs::storage); }
    | EXTERN    { $$ = Spec($1, &DeclSpecs::storage); }
    | STATIC    { $$ = Spec($1, &DeclSpecs::storage); }
    | AUTO      { $$ = Spec($1, &DeclSpecs::storage); }
    | REGISTER  { $$ = Spec($1, &DeclSpecs::storage); }
    ;

type_spec
    : LVOID     { $$ = DataType($1, Basic().voidType); }
    | LCHAR     { $$ = DataType($1, Basic().charType); }
    | LINT      { $$ = DataType($1, Basic().intType); }
    | LFLOAT    { $$ = DataType($1, Basic().floatType); }
    | LDOUBLE   { $$ = DataType($1, Basic().doubleType); }
    | BIT       { $$ = DataType($1, Basic().charType); }
    | GCCBOOL   { $$ = *$1; CheckBoolKeyword($1->span); $$ = DataType($1, Basic().charType); }
    | LSHORT    { $$ = Spec($1, &DeclSpecs::size); }
    | LLONG     { $$ = Spec($1, &DeclSpecs::size); }
    | SIGNED    { $$ = Spec($1, &DeclSpecs::sign); }
    | LUNSIGNED { $$ = Spec($1, &DeclSpecs::sign); }
    | struct_or_union_spec  { $$ = DataType($1, $1->type, TagName($1->type)); $$->specs->dataType.code = STRUCT; }
    | enum_spec             { $$ = DataType($1, $1->type, TagName($1->type)); $$->specs->dataType.code = ENUM; }
    | TYPE_NAME
        {
            $$ = DataType($1, nullptr, $1->name);
            $$->specs->dataType.code = IDENTIFIER;
            $$->specs->dataType.typedefSym = VisibleTypedef($1->name);
        }
    ;

type_quals
    : type_qual                 { $$ = *$1; $$->ops = QualifierOp($1); }
    | type_quals type_qual      { $$ = *$1; $$->ops = AppendTypeOps($1->ops, QualifierOp($2)); }
    | V3_attribute              { $$ = *$1; $$->ops = nullptr; $$->declAttrs = $1->attrs; }
    | type_quals V3_attribute   { $$ = *$1; $$->ops = $1->ops; $$->declAttrs = JoinAttrs($1->declAttrs, $2->attrs); }
    ;

type_qual
    : LCONST        { $$ = Spec($1, &DeclSpecs::constQual); }
    | LVOLATILE     { $$ = Spec($1, &DeclSpecs::volatileQual); }
    ;

function_specifier
    : INLINE        { $$ = Spec($1, &DeclSpecs::inlineSpec); }
    ;

attributes
    : V2_attribute
    | V3_attributes
    ;

V2_attribute
    : ATADDR constant_expr
        { $$ = *$1;
            $$->attrs = NewAttrList();
            $$->attrs->push_back({InternString("@"), Join($1->span, $2->span)});
            $$->span = Join($1->span, $2->span);
        }
    | ATADDR error expect_const_expr ';'    { $$ = *$1; $$->attrs = nullptr; PutBack(); }
    | ATADDR error expect_const_expr '}'    { $$ = *$1; $$->attrs = nullptr; PutBack(); }
    ;

V3_attributes
    : V3_attribute
    | V3_attributes V3_attribute
        { $$ = *$1;
            if (!$1->attrs) $$->attrs = $2->attrs;
            else if ($2->attrs) $$->attrs->insert($$->attrs->end(), $2->attrs->begin(), $2->attrs->end());
        }
    ;

V3_attribute
    : ATTRIBUTE '(' '(' attribs ')' ')'                 { $$ = *$1; $$->attrs = $4->attrs; }
    | ATTRIBUTE error expect_lbrack '(' '(' attribs ')' ')'     { $$ = *$1; $$->attrs = nullptr; }
    | ATTRIBUTE error expect_lbrack ';'                 { $$ = *$1; $$->attrs = nullptr; PutBack(); }
    | ATTRIBUTE '(' error expect_lbrack '(' attribs ')' ')'     { $$ = *$1; $$->attrs = nullptr; }
    | ATTRIBUTE '(' '(' attribs ')' error expect_rbrack ')'     { $$ = *$1; $$->attrs = nullptr; }
    | ATTRIBUTE '(' '(' attribs ')' error expect_rbrack ';'     { $$ = *$1; $$->attrs = nullptr; PutBack(); }
    | ATTRIBUTE error expect_lbrack '}'                 { $$ = *$1; $$->attrs = nullptr; PutBackInBody(); }
    | ATTRIBUTE '(' error expect_lbrack ';'             { $$ = *$1; $$->attrs = nullptr; PutBack(); }
    | ATTRIBUTE '(' error expect_lbrack '}'             { $$ = *$1; $$->attrs = nullptr; PutBackInBody(); }
    | ATTRIBUTE '(' '(' attribs ')' error expect_rbrack '}'     { $$ = *$1; $$->attrs = nullptr; PutBackInBody(); }
    ;

attribs
    : attrib
        { $$ = *$1;
            const char* word = $1->name;
            SourceSpan at = $1->span;
            $$->attrs = NewAttrList();
            if (word) $$->attrs->push_back({word, at});
        }
    | attribs ',' attrib    { $$ = *$1; if ($3->name) $$->attrs->push_back({$3->name, $3->span}); }
    ;

attrib
    : %empty                                    { $$ = SemVal{}; }
    | any_word '(' expression ')'               { $$ = *$1; $$->span = Join($1->span, $4->span); }
    | any_word '(' IDENTIFIER ')'               { $$ = *$1; $$->span = Join($1->span, $4->span); }
    | any_word
    | any_word '(' error expect_expr_error ')'  { $$ = SemVal{}; }
    | error v3_attrib_error ','     { $$ = SemVal{}; PutBack(); }
    | error v3_attrib_error ')'     { $$ = SemVal{}; PutBack(); }
    | error v3_attrib_error ';'     { $$ = SemVal{}; PutBack(); Insert(')'); Insert(')'); }
    | error v3_attrib_error '}'     { $$ = SemVal{}; PutBackInBody(); Insert(')'); Insert(')'); }
    | any_word '(' error expect_expr_error ';'  { $$ = SemVal{}; PutBack(); Insert(')'); Insert(')'); }
    | any_word '(' error expect_expr_error '}'  { $$ = SemVal{}; PutBackInBody(); Insert(')'); Insert(')'); }
    ;

any_word
    : IDENTIFIER
    | TYPE_NAME
    ;

initdecls
    : initdecl
    | initdecls ',' initdecl    { $$ = *$3; $$->span = Join($1->span, $3->span); }
    ;

set_attri_flag
    : %empty    { $$ = SemVal{}; gDeclaratorAttrs = JoinAttrs($-1->declAttrs, $0->attrs); $$ = *$-1; }
    ;

// The name is declared before its initializer is read, which may use it.
init_expr_env
    : %empty    { $$ = SemVal{}; BeginInitializer(Declare($-1, true, gDeclaratorAttrs ? TakeDeclaratorAttrs() : $-1->declAttrs)); }
    ;

initdecl
    : declarator                                    { Declare($1, false, $1->declAttrs); CheckAttributes($1, $1->declAttrs); }
    | declarator attributes
        { AttrList* a = JoinAttrs($1->declAttrs, $2->attrs); Declare($1, false, a); CheckAttributes($1, a); }
    | declarator '=' init_expr_env initializer
        { $$ = *$1;
            if (InParameterList()) NoteParameterInitializer(FirstInitializer($4));
            else CheckInitializedDeclaration(FirstInitializer($4));
            CheckAttributes($1, $1->declAttrs);
            $$->span = Join($1->span, $4->span);
        }
    | declarator attributes set_attri_flag '=' init_expr_env initializer
        { $$ = *$1;
            if (InParameterList()) NoteParameterInitializer(FirstInitializer($6));
            else CheckInitializedDeclaration(FirstInitializer($6));
            CheckAttributes($1, JoinAttrs($1->declAttrs, $2->attrs));
            $$->span = Join($1->span, $6->span);
        }
    ;

declarator
    : declarator_no_error           { $$ = *$1; $$->bare = false; }
    | error expect_id ';'           { $$ = SemVal{}; PutBack(); }
    | error expect_id '='           { $$ = SemVal{}; PutBack(); }
    | error expect_id '}'           { $$ = SemVal{}; }
    ;

declarator_no_error
    : direct_decl suffix_decls
        { $$ = *$1;
            $$->span = Join($1->span, $2->span);
            $$->bare = true;
            $$->outer = $1->outer ? $1->outer : $2->outer;
            $$->ops = AppendTypeOps($2->ops, $1->ops);
        }
    | pointers direct_decl suffix_decls
        {
            $$ = *$2;
            $$->span = Join($1->span, Join($2->span, $3->span));
            $$->bare = true;
            $$->outer = $2->outer ? $2->outer : $3->outer ? $3->outer : '*';
            $$->pointer = true;
            $$->ops = AppendTypeOps($1->ops, AppendTypeOps($3->ops, $2->ops));
            $$->declAttrs = JoinAttrs($1->declAttrs, $2->declAttrs);
        }
    | pointers error expect_id ';'          { $$ = SemVal{}; $$->bare = true; PutBack(); }
    | pointers error expect_id '='          { $$ = SemVal{}; $$->bare = true; PutBack(); }
    | pointers error expect_id '}'          { $$ = SemVal{}; $$->bare = true; PutBackInBody(); }
    | pointers error expect_id direct_decl suffix_decls
        {
            $$ = *$4;
            $$->bare = true;
            $$->outer = $4->outer ? $4->outer : $5->outer ? $5->outer : '*';
            $$->pointer = true;
            $$->ops = AppendTypeOps($1->ops, AppendTypeOps($5->ops, $4->ops));
            $$->declAttrs = JoinAttrs($1->declAttrs, $4->declAttrs);
        }
    ;

pointers
    : pointer
    | pointers pointer      { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); $$->declAttrs = JoinAttrs($1->declAttrs, $2->declAttrs); }
    ;

pointer
    : '*'                   { $$ = *$1; $$->ops = NewTypeOp(TK_POINTER, nullptr); }
    | '*' type_quals        { $$ = *$1; $$->ops = NewTypeOp(TK_POINTER, $2->ops); $$->declAttrs = $2->declAttrs; }
    ;

direct_decl
    : IDENTIFIER                    { $$ = *$1; $$->name = $1->name; $$->nameSpan = $1->span; $$->outer = 0; }
    | '(' declarator_no_error ')'   { $$ = *$2; $$->span = Join($1->span, $3->span); }
    | '(' error expect_id ')'       { $$ = SemVal{}; $$->span = Join($1->span, $4->span); }
    | '(' declarator_no_error error expect_rbrack ')'   { $$ = *$2; }
    | '(' declarator_no_error error expect_rbrack ';'   { $$ = *$2; PutBack(); }
    | '(' declarator_no_error error expect_rbrack '='   { $$ = *$2; PutBack(); }
    | '(' declarator_no_error error expect_rbrack '}'   { $$ = *$2; PutBackInBody(); }
    | '(' error expect_id ';'       { $$ = SemVal{}; PutBack(); }
    | '(' error expect_id '='       { $$ = SemVal{}; PutBack(); }
    | '(' error expect_id '}'       { $$ = SemVal{}; PutBackInBody(); }
    ;

suffix_decls
    : %empty            { $$ = SemVal{}; }
    | suffix_decls suffix_decl
        { $$ = *$1;
            // A list's code is that of the suffix written last.
            // A function suffix after a function suffix: a function returning a function.
            if ($2->code == '(' && $1->outer == '(') ReportAtSpan($2->span, "ERR_C_FUNRETRUC");
            // An inner dimension left open: a[2][]; it is taken as one element.
            else if ($2->code == '[' && $2->bare && $1->code == '[') {
                ReportAtSpan($2->span, "ERR_C_ARRAYSIZEZERO");
                if ($2->ops) $2->ops->count = 1;
            }
            // The suffix written later is applied first.
            $$->ops = $1->ops;
            if ($2->ops) {
                $2->ops->next = $1->ops;
                $$->ops = $2->ops;
            }
            $$->span = Join($1->span, $2->span);
            if (!$1->outer) $$->outer = static_cast<char>($2->code);
            $$->code = $2->code;
        }
    ;

suffix_decl
    : '[' ']'                                           { $$ = *$1; $$->span = Join($1->span, $2->span); $$->bare = true; $$->ops = ArrayOp(0); }
    | '[' constant_expr ']'
        { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); $$->span = Join($1->span, $3->span); }
    | '[' error expect_const_expr ']'
        { $$ = *$1; $$->span = Join($1->span, $4->span); $$->bare = true; $$->ops = ArrayOp(0); }
    | '[' error expect_const_expr ';'
        { $$ = *$1; $$->span = Join($1->span, $3->span); $$->bare = true; $$->ops = ArrayOp(0); PutBack(); }
    | '[' constant_expr error expect_rsbrack ']'
        { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); $$->span = Join($1->span, $5->span); }
    | '[' constant_expr error expect_rsbrack ';'
        { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); $$->span = Join($1->span, $4->span); PutBack(); }
    | '[' error expect_const_expr '='
        { $$ = *$1; $$->span = Join($1->span, $3->span); $$->bare = true; $$->ops = ArrayOp(0); PutBack(); }
    | '[' error expect_const_expr '}'
        { $$ = *$1; $$->span = Join($1->span, $3->span); $$->bare = true; $$->ops = ArrayOp(0); PutBackInBody(); }
    | '[' constant_expr error expect_rsbrack '='
        { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); $$->span = Join($1->span, $4->span); PutBack(); }
    | '[' constant_expr error expect_rsbrack '}'
        { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); $$->span = Join($1->span, $4->span); PutBackInBody(); }
    | '(' begin_func_param ')'                          { $$ = *$1; $$->ops = EndParams($2); $$->span = Join($1->span, $3->span); }
    | '(' begin_func_param enter_param_scope parameter_id_list ')'
        { $$ = *$1; $$->ops = EndParams($2); $$->span = Join($1->span, $5->span); }
    | '(' begin_func_param error expect_type_spec ')'   { $$ = *$1; $$->ops = EndParams($2); $$->span = Join($1->span, $5->span); }
    | '(' begin_func_param error expect_type_spec ';'   { $$ = *$1; $$->ops = EndParams($2); PutBack(); }
    | '(' begin_func_param error expect_type_spec '}'   { $$ = *$1; $$->ops = EndParams($2); PutBackInBody(); }
    ;

begin_func_param
    : %empty    { $$ = SemVal{}; PushSpecifiers(); $$->code = OpenParameterList(); }
    ;

enter_param_scope
    : %empty    { $$ = SemVal{}; EnterParameterScope(); }
    ;

id_list
    : IDENTIFIER                    { OldStyleParameter($1); }
    | id_list ',' IDENTIFIER        { OldStyleParameter($3); }
    | IDENTIFIER error expect_comma_rbrack ','     { OldStyleParameter($1); PutBack(); }
    | IDENTIFIER error expect_comma_rbrack ')'     { OldStyleParameter($1); PutBack(); }
    | IDENTIFIER error expect_comma_rbrack ';'     { OldStyleParameter($1); PutBack(); Insert(')'); }
    | IDENTIFIER error expect_comma_rbrack '}'     { OldStyleParameter($1); Insert(';'); Insert(')'); }
    | id_list ',' error expect_type_spec ','        { PutBack(); }
    | id_list ',' error expect_type_spec ')'        { PutBack(); }
    | id_list ',' error expect_type_spec ';'        { PutBack(); Insert(')'); }
    | id_list ',' error expect_type_spec '}'        { Insert(';'); Insert(')'); }
    ;

parameter_id_list
    : id_list
    | parameter_list
    ;

parameter_list
    : parameters
    | parameters ',' ELLIPSIS       { EllipsisParameter($3->span); }
    | parameters ',' ELLIPSIS error expect_rbrack ')'   { EllipsisParameter($3->span); PutBack(); }
    | parameters ',' ELLIPSIS error expect_rbrack ';'   { EllipsisParameter($3->span); PutBack(); Insert(')'); }
    | parameters ',' ELLIPSIS error expect_rbrack '}'   { EllipsisParameter($3->span); Insert(';'); Insert(')'); }
    ;

parameters
    : parameter
    | parameters ',' parameter
    | parameters ',' error expect_type_spec ','     { PutBack(); }
    | parameters ',' error expect_type_spec ')'     { PutBack(); }
    | parameters ',' error expect_type_spec ';'     { PutBack(); Insert(')'); }
    | parameters ',' error expect_type_spec '}'     { Insert(';'); Insert(')'); }
    ;

parameter
    : declspecs endDeclSpec                 { DeclareParameter(*$1->specs, nullptr, nullptr); }
    | declspecs endDeclSpec initdecl        { DeclareInitializedParameter($1, $3); }
    | declspecs endDeclSpec initdecl error expect_comma_rbrack ','  { DeclareInitializedParameter($1, $3); PutBack(); }
    | declspecs endDeclSpec initdecl error expect_comma_rbrack ')'  { DeclareInitializedParameter($1, $3); PutBack(); }
    | declspecs endDeclSpec initdecl error expect_comma_rbrack ';'  { DeclareInitializedParameter($1, $3); PutBack(); Insert(')'); }
    | declspecs endDeclSpec initdecl error expect_comma_rbrack '}'  { DeclareInitializedParameter($1, $3); Insert(';'); Insert(')'); }
    | declspecs endDeclSpec abs_declarator  { DeclareAbstractParameter($1, $3); }
    ;

abs_declarator
    : abs_declarator_no_error
    | pointers direct_abs_decl error expect_comma_rbrack ','    { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); PutBack(); }
    | pointers direct_abs_decl error expect_comma_rbrack ')'    { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); PutBack(); }
    | pointers direct_abs_decl error expect_comma_rbrack ';'    { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); PutBack(); Insert(')'); }
    | pointers direct_abs_decl error expect_comma_rbrack '}'    { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); Insert(';'); Insert(')'); }
    | direct_abs_decl error expect_comma_rbrack ','             { PutBack(); }
    | direct_abs_decl error expect_comma_rbrack ')'             { PutBack(); }
    | direct_abs_decl error expect_comma_rbrack ';'             { PutBack(); Insert(')'); }
    | direct_abs_decl error expect_comma_rbrack '}'             { PutBack(); Insert(';'); Insert(')'); }
    ;

abs_declarator_no_error
    : pointers
    | pointers direct_abs_decl  { $$ = *$1; $$->ops = AppendTypeOps($1->ops, $2->ops); }
    | direct_abs_decl
    ;

direct_abs_decl
    : '(' abs_declarator_no_error ')'   { $$ = *$1; $$->ops = $2->ops; }
    | '(' abs_declarator_no_error error expect_rbrack ')'   { $$ = *$1; $$->ops = $2->ops; }
    | '(' abs_declarator_no_error error expect_rbrack ','   { $$ = *$1; $$->ops = $2->ops; PutBack(); }
    | '(' abs_declarator_no_error error expect_rbrack ';'   { $$ = *$1; $$->ops = $2->ops; PutBack(); Insert(')'); }
    | '(' abs_declarator_no_error error expect_rbrack '}'   { $$ = *$1; $$->ops = $2->ops; Insert(';'); Insert(')'); }
    | direct_abs_decl '[' ']'                   { $$ = *$1; $$->ops = AbstractArray($1->ops, Join($2->span, $3->span)); }
    | direct_abs_decl '[' constant_expr ']'     { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); }
    | direct_abs_decl '[' error expect_const_expr ']'                       { $$ = *$1; $$->ops = ArrayOp(0, $1->ops); }
    | direct_abs_decl '[' error expect_const_expr ')'                       { $$ = *$1; $$->ops = ArrayOp(0, $1->ops); PutBack(); }
    | direct_abs_decl '[' error expect_const_expr ','                       { $$ = *$1; $$->ops = ArrayOp(0, $1->ops); PutBack(); }
    | direct_abs_decl '[' error expect_const_expr ';'                       { $$ = *$1; $$->ops = ArrayOp(0, $1->ops); PutBack(); Insert(')'); }
    | direct_abs_decl '[' error expect_const_expr '}'                       { $$ = *$1; $$->ops = ArrayOp(0, $1->ops); Insert(';'); Insert(')'); }
    | direct_abs_decl '[' constant_expr error expect_rsbrack ']'            { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); }
    | direct_abs_decl '[' constant_expr error expect_rsbrack ')'            { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); PutBack(); }
    | direct_abs_decl '[' constant_expr error expect_rsbrack ','            { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); PutBack(); }
    | direct_abs_decl '[' constant_expr error expect_rsbrack ';'            { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); PutBack(); Insert(')'); }
    | direct_abs_decl '[' constant_expr error expect_rsbrack '}'            { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($3), $1->ops); Insert(';'); Insert(')'); }
    | direct_abs_decl '(' begin_func_param ')'
        { $$ = *$1; CheckAbstractFunction($1->ops, Join($2->span, $4->span)); $$->ops = EndParams($3, $1->ops); }
    | direct_abs_decl '(' begin_func_param enter_param_scope parameter_list ')'
        { $$ = *$1; $$->ops = EndParams($3, $1->ops); CheckAbstractFunction($1->ops, Join($2->span, $6->span)); }
    | direct_abs_decl '(' begin_func_param error expect_type_spec ')'           { $$ = *$1; $$->ops = EndParams($3, $1->ops); }
    | direct_abs_decl '(' begin_func_param error expect_type_spec ';'   { $$ = *$1; $$->ops = EndParams($3, $1->ops); PutBack(); Insert(')'); }
    | direct_abs_decl '(' begin_func_param error expect_type_spec ','   { $$ = *$1; $$->ops = EndParams($3, $1->ops); PutBack(); }
    | direct_abs_decl '(' begin_func_param error expect_type_spec '}'   { $$ = *$1; $$->ops = EndParams($3, $1->ops); Insert(';'); Insert(')'); }
    | '[' ']'                                   { $$ = *$1; $$->ops = ArrayOp(0); }
    | '[' error expect_const_expr ']'               { $$ = *$1; $$->ops = ArrayOp(0); }
    | '[' constant_expr ']'                     { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); }
    | '[' error expect_const_expr ')'               { $$ = *$1; $$->ops = ArrayOp(0); PutBack(); }
    | '[' error expect_const_expr ','               { $$ = *$1; $$->ops = ArrayOp(0); PutBack(); }
    | '[' error expect_const_expr ';'               { $$ = *$1; $$->ops = ArrayOp(0); PutBack(); Insert(')'); }
    | '[' error expect_const_expr '}'               { $$ = *$1; $$->ops = ArrayOp(0); Insert(';'); Insert(')'); }
    | '[' constant_expr error expect_rsbrack ']'    { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); }
    | '[' constant_expr error expect_rsbrack ')'    { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); PutBack(); }
    | '[' constant_expr error expect_rsbrack ','    { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); PutBack(); }
    | '[' constant_expr error expect_rsbrack ';'    { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); PutBack(); Insert(')'); }
    | '[' constant_expr error expect_rsbrack '}'    { $$ = *$1; $$->ops = ArrayOp(CheckArraySize($2)); Insert(';'); Insert(')'); }
    | '(' begin_func_param ')'                                                  { $$ = *$1; $$->ops = EndParams($2); }
    | '(' begin_func_param enter_param_scope parameter_list ')'                 { $$ = *$1; $$->ops = EndParams($2); }
    ;

inc_init_expr_lev
    : %empty    { $$ = SemVal{}; OpenInitGroup(); }
    ;

initializer
    : assign_expr                                   { $$ = *$1; AddInitItem($1); $$->nameSpan = $1->span; }
    | '{' inc_init_expr_lev init_lists '}'
        { $$ = *$1; CloseInitGroup(); $$->span = Join($1->span, $4->span); $$->nameSpan = $3->nameSpan; }
    | '{' inc_init_expr_lev init_lists ',' '}'
        { $$ = *$1; CloseInitGroup(); $$->span = Join($1->span, $5->span); $$->nameSpan = $3->nameSpan; }
    | '{' '}'                                       { $$ = *$1; $$->span = Join($1->span, $2->span); ReportEmptyInitializer($$->span); }
    | '{' inc_init_expr_lev init_lists error expect_init_expr '}'   { CloseInitGroup(); PutBackInBody(); }
    | '{' inc_init_expr_lev init_lists error expect_init_expr ';'   { CloseInitGroup(); PutBack(); }
    | error expect_init_expr ','    { PutBack(); }
    | error expect_init_expr ';'    { PutBack(); }
    | error expect_init_expr '}'    { PutBackInBody(); }
    ;

init_lists
    : initializer
    | init_lists ',' initializer
    ;

enter_struct
    : %empty    { $$ = SemVal{}; PushSpecifiers(); ++Specifiers().structDepth; $$->code = OpenStructBody(); }
    ;

struct_or_union_spec
    : struct_or_union IDENTIFIER    { $$ = *$1; $$->type = StructReference($1, $2, cspchar); }
    | struct_or_union IDENTIFIER '{' enter_struct members '}'
        { $$ = *$1; $$->type = StructDefinition($1, &*$2, $4->code); PopSpecifiers(); --Specifiers().structDepth; }
    | struct_or_union '{' enter_struct members '}'
        { $$ = *$1; $$->type = StructDefinition($1, nullptr, $3->code); PopSpecifiers(); --Specifiers().structDepth; }
    | struct_or_union '{' enter_struct '}'
        { $$ = *$1; $$->type = EmptyStructDefinition($1, nullptr, $3->code); PopSpecifiers(); --Specifiers().structDepth; }
    | struct_or_union IDENTIFIER '{' enter_struct '}'
        { $$ = *$1; $$->type = EmptyStructDefinition($1, &*$2, $4->code); PopSpecifiers(); --Specifiers().structDepth; }
    | struct_or_union error expect_id_lbrack '}'                { $$ = *$1; $$->type = nullptr; Insert(';'); }
    | struct_or_union error expect_id_lbrack ';'                { $$ = *$1; $$->type = nullptr; PutBack(); }
    ;

struct_or_union
    : STRUCT
    | UNION
    ;

members
    : member
    | members member
    ;

member
    : declspecs endDeclSpec struct_declarators ';'      { ClearSpecs(); }
    | error expect_decl_error ';'                       { ClearSpecs(); }
    | error expect_decl_error '}'                       { ClearSpecs(); PutBack(); }
    | declspecs endDeclSpec struct_declarators error expect_sem    { ClearSpecs(); }
    | declspecs endDeclSpec ';'                         { DeclareUnnamedMember(*$1->specs, $3->span); ClearSpecs(); }
    ;

struct_declarators
    : struct_declarator
    | struct_declarators ',' struct_declarator
    ;

struct_declarator
    : declarator                            { DeclareMember(Specifiers().kept, $1, nullptr); }
    | declarator ':' constant_expr          { DeclareMember(Specifiers().kept, $1, &*$3); }
    | declarator ':' struct_fieldmember_error   { DeclareMember(Specifiers().kept, $1, &*$3); }
    | ':' constant_expr                     { SemVal d{}; d.span = $1->span; DeclareMember(Specifiers().kept, d, &*$2); }
    | ':' struct_fieldmember_error          { SemVal d{}; d.span = $1->span; DeclareMember(Specifiers().kept, d, &*$2); }
    ;

// A width lost to a syntax error is one bit.
struct_fieldmember_error
    : error expect_const_expr ','   { $$ = *$1; IntConstant($$, $2->span, 1); PutBack(); }
    | error expect_const_expr ';'   { $$ = *$1; IntConstant($$, $2->span, 1); PutBack(); }
    | error expect_const_expr '}'   { $$ = *$1; IntConstant($$, $2->span, 1); PutBack(); }
    ;

reset_eval
    : %empty    { $$ = SemVal{}; $$->code = OpenEnumList(); }
    ;

enum_spec
    : ENUM IDENTIFIER                                       { $$ = *$1; $$->type = EnumReference($1->span, $2, cspchar); }
    | ENUM IDENTIFIER '{' reset_eval enumerators '}'        { $$ = *$1; $$->type = EnumDefinition($1->span, &*$2, $4->code); }
    | ENUM IDENTIFIER '{' reset_eval enumerators ',' '}'    { $$ = *$1; $$->type = EnumDefinition($1->span, &*$2, $4->code); }
    | ENUM '{' reset_eval enumerators '}'                   { $$ = *$1; $$->type = EnumDefinition($1->span, nullptr, $3->code); }
    | ENUM '{' reset_eval enumerators ',' '}'               { $$ = *$1; $$->type = EnumDefinition($1->span, nullptr, $3->code); }
    | ENUM error expect_id_lbrack '}'       { $$ = *$1; $$->type = nullptr; PutBackInBody(); }
    | ENUM error expect_id_lbrack ';'       { $$ = *$1; $$->type = nullptr; PutBack(); }
    ;

enumerators
    : enumerator
    | enumerators ',' enumerator
    ;

enumerator
    : IDENTIFIER                                        { DeclareEnumerator($1, nullptr); }
    | IDENTIFIER '=' constant_expr                      { DeclareEnumerator($1, &*$3); }
    | IDENTIFIER error expect_comma_asign ','           { DeclareEnumerator($1, nullptr); PutBack(); }
    | IDENTIFIER error expect_comma_asign '}'           { DeclareEnumerator($1, nullptr); PutBack(); }
    | IDENTIFIER error expect_comma_asign ';'           { DeclareEnumerator($1, nullptr); PutBack(); Insert('}'); }
    | IDENTIFIER '=' constant_expr error expect_comma_rbrack ','    { DeclareEnumerator($1, &*$3); PutBack(); }
    | IDENTIFIER '=' constant_expr error expect_comma_rbrack '}'    { DeclareEnumerator($1, &*$3); PutBack(); }
    | IDENTIFIER '=' constant_expr error expect_comma_rbrack ';'    { DeclareEnumerator($1, &*$3); PutBack(); Insert('}'); }
    | IDENTIFIER '=' error expect_const_expr ','        { DeclareEnumerator($1, nullptr); PutBack(); }
    | IDENTIFIER '=' error expect_const_expr '}'        { DeclareEnumerator($1, nullptr); PutBack(); }
    | IDENTIFIER '=' error expect_const_expr ';'        { DeclareEnumerator($1, nullptr); PutBack(); Insert('}'); }
    | error expect_id ','                               { PutBack(); }
    | error expect_id '}'                               { PutBack(); }
    | error expect_id ';'                               { PutBack(); Insert('}'); }
    ;

// A type name's specifiers are its own: the declaration around it (an array size, an initializer
// before a further declarator) keeps its specifiers for the declarators still to come.
enter_type_name
    : %empty
        {
            $$ = SemVal{};
            $$->specs = NewDeclSpecs(SourceSpan{});
            *$$->specs = Specifiers().kept;
            Specifiers().inTypeName = true;
        }
    ;

// $0 is the enter_type_name in front, which holds the specifiers of the declaration around.
type_name
    : declspecs endDeclSpec
        { $$ = *$1; LeaveTypeName(*$0); $$->type = DeclSpecsType(*$1->specs); }
    | declspecs endDeclSpec abs_declarator
        { $$ = *$1; LeaveTypeName(*$0); $$->type = ApplyTypeOps($3->ops, DeclSpecsType(*$1->specs), &$1->specs->span); }
    | declspecs endDeclSpec error expect_rbrack ')'
        { $$ = *$1; LeaveTypeName(*$0); $$->type = DeclSpecsType(*$1->specs); PutBack(); }
    | declspecs endDeclSpec error expect_rbrack ';'
        { $$ = *$1; LeaveTypeName(*$0); $$->type = DeclSpecsType(*$1->specs); PutBack(); Insert(')'); }
    | declspecs endDeclSpec error expect_rbrack '}'
        { $$ = *$1; LeaveTypeName(*$0); $$->type = DeclSpecsType(*$1->specs); PutBack(); Insert(';'); Insert(')'); }
    ;

enter_fun_scope
    : %empty
        { $$ = SemVal{};
            gScopeLevel = 1;
            SymbolRec* function = DeclareFunctionDefinition($0, Specifiers().kept);
            EnterFunctionScope(function, $0);
            MarkInterruptEntry(function, Specifiers().kept.attrs);
            CheckSpecifierAttributes(Specifiers().kept.attrs);
            BeginFunctionBody($0, !$0->bare && !$0->pointer && SpecsAreVoid($-2));
        }
    ;

fundef
    : declspecs endDeclSpec declarator enter_fun_scope compound_stmt
        { gScopeLevel = 0; EndFunctionBody(); SetFunctionEnd($5->span); LeaveFunctionScope(); }
    | declarator_no_error enter_fun_scope compound_stmt
        { gScopeLevel = 0; EndFunctionBody(); SetFunctionEnd($3->span); LeaveFunctionScope(); }
    | declarator_no_error error miss_type_storage ';'
    | declarator_no_error error miss_type_storage '}'
    ;

miss_type_storage
    : %empty    { $$ = SemVal{}; if ($-1->nameSpan.start.line) ReportAtSpan($-1->nameSpan, "ERR_C_MISSTYPESTORAGE"); }
    ;

/* Statements */

enter_scope
    : %empty    { $$ = SemVal{}; ++gScopeLevel; EnterBlockScope(); }
    ;

exit_scope
    : %empty    { $$ = SemVal{}; --gScopeLevel; LeaveBlockScope($0->span); }
    ;

compound_stmt
    : '{' '}'                                           { $$ = *$1; $$->span = Join($1->span, $2->span); }
    | '{' enter_scope block_item_list '}' exit_scope    { $$ = *$1; $$->span = Join($1->span, $4->span); }
    ;

block_item_list
    : block_item
    | block_item_list block_item
    ;

block_item
    : datadecl_no_error     { ClearSpecs(); }
    | statement
    ;

statement
    : IDENTIFIER ':' { DefineLabel($1); } statement
    | CASE constant_expr ':' stmtcase statement
    | CASE error ':' stmtcase statement
    | CASE case_error_token                             { CheckCaseLabel($1->span, nullptr); PutBack(); }
    | CASE constant_expr error ':'                      { Expect("ERR_C_EXPECTCOLON"); CheckCaseLabel($1->span, &*$2); }
    | CASE constant_expr case_error_token               { Expect("ERR_C_EXPECTCOLON"); CheckCaseLabel($1->span, &*$2); PutBack(); }
    | DEFAULT ':' { CheckDefaultLabel($1->span); } statement
    | DEFAULT case_error_token                          { CheckDefaultLabel($1->span); Expect("ERR_C_EXPECTCOLON"); PutBack(); }
    | ';'
    | expression ';'
    | expression error ';'                              { DropPending(); ReportAtSpan($1->span, "ERR_C_MISSSEM"); }
    | expression error '}'                              { DropPending(); ReportAtSpan($1->span, "ERR_C_MISSSEM"); PutBack(); }
    | IF '(' expression ')' statement %prec LOWER_ELSE
    | IF '(' expression ')' statement ELSE statement
    | IF error expect_lbrack ';'
    | IF error expect_lbrack '}'                        { PutBack(); }
    | IF error expect_lbrack '(' expression ')' statement %prec LOWER_ELSE
    | IF error expect_lbrack '(' expression ')' statement ELSE statement
    | IF '(' error expect_expr_error ';'
    | IF '(' error expect_expr_error '}'                { PutBack(); }
    | IF '(' error expect_expr_error ')' statement %prec LOWER_ELSE
    | IF '(' error expect_expr_error ')' statement ELSE statement
    | IF '(' expression error expect_rbrack ')' statement %prec LOWER_ELSE
    | IF '(' expression error expect_rbrack ')' statement ELSE statement
    | IF '(' expression error expect_rbrack ';'
    | IF '(' expression error expect_rbrack '}'         { PutBack(); }
    | SWITCH '(' expression ')' { CheckSwitchExpression($3); } statement                { EndSwitch(); }
    | SWITCH '(' error expect_expr_error ')' { BeginSwitch(); } statement               { EndSwitch(); }
    // A head cut short by a syntax error opens the switch as one on an int.
    | SWITCH '(' expression error expect_rbrack ')' { BeginSwitch(); } statement  { EndSwitch(); }
    | SWITCH error expect_lbrack '}'                    { PutBack(); }
    | SWITCH '(' error expect_expr_error '}'            { PutBack(); }
    | SWITCH '(' expression error expect_rbrack '}'     { PutBack(); }
    | WHILE '(' expression ')' { EnterLoop(); } statement                               { LeaveLoop(); }
    | WHILE error expect_lbrack '(' expression ')' { EnterLoop(); } statement           { LeaveLoop(); }
    | WHILE '(' error expect_expr_error ')' { EnterLoop(); } statement                  { LeaveLoop(); }
    | WHILE '(' expression error expect_rbrack ')' { EnterLoop(); } statement           { LeaveLoop(); }
    | WHILE error expect_lbrack ';'
    | WHILE '(' error expect_expr_error ';'
    | WHILE '(' expression error expect_rbrack ';'
    | WHILE error expect_lbrack '}'                     { PutBack(); }
    | WHILE '(' error expect_expr_error '}'             { PutBack(); }
    | WHILE '(' expression error expect_rbrack '}'      { PutBack(); }
    | DO enter_do_while_act statement WHILE '(' expression ')' ';'                      { LeaveLoop(); }
    | DO enter_do_while_act statement error                 { LeaveLoop(); Expect("ERR_C_EXPECTWHILE"); }
    | DO enter_do_while_act statement WHILE error expect_lbrack '(' expression ')' ';'  { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE error expect_lbrack ';'                     { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE '(' error expect_expr_error ')' ';'         { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE '(' error expect_expr_error ';'             { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE '(' expression error expect_rbrack ')' ';'  { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE '(' expression error expect_rbrack ';'      { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE '(' expression ')' error expect_sem ';'     { LeaveLoop(); }
    | DO enter_do_while_act statement WHILE error expect_lbrack '}'                     { LeaveLoop(); PutBack(); }
    | DO enter_do_while_act statement WHILE '(' error expect_expr_error '}'             { LeaveLoop(); PutBack(); }
    | DO enter_do_while_act statement WHILE '(' expression error expect_rbrack '}'      { LeaveLoop(); PutBack(); }
    | DO enter_do_while_act statement WHILE '(' expression ')' error expect_sem '}'     { LeaveLoop(); PutBack(); }
    | FOR '(' xexpression ';' xexpression ';' xexpression ')' { EnterLoop(); } statement     { LeaveLoop(); }
    | FOR error expect_lbrack '(' xexpression ';' xexpression ';' xexpression ')' { EnterLoop(); } statement  { LeaveLoop(); }
    | FOR '(' error expect_expr_error ')' { EnterLoop(); } statement                         { LeaveLoop(); }
    | FOR '(' expression error expect_sem ')' { EnterLoop(); } statement                     { LeaveLoop(); }
    | FOR '(' xexpression ';' xexpression ';' expression error expect_rbrack ')' { EnterLoop(); } statement   { LeaveLoop(); }
    | FOR '(' datadecl_no_error check_decl_in_for xexpression ';' xexpression ')' { EnterLoop(); } statement  { LeaveLoop(); }
    | FOR '(' datadecl_no_error check_decl_in_for xexpression ';' expression error expect_rbrack ')' { EnterLoop(); } statement  { LeaveLoop(); }
    | FOR error expect_lbrack '(' datadecl_no_error check_decl_in_for xexpression ';' xexpression ')' { EnterLoop(); } statement  { LeaveLoop(); }
    | FOR error expect_lbrack ';'
    | FOR '(' xexpression ';' xexpression ';' expression error expect_rbrack ';'
    | FOR '(' datadecl_no_error check_decl_in_for xexpression ';' expression error expect_rbrack ';'
    | FOR error expect_lbrack '}'                       { PutBack(); }
    | FOR '(' error expect_expr_error '}'               { PutBack(); }
    | FOR '(' expression error expect_sem '}'           { PutBack(); }
    | FOR '(' xexpression ';' xexpression ';' expression error expect_rbrack '}'  { PutBack(); }
    | FOR '(' datadecl_no_error check_decl_in_for xexpression ';' expression error expect_rbrack '}'  { PutBack(); }
    | BREAK ';'                                         { CheckBreak($1->span); }
    | BREAK error expect_sem ';'                        { CheckBreak($1->span); }
    | BREAK error expect_sem '}'                        { CheckBreak($1->span); PutBack(); }
    | CONTINUE ';'                                      { CheckContinue($1->span); }
    | CONTINUE error expect_sem ';'                     { CheckContinue($1->span); }
    | CONTINUE error expect_sem '}'                     { CheckContinue($1->span); PutBack(); }
    | GOTO IDENTIFIER ';'                               { UseLabel($2); }
    | GOTO error expect_id IDENTIFIER ';'               { UseLabel($4); }
    | GOTO IDENTIFIER error expect_sem ';'              { UseLabel($2); }
    | GOTO IDENTIFIER error expect_sem '}'              { UseLabel($2); PutBack(); }
    | GOTO error expect_id ';'
    | GOTO error expect_id '}'                          { PutBack(); }
    | RETURN xexpression ';'                            { CheckReturn(Join($1->span, $3->span), &*$2); }
    | RETURN expression error expect_sem ';'            { CheckReturn(Join($1->span, $2->span), &*$2); }
    | RETURN expression error expect_sem '}'            { CheckReturn(Join($1->span, $2->span), &*$2); PutBack(); }
    | RETURN error expect_expr_error ';'                { CheckReturn($1->span, nullptr); }
    | RETURN error expect_expr_error '}'                { CheckReturn($1->span, nullptr); PutBack(); }
    | asm_statement_V3
    | compound_stmt
    | error expect_stmt ';'
    | error expect_stmt '}'
    ;

stmtcase
    : %empty    { $$ = SemVal{}; CheckCaseLabel($-2->span, &*$-1); }
    ;

enter_do_while_act
    : %empty    { $$ = SemVal{}; ++LoopDepth(); }
    ;

check_decl_in_for
    : %empty    { $$ = SemVal{}; ReportAtSpan($0->span, "ERR_C_DECLINFOR"); }
    ;

case_error_token
    : error '}'
    | error CASE
    | error DEFAULT
    ;

asm_statement_V3
    : ASM type_qual '(' asm_argument ')' ';'
    | ASM '(' asm_argument ')' ';'
    | ASM '(' error param_error ')' ';'
    | ASM '(' asm_argument ')' error expect_sem ';'
    | ASM '(' asm_argument ')' error expect_sem '}'     { PutBack(); }
    | ASM error expect_lbrack '(' asm_argument ')' ';'
    | ASM error expect_lbrack ';'
    | ASM error expect_lbrack '}'                       { PutBack(); }
    | ASM '(' error param_error ';'
    | ASM '(' error param_error '}'                     { PutBack(); }
    | ASM type_qual error expect_lbrack '(' asm_argument ')' ';'
    | ASM type_qual error expect_lbrack ';'
    | ASM type_qual error expect_lbrack '}'             { PutBack(); }
    | ASM type_qual '(' error param_error ')' ';'
    | ASM type_qual '(' error param_error ';'
    | ASM type_qual '(' error param_error '}'           { PutBack(); }
    | ASM type_qual '(' asm_argument ')' error expect_sem ';'
    | ASM type_qual '(' asm_argument ')' error expect_sem '}'   { PutBack(); }
    ;

asm_argument
    : string_list
    | string_list ':' asm_operands
    | string_list ':' asm_operands ':' asm_operands
    ;

asm_operands
    : %empty { $$ = SemVal{}; }
    | non_empty_asm_operands
    ;

non_empty_asm_operands
    : asm_operand
    | non_empty_asm_operands ',' asm_operand
    ;

asm_operand
    : string_list '(' xexpression ')'
    | IDENTIFIER string_list '(' xexpression ')'
    ;

/* Expressions */

xexpression
    : %empty        { $$ = SemVal{}; }
    | expression
    ;

// An expression never starts with an error: in a state that expects one after an error of its
// own (an argument list's ", )"), an error-first form would take every later token as part of
// that error and the rest of the unit would be lost.
expression
    : assign_expr
    | expression ',' assign_expr        { $$ = *$1; CommaExpr($$, $1, $2->span, $3); }
    | expression ',' error expect_expr_error assign_expr    { $$ = *$1; CommaExpr($$, $1, $2->span, $5); }
    | expression ',' error expect_expr_error ';'        { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | expression ',' error expect_expr_error '}'        { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    ;

assign_expr
    : unary_expr assign_operator assign_expr        { $$ = *$1; AssignExpr($$, $1, $2->code, $2->span, $3); }
    | unary_expr assign_operator error expect_expr_error ';'    { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | unary_expr assign_operator error expect_expr_error '}'    { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | condition_expr
    ;

assign_operator
    : '=' | MUL_ASSIGN | DIV_ASSIGN | MOD_ASSIGN | ADD_ASSIGN | SUB_ASSIGN
    | LEFT_ASSIGN | RIGHT_ASSIGN | AND_ASSIGN | XOR_ASSIGN | OR_ASSIGN
    ;

condition_expr
    : binary_expr '?' expression ':' condition_expr     { $$ = *$1; ConditionalExpr($$, $1, $2->span, $3, $4->span, $5); }
    | binary_expr '?' expression error expect_colon_error ':' condition_expr  { $$ = *$1; ConditionalExpr($$, $1, $2->span, $3, $6->span, $7); }
    | binary_expr '?' expression error expect_colon_error ';'   { $$ = *$3; $$->span = Join($1->span, $5->span); PutBack(); }
    | binary_expr '?' error expect_expr_error ';'       { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '?' error expect_expr_error '}'       { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '?' expression error expect_colon_error '}'   { $$ = *$3; $$->span = Join($1->span, $5->span); PutBack(); Insert(';'); }
    | binary_expr '?' expression ':' error expect_expr_error ';'   { $$ = *$3; $$->span = Join($1->span, $6->span); PutBack(); }
    | binary_expr '?' expression ':' error expect_expr_error '}'   { $$ = *$3; $$->span = Join($1->span, $6->span); PutBack(); Insert(';'); }
    | binary_expr '?' error expect_expr_error ':' condition_expr { $$ = *$6; $$->span = Join($1->span, $6->span); }
    | binary_expr
    ;

binary_expr
    : unary_expr
    | binary_expr OR_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, OR_OP, $2->span, $3); }
    | binary_expr OR_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr OR_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr AND_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, AND_OP, $2->span, $3); }
    | binary_expr AND_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr AND_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '|' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '|', $2->span, $3); }
    | binary_expr '|' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '|' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '^' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '^', $2->span, $3); }
    | binary_expr '^' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '^' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '&' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '&', $2->span, $3); }
    | binary_expr '&' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '&' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr EQ_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, EQ_OP, $2->span, $3); }
    | binary_expr EQ_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr EQ_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr NE_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, NE_OP, $2->span, $3); }
    | binary_expr NE_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr NE_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '<' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '<', $2->span, $3); }
    | binary_expr '<' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '<' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '>' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '>', $2->span, $3); }
    | binary_expr '>' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '>' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr LE_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, LE_OP, $2->span, $3); }
    | binary_expr LE_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr LE_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr GE_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, GE_OP, $2->span, $3); }
    | binary_expr GE_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr GE_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr LEFT_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, LEFT_OP, $2->span, $3); }
    | binary_expr LEFT_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr LEFT_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr RIGHT_OP binary_expr   { $$ = *$1; BinaryExpr($$, $1, RIGHT_OP, $2->span, $3); }
    | binary_expr RIGHT_OP error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr RIGHT_OP error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '+' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '+', $2->span, $3); }
    | binary_expr '+' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '+' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '-' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '-', $2->span, $3); }
    | binary_expr '-' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '-' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '*' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '*', $2->span, $3); }
    | binary_expr '*' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '*' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '/' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '/', $2->span, $3); }
    | binary_expr '/' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '/' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    | binary_expr '%' binary_expr   { $$ = *$1; BinaryExpr($$, $1, '%', $2->span, $3); }
    | binary_expr '%' error expect_expr_error ';'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); }
    | binary_expr '%' error expect_expr_error '}'   { $$ = *$1; $$->span = Join($1->span, $4->span); PutBack(); Insert(';'); }
    ;

unary_expr
    : unary_operator unary_expr                         { $$ = *$1; UnaryExpr($$, $1, $2); }
    | unary_operator error expect_expr_error ';'        { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $3->span); }
    | unary_operator error expect_expr_error '}'        { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $3->span); }
    | unary_operator error expect_expr_error unary_expr { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $3->span); }
    | '(' enter_type_name type_name ')' unary_expr      { $$ = *$1; CastExpr($$, $3->type, $5, Join($1->span, $4->span)); }
    | SIZEOF unary_expr                                 { $$ = *$1; SizeofExpr($$, $2, $1->span); }
    | SIZEOF '(' enter_type_name type_name ')' %prec SIZEOFCASTEXPR
        { $$ = *$1; SizeofTypeExpr($$, $4->type, Join($2->span, $5->span), $1->span); }
    | SIZEOF error sizeof_error ';'                     { $$ = *$1; IntConstant($$, Join($1->span, $3->span), 0); PutBack(); }
    | SIZEOF error sizeof_error '}'                     { $$ = *$1; IntConstant($$, Join($1->span, $3->span), 0); PutBack(); Insert(';'); }
    | postfix_expr
    ;

unary_operator
    : '&' | '*' | '+' | '-' | '~' | '!' | INC_OP | DEC_OP
    ;

postfix_expr
    : primary_expr
    | postfix_expr postfix_operator     { $$ = *$1; PostfixExpr($$, $1, $2); }
    ;

postfix_operator
    : '[' expression ']'                            { $$ = Suffix(EX_SUBSCRIPT, $2, Join($1->span, $3->span)); }
    | '[' error expect_expr_error ']'
        { $$ = *$1; IntConstant($$, $4->span, 0); $$ = Suffix(EX_SUBSCRIPT, $$, Join($1->span, $4->span)); }
    | '[' expression error expect_rsbrack ']'       { $$ = Suffix(EX_SUBSCRIPT, $2, Join($1->span, $5->span)); }
    | '[' expression error expect_rsbrack ';'       { $$ = Suffix(EX_SUBSCRIPT, $2, Join($1->span, $4->span)); PutBack(); }
    | '[' error expect_expr_error ';'
        { $$ = *$1; IntConstant($$, $3->span, 0); $$ = Suffix(EX_SUBSCRIPT, $$, Join($1->span, $3->span)); PutBack(); }
    | '[' error expect_expr_error '}'
        { $$ = *$1; IntConstant($$, $3->span, 0); $$ = Suffix(EX_SUBSCRIPT, $$, Join($1->span, $3->span)); PutBack(); Insert(';'); }
    | '[' expression error expect_rsbrack '}'       { $$ = Suffix(EX_SUBSCRIPT, $2, Join($1->span, $4->span)); PutBack(); Insert(';'); }
    | '(' error param_error ';'                     { $$ = CallSuffix(nullptr, true, Join($1->span, $3->span)); PutBack(); }
    | '(' error param_error '}'                     { $$ = CallSuffix(nullptr, true, Join($1->span, $3->span)); PutBack(); Insert(';'); }
    | '(' argument_expression_list ')'              { $$ = CallSuffix($2->args, false, Join($1->span, $3->span)); }
    | '(' error param_error ')'                     { $$ = CallSuffix(nullptr, true, Join($1->span, $4->span)); }
    | '(' argument_expression_list error expect_rbrack ')'  { $$ = CallSuffix($2->args, true, Join($1->span, $5->span)); }
    | '(' argument_expression_list error expect_rbrack ';'  { $$ = CallSuffix($2->args, true, Join($1->span, $4->span)); PutBack(); }
    | '(' argument_expression_list error expect_rbrack '}'  { $$ = CallSuffix($2->args, true, Join($1->span, $4->span)); PutBack(); Insert(';'); }
    | '(' ')'                                       { $$ = CallSuffix(nullptr, false, Join($1->span, $2->span)); }
    | '.' IDENTIFIER                                { $$ = MemberSuffix('.', $2, Join($1->span, $2->span)); }
    | '.' error expect_id ';'                       { $$ = MemberSuffix('.', SemVal{}, Join($1->span, $3->span)); PutBack(); }
    | '.' error expect_id IDENTIFIER                { $$ = MemberSuffix('.', $4, Join($1->span, $4->span)); }
    | '.' error expect_id '}'                       { $$ = MemberSuffix('.', SemVal{}, Join($1->span, $3->span)); PutBack(); Insert(';'); }
    | PTR_OP IDENTIFIER                             { $$ = MemberSuffix(PTR_OP, $2, Join($1->span, $2->span)); }
    | PTR_OP error expect_id ';'                    { $$ = MemberSuffix(PTR_OP, SemVal{}, Join($1->span, $3->span)); PutBack(); }
    | PTR_OP error expect_id IDENTIFIER             { $$ = MemberSuffix(PTR_OP, $4, Join($1->span, $4->span)); }
    | PTR_OP error expect_id '}'                    { $$ = MemberSuffix(PTR_OP, SemVal{}, Join($1->span, $3->span)); PutBack(); Insert(';'); }
    | INC_OP
    | DEC_OP
    ;

argument_expression_list
    : assign_expr                                   { $$ = *$1; $$->args = NewArgumentList(); $$->args->push_back($1); }
    | argument_expression_list ',' assign_expr      { $$ = *$1; $$->args->push_back($3); }
    ;

primary_expr
    : IDENTIFIER                                    { $$ = *$1; IdentifierExpr($$, $1, cspchar != CSPEMPTY ? cspchar : PeekNextChar()); }
    | CONSTANT
    | string_list
    | '(' expression ')'                            { $$ = *$2; $$->span = Join($1->span, $3->span); }
    | '(' error expect_expr_error ')'               { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $4->span); }
    | '(' expression error expect_rbrack ')'        { $$ = *$2; $$->span = Join($1->span, $5->span); }
    | '(' expression error expect_rbrack ';'        { $$ = *$2; $$->span = Join($2->span, $4->span); PutBack(); }
    | '(' error expect_expr_error ';'               { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $3->span); PutBack(); }
    | '(' error expect_expr_error '}'               { $$ = *$1; DefaultExpr($$); $$->span = Join($1->span, $3->span); PutBack(); Insert(';'); }
    | '(' expression error expect_rbrack '}'        { $$ = *$2; $$->span = Join($2->span, $4->span); PutBack(); Insert(';'); }
    ;

string_list
    : STRING                { $$ = *$1; StringExpr($$, nullptr, $1); }
    | string_list STRING    { $$ = *$1; StringExpr($$, &*$1, $2); }
    ;

constant_expr
    : condition_expr
    ;

/* Messages of the pending syntax error */

expect_id           : %empty { $$ = SemVal{}; $$->span = Expect(gScopeLevel == 0 && SpanIsUnset(Specifiers().kept.span) ? "ERR_C_EXPECTDECL" : "ERR_C_EXCEPTEDANID"); } ;
expect_rsbrack      : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTRSBRACK"); } ;
param_error         : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_PARAMERROR"); } ;
expect_expr_error   : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTEXPRESSION"); } ;
expect_rbrack       : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTRBRACK"); } ;
expect_lbrack       : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTLBRACK"); } ;
expect_sem          : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_MISSSEM"); } ;
expect_stmt         : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTDSTATEMENT"); } ;
sizeof_error        : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_SIZEOFERROR"); } ;
expect_colon_error  : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTCOLON"); } ;
expect_decl_error   : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTDECL"); } ;
v3_attrib_error     : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_V3ATTRI"); } ;
expect_const_expr   : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTCONSTEXPR2"); } ;
expect_init_expr    : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_INITERROR"); } ;
expect_type_spec    : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTTYPESPEC"); } ;
expect_comma_rbrack : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTCOMMARBRACK"); } ;
expect_id_lbrack    : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_STRUCTERROR"); } ;
expect_comma_asign  : %empty { $$ = SemVal{}; $$->span = Expect("ERR_C_EXPECTCOMMAASIGN"); } ;

%%

namespace {

Delivered Current() {
    Delivered d;
    d.code = 0;
    d.span = Scan().tokenSpan;
    d.constant = Constant();
    d.identifier = Scan().identifier;
    return d;
}

// A token read again puts its state back into the scanner's; one just read has it there already.
void Deliver(const Delivered& d, bool fromScanner = false) {
    gLast[1] = gLast[0];
    gLast[0] = d;
    if (!fromScanner) {
        Scan().tokenSpan = d.span;
        Constant() = d.constant;
        Scan().identifier = d.identifier;
    }
    SemVal& v = csplval.Fresh();
    v.span = d.span;
    v.name = d.code == IDENTIFIER || d.code == TYPE_NAME ? d.identifier : nullptr;
    v.code = d.code;
    if (d.code == CONSTANT || d.code == STRING) SetConstantValue(v, d.constant);
}

// The synchronising token is read again; a lookahead read after it follows it.
void PutBack() {
    if (cspchar != CSPEMPTY) {
        gQueue.push_front(gLast[0]);
        gQueue.push_front(gLast[1]);
        cspchar = CSPEMPTY;
    } else {
        gQueue.push_front(gLast[0]);
    }
}

void Insert(int c) {
    Delivered d{};
    d.code = c;
    d.span.start = {Scan().file, Scan().column, Scan().line};
    d.span.end = d.span.start;
    if (cspchar != CSPEMPTY) {
        gQueue.push_front(gLast[0]);
        cspchar = CSPEMPTY;
    }
    gQueue.push_front(d);
}

} // namespace

int csplex() {
    if (!gQueue.empty()) {
        Delivered d = gQueue.front();
        gQueue.pop_front();
        Deliver(d);
        return d.code;
    }
    int code = ScanToken();
    Delivered d = Current();
    d.code = code;
    Deliver(d, true);
    return code;
}

void csperror(const char* message) {
    if (std::strcmp(message, "memory exhausted") == 0) {
        ++ErrorCount();
        return;
    }
    ErrorCount() += 2;
    if (gPending) return;
    if (cspchar <= 0) {
        Coord at{Scan().file, Scan().column, Scan().line};
        gPendingSpan = {at, at};
    } else {
        gPendingSpan = gLast[0].span;
    }
    gPending = true;
}

namespace csense::fe {

int ParserScopeLevel() { return gScopeLevel; }

int PreviousTokenCode() { return gLast[0].code; }

bool TakeErrorSpan(SourceSpan& span) {
    if (!gPending) return false;
    gPending = false;
    span = gPendingSpan;
    return true;
}

int DriveParser() {
    gQueue.clear();
    gLast[0] = gLast[1] = Delivered{};
    gPending = false;
    gScopeLevel = 0;
    ResetStatementState();
    KeepOnlySemVal(nullptr);
    int result = cspparse();
    ReleaseSemVals();
    CheckEndOfUnit();
    return result;
}

} // namespace csense::fe
