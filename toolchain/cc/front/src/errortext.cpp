// The compiler's message table: every text kcc2 shows, by text id. Ids 2 to 80 are the embedded
// assembler's (usage, banner, listing header, statement and fatal errors); 100-150, 603-610 and
// 900-908 the preprocessor's; the rest the front end's and the driver's. The comment after a row
// names the codes a report raises it with. Texts keep C escapes; a text id the table lacks loads
// as an empty text.
//
// Only English is given: the Traditional Chinese table carries the same English texts, and a
// missing translation falls back to English, so both other columns stay empty.
#include "kcc/error.h"

namespace kcc {
namespace {

constexpr plat::StringRow kRows[] = {
    {2, "\n\t%d Errors\n"},
    {3, "usage: QASM [options] source, object, listing\n\n"},
    {4, "option:\n"},
    {5, "/chip=chip-name\n"},
    {6, "/dsymbol=value\n"},
    {7, "/iinclude-path\n"},
    {8, "/nolist\n"},
    {9, "/z\t\tdebug information\n"},
    {10, "/h /?\n"},
    {11, "\"\""},
    {12, "no1"},
    {13, "no2"},
    {14, "no3"},
    {15, "rep"},
    {16, "Undefined symbol"},
    {17, "res6"},
    {18, "res7"},
    {19, "res8"},
    {20, "res9"},
    {21, "Unexpected symbol"},
    {22, "Symbol already defined elsewhere"},
    {23, "Undefined symbol in EQU directive"},
    {24, "Expression syntax error"},
    {25, "Cross Assembler internal stack overflow"},
    {26, "res15"},
    {27, "Duplicated MACRO argument"},
    {28, "Syntax error in MACRO parameters"},
    {29, "Wrong number for parameters"},
    {30, "Redefined EQU"},
    {31, "Multiple sections defined"},
    {32, "DBIT can be used in data section only"},
    {33, "DB can be used in data section only"},
    {34, "res23"},
    {35, "Syntax error"},
    {36, "MACRO too deep"},
    {37, "INCLUDE too deep"},
    {38, "IF too deep"},
    {39, "ELSE without IF"},
    {40, "ELSE after ELSE"},
    {41, "ENDIF without IF"},
    {42, "Open conditional"},
    {43, "( expected"},
    {44, "ORG overlay"},
    {45, "Value out of range"},
    {46, "RAM-space limit exceeded"},
    {47, "ROM-space limit exceeded"},
    {48, "DC can be used in code section only"},
    {49, "End of file encountered in MACRO definition"},
    {50, "Constant expected"},
    {51, "Open procedure"},
    {52, "Block nesting error"},
    {53, "' expected"},
    {54, "Non-digit in number"},
    {55, "EXTERN needs an identifier"},
    {56, "Data type expected"},
    {57, "Unknown data type"},
    {58, "':' expected"},
    {59, "Too many local labels"},
    {60, "Redefined section in ROMBANK is inconsistent"},
    {61, "Bank out of range"},
    {62, "Section Undefined in ROMBANK directive"},
    {63, "Too many errors"},
    {64, "LABEL can be used in data section only"},
    {65, "ROMBANK/RAMBANK should be defined before SECTION is declared"},
    {66, "Record length overflow"},
    {67, "\"\""},
    {68, "\"File: %-12s  Varnel Cross-Assembler  %s      Page %d"},
    {70, "Version 3.00"},
    {71, "ZOR2.47"},
    {72, "Error(A4001) : Incorrect command line option '%s'\n"},
    {73, "Error(A4002) : Redefined symbol '%s'\n"},
    {74, "Error(A4003) : No source file name\n"},
    {75, "Error(A4004) : Incorrect command line syntax\n"},
    {76, "Error(A4005) : Unable to find file '%s'\n"},
    {77, "Error(A4006) : No .CHIP directive\n"},
    {78, "Error(A4007) : Bad instruction format file\n"},
    {79, "Error(A4008) : Cross Assembler internal fatal error\n"},
    {80, "Error(A4009) : Out of memory\n"},
    {100, "Unterminated conditional in #include"},  // error C1000
    {101, "Unterminated #if/#ifdef/#ifndef"},  // error C1001
    {102, "Unidentifiable control line"},  // error C1002
    {103, "Could not find include file %r"},  // error C1003
    {104, "Illegal operator * or & in #if/#elif"},  // error C1004
    {105, "Bad operator (%t) in #if/#elif"},  // error C1005
    {107, "#elif with no #if"},  // error C1007
    {108, "#elif after #else"},  // error C1008
    {109, "#else with no #if"},  // error C1009
    {110, "#else after #else"},  // error C1010
    {111, "#endif with no #if"},  // error C1011
    {112, "#define token is not a name"},  // error C1012
    {113, "#define token %t cannot be redefined"},  // error C1013
    {114, "Incorrect syntax for `defined'"},  // error C1014
    {115, "Bad syntax for control line"},  // error C1015
    {116, "Preprocessor control `%t' not yet implemented"},  // error C1016
    {117, "Duplicate macro argument"},  // error C1017
    {118, "Syntax error in macro parameters"},  // error C1018
    {119, "Macro redefinition of %t"},  // error C1019
    {120, "Disagreement in number of macro arguments"},  // error C1020
    {121, "EOF in macro argument list"},  // error C1021
    {122, "# not followed by macro parameter"},  // error C1022
    {123, "## occurs at border of replacement"},  // error C1023
    {124, "Macro argument is too long"},  // error C1024
    {125, "Unknown internal macro"},  // error C1025
    {126, "Unterminated string or char const"},  // error C1026
    {127, "Undefined expression value"},  // error C1027
    {128, "Bad ?: in #if/endif"},  // error C1028
    {130, "Bad number %t in #if/#elif"},  // error C1030
    {131, "Empty character constant"},  // error C1031
    {134, "String in #if/#elif"},  // error C1034
    {135, "Syntax error in #undef"},  // error C1035
    {136, "Syntax error in #else"},  // error C1036
    {137, "Syntax error in #line"},  // error C1037
    {138, "Syntax error in #ifdef/#ifndef"},  // error C1038
    {140, "Syntax error in #if/#elif"},  // error C1040
    {141, "Eval error (unknown operator)"},  // error C1041
    {142, "Syntax error in #include"},  // error C1042
    {143, "Syntax error in #if/#endif"},  // error C1043
    {144, "Syntax error in #endif"},  // error C1044
    {145, "Lexical error in preprocessor"},  // error C1045
    {146, "Internal error in #if/#elif"},  // error C1046
    {147, "EOF inside comment\n"},  // error C1047
    {148, "#error directive: %r"},  // error C1048
    {149, "#line specifies number out of range"},  // error C1049
    {150, "#warning directive: %r"},  // warning W1050
    {201, "unrecognized declaration\n"},  // error C2001
    {202, "invalid use of `%k'\n"},  // error C2002
    {204, "invalid use of `%k'\n"},  // error C2004
    {205, "invalid type specification\n"},  // error C2005
    {206, "invalid use of `typedef'\n"},  // error C2006
    {207, "missing identifier\n"},  // error C2007
    {208, "redeclaration of `%s'\n"},  // error C2008
    {209, "empty declaration\n"},  // error C2009
    {210, "invalid storage class `%k' for `%t%s'\n\n"},  // error C2010
    {211, "redeclaration of '%s' previously declared at %w\n"},  // error C2011
    {212, "redefinition of `%s' previously defined at %w\n"},  // error C2012
    {213, "illegal initialization for `%s'\n"},  // error C2013
    {214, "undefined size for `%t %s'\n"},  // error C2014
    {215, "extraneous identifier `%s'\n"},  // error C2015
    {216, "`%d' is an illegal array size\n"},  // error C2016
    {217, "illegal formal parameter types\n"},  // error C2017
    {218, "missing parameter type\n"},  // error C2018
    {219, "expecting an identifier\n"},  // error C2019
    {220, "extraneous old-style parameter list\n"},  // error C2020
    {221, "illegal initialization for parameter `%s'\n"},  // error C2021
    {222, "invalid %k field declarations\n"},  // error C2022
    {223, "missing %k tag\n"},  // error C2023
    {224, "`%t' is an illegal bit-field type\n"},  // error C2024
    {225, "`%d' is an illegal bit-field size\n"},  // error C2025
    {226, "field name missing\n"},  // error C2026
    {227, "`%t' is an illegal field type\n"},  // error C2027
    {228, "undefined size for field `%t %s'\n"},  // error C2028, warning W2028
    {229, "size of `%t' exceeds %d bytes\n"},  // error C2029
    {230, "illegal use of incomplete type `%t'\n"},  // error C2030
    {231, "conflicting argument declarations for function `%s'\n"},  // error C2031
    {232, "missing name for parameter %d in function `%s'\n"},  // error C2032
    {233, "undefined size for parameter `%t %s'\n"},  // error C2033
    {234, "declared parameter `%s' is missing\n"},  // error C2034
    {235, "undefined static `%t %s'\n"},  // error C2035
    {236, "undefined label `%s'\n"},  // error C2036
    {237, "expecting an enumerator identifier\n"},  // error C2037
    {238, "underflow in value for enumeration constant `%s'\n"},  // error C2038
    {239, "overflow in value for enumeration constant `%s'\n"},  // error C2038
    {240, "unknown enumeration `%s'\n"},  // error C2039
    {241, "type error in argument %d of the function %s; 'constant integer' cannot be a pointer\n"},  // error C2040
    {242, "type error in argument %d of the function %s; found `%t' expected `%t'\n"},  // error C2040, warning W2040
    {243, "type error in argument %d of the function %s; unsigned long constant integer needed. for example, 0x60\n"},  // error C2040
    {244, "type error in argument %d of the function %s; `%t' is illegal\n"},  // error C2040
    {245, "too many arguments in %s\n"},  // error C2041
    {246, "insufficient number of arguments to %s. %s needs one pointer argument\n"},  // error C2042
    {247, "insufficient number of arguments to %s. %s needs one unsigned long constant integer argument\n"},  // error C2042
    {248, "insufficient number of arguments to %s\n"},  // error C2042
    {249, "unknown size for type `%t'\n"},  // error C2043
    {250, "assignment to const identifier `%s'\n"},  // error C2044
    {251, "assignment to const location\n"},  // error C2045
    {252, "addressable object required\n"},  // error C2046
    {253, "operands of %s have illegal types `%t' and `%t'\n"},  // error C2047, warning W2047
    {254, "operand of unary %s has illegal type `%t'\n"},  // error C2048
    {255, "syntax error; found"},  // error C2049
    {256, " expecting `%k'\n"},  // a text piece
    {257, "too many errors\n"},  // error C2050
    {258, "skipping"},  // error C2051
    {259, " up to"},  // a text piece
    {260, "invalid operand of unary &; `%s' is declared register\n"},  // error C2053
    {261, "invalid type argument `%t' to `sizeof'\n"},  // error C2054
    {262, "`sizeof' applied to a bit field\n"},  // error C2055
    {263, "cast from `%t' to `%t' is illegal\n"},  // error C2056
    {264, "found `%t' expected a function\n"},  // error C2057
    {265, "field name expected\n"},  // error C2059
    {266, "left operand of -> has incompatible type `%t'\n"},  // error C2060
    {267, "illegal use of type name `%s'\n"},  // error C2061
    {268, "illegal use of `%k'\n"},  // error C2062
    {269, "illegal expression\n"},  // error C2063
    {270, "lvalue required\n"},  // error C2064
    {271, "unknown field `%s' of `%t'\n"},  // error C2065
    {272, "initializer must be constant\n"},  // error C2067
    {273, "cast from `%t' to `%t' is illegal in constant expressions\n"},  // no report uses it
    {274, "invalid initialization type; found `%t' expected `%t'\n"},  // error C2069, warning W2069
    {275, "unable to initialize undefined `%t'\n"},  // error C2070
    {276, "missing { in initialization of `%t'\n"},  // error C2071
    {277, "number of initializers not matched\n"},  // error C2072
    {278, "illegal character @\n"},  // error C2073
    {279, "invalid hexadecimal constant `%S'\n"},  // error C2074
    {280, "invalid binary constant `%S'\n"},  // error C2075
    {281, "invalid octal constant `%S'\n"},  // error C2076
    {282, "missing %c\n"},  // error C2077
    {283, "%s literal too long\n"},  // error C2078
    {284, "missing '\n"},  // error C2079
    {285, "illegal character `\\0%o'\n"},  // error C2080
    {286, "illegal character `%c'\n"},  // error C2080
    {287, "`%S' is a preprocessing number but an invalid %s constant\n"},  // error C2081
    {288, "invalid floating constant `%S'\n"},  // error C2082
    {289, "ill-formed hexadecimal escape sequence\n"},  // error C2083
    {290, "ill-formed hexadecimal escape sequence `\\x%c'\n"},  // error C2083
    {291, "integer expression must be constant\n"},  // error C2084
    {292, "illegal break statement\n"},  // error C2085
    {293, "illegal continue statement\n"},  // error C2086
    {294, "illegal case label\n"},  // error C2087
    {295, "case label must be a constant integer expression\n"},  // error C2088
    {296, "illegal default label\n"},  // error C2089
    {297, "extra default label\n"},  // error C2090
    {298, "extraneous return value\n"},  // error C2091
    {299, "missing label in goto\n"},  // error C2092
    {300, "unrecognized statement\n"},  // error C2093
    {301, "illegal statement termination\n"},  // error C2094
    {302, "redefinition of label `%s' previously defined at %w\n"},  // error C2095
    {303, "illegal type `%t' in switch expression\n"},  // error C2096
    {304, "duplicate case label `%d'\n"},  // error C2097
    {305, "illegal return type `%t'\n"},  // error C2098
    {306, "illegal return type; found `%t' expected `%t'\n"},  // error C2098
    {307, "type error: pointer expected\n"},  // error C2099
    {308, "too many initializers\n"},  // no report uses it
    {309, "the value '%d' of the argument exceeds the maximum '263690'\n"},  // error C2040
    {310, "'%s' : illeagal use of type '%t'\n"},  // error C2061
    {400, "illegal type `array of %t'\n"},  // error C2100
    {401, "missing array size\n"},  // error C2101
    {402, "type error:array expected\n"},  // error C2102
    {403, "illegal type `%k %t'\n"},  // error C2103
    {404, "type error: function expected\n"},  // error C2014, error C2104
    {405, "duplicate field name `%s' in `%t'\n"},  // error C2105
    {406, "illegal initialization of `extern %s'\n"},  // error C2106
    {407, "#endasm expected\n"},  // error C2107
    {408, "static variable can not be initialized \n"},  // error C2109
    {409, "variable with initialized value must be declared as constant\n"},  // error C2109
    {410, "ROM constant variable must be initialized\n"},  // error C2110
    {411, "constant variable must be declared as global\n"},  // no report uses it
    {412, "overflow in octal escape sequence\n"},  // error C2112
    {413, "bit variable can not be declared as constant\n"},  // error C2113
    {414, "bit variable '%s'should be declared in rambank 0\n"},  // error C2114
    {415, "unclosed comment"},  // error C2114
    {416, "illegal operation for bit variable\n"},  // error C2115
    {417, "bit pointer not allowed\n"},  // error C2116
    {418, "invalid pragma string `%s'\n"},  // error C2117
    {419, "bit member in structure not allowed\n"},  // error C2118
    {420, "ROM constant variable can not be declared as extern\n"},  // error C2119
    {421, "vector function must not have parameters\n"},  // error C2120
    {422, "vector function must be void type\n"},  // error C2121
    {423, "const string must be used in the C file having main function\n"},  // no report uses it
    {424, "array should specify the size\n"},  // error C2123
    {425, "size of `array of %t' exceeds %d bytes\n"},  // error C2124
    {426, "should specify ROM address\n"},  // error C2125
    {427, "RAM address '@' can not be used with constant variables\n"},  // error C2126
    {428, "variable with specific RAM address '@' should be declared as global\n"},  // error C2127
    {429, "left operand of . has incompatible type `%t'\n"},  // error C2128
    {430, "undeclared identifier `%s'\n"},  // error C2129
    {431, "rambank0 variable should locate at RAM bank 0\n"},  // error C2130
    {432, "more than 255 bytes in `%t'\n"},  // no report uses it
    {433, "invalid initial value\n"},  // error C2132
    {434, "bit array not allowed\n"},  // error C2133
    {435, "redefinition of vector `%s'\n"},  // error C2134
    {436, "invalid vector\n"},  // error C2135
    {437, "vecotr 0x%X is used\n"},  // error C2136
    {438, "syntax error; redundant tokens after #asm/#endasm\n"},  // error C2137
    {439, "in-line asm should be put within a function\n"},  // error C2138
    {440, "array size (%d) exceeds 255\n"},  // no report uses it
    {441, "the index exceeds the total elements of array"},  // error C2140
    {443, "Symbol '%s' should be defined as const\n"},  // error C2141
    {444, "divide or mod by zero\n"},  // error C2142
    {445, "Illegal ram bank number (%s) in #pragma rambank\n"},  // no report uses it
    {446, "The address 0x%x of variable (%s) is not in ram bank %d\n"},  // no report uses it
    {447, "Illegal #pragma identity (%s)\n"},  // no report uses it
    {448, "missing type specifier\n"},  // warning W2146
    {449, "RAM-space limit exceeded"},  // no report uses it
    {500, "internal error\n"},  // error C2200
    {501, "insufficient memory\n"},  // error C2201
    {502, "read error\n"},  // error C2202
    {503, "Insufficient memory for constant\n"},  // no report uses it
    {603, "Bad token %r produced by ##"},  // error C3003
    {604, "Bad digit in number %t"},  // error C3004
    {606, "Wide char constant value undefined"},  // error C3006
    {607, "Unknown preprocessor control %t"},  // error C3007
    {608, "Undefined escape in character constant"},  // error C3008
    {609, "Multibyte character constant undefined"},  // error C3009
    {610, "Character constant taken as not signed"},  // error C3010
    {701, "empty declaration\n"},  // warning W4001
    {702, "empty input file\n"},  // warning W4002
    {703, "missing prototype\n"},  // warning W4003
    {704, "missing prototype for `%s'\n"},  // warning W4003
    {705, "inconsistent linkage for `%s' previously declared at %w\n"},  // warning W4004
    {706, "declaration of `%s' does not match previous declaration at %w\n"},  // warning W4006
    {708, "register declaration ignored for `%t%s\n"},  // warning W4008
    {709, "extraneous 0-width bit field `%t %s' ignored\n"},  // warning W4009
    {710, "more than 127 fields in `%t'\n"},  // warning W4010
    {711, "more than 31 parameters in function `%s'\n"},  // warning W4011
    {712, "old-style function definition for `%s'\n"},  // warning W4012
    {713, "compatibility of `%t' and `%t' is compiler dependent\n"},  // warning W4013
    {714, "`%t %s()' is a non-ANSI definition\n"},  // warning W4014
    {715, "`%s' is a non-ANSI definition\n"},  // warning W4014
    {716, "missing return value\n"},  // warning W4015
    {717, "static `%t %s' is not referenced\n"},  // warning W4016
    {718, "parameter `%t %s' is not referenced\n"},  // warning W4017
    {719, "local `%t %s' is not referenced\n"},  // warning W4018
    {720, "register declaration ignored for `%t %s'\n"},  // warning W4019
    {721, "more than 127 enumeration constants in `%t'\n"},  // warning W4020
    {722, "non-ANSI trailing comma in enumerator list\n"},  // warning W4021
    {723, "more than 31 arguments in a call to %s\n"},  // warning W4022
    {724, "assignment between `%t' and `%t' is compiler-dependent\n"},  // warning W4023
    {725, "%s used in a conditional expression\n"},  // warning W4024
    {726, "conversion from `%t' to `%t' is compiler dependent\n"},  // warning W4026
    {727, "`%t' used as an lvalue\n"},  // warning W4027
    {728, "conversion from `%t' to `%t' is undefined\n"},  // warning W4028
    {729, "more than 511 external identifiers\n"},  // warning W4029
    {730, "initializer exceeds bit-field width\n"},  // warning W4030
    {731, "missing \\\" in preprocessor line\n"},  // warning W4031
    {733, "unrecognized control line\n"},  // warning W4033
    {734, "more than 509 characters in a string literal\n"},  // warning W4034
    {735, "%s literal contains non-portable characters\n"},  // warning W4035
    {736, "excess characters in multi byte character literal `%S' ignored\n"},  // warning W4036
    {737, "overflow in constant `%S'\n"},  // warning W4037
    {738, "overflow in floating constant `%S'\n"},  // warning W4038
    {739, "overflow in hexadecimal escape sequence\n"},  // warning W4039
    {741, "unrecognized character escape sequence\n"},  // warning W4041
    {742, "overflow in constant expression\n"},  // warning W4042
    {743, "result of unsigned comparison is constant\n"},  // warning W4043
    {744, "shifting an `%t' by %d bits is undefined\n"},  // warning W4044
    {745, "unreachable code\n"},  // warning W4045
    {746, "more than 15 levels of nested statements\n"},  // warning W4046
    {747, "switch statement with no cases\n"},  // warning W4047
    {748, "more than 257 cases in a switch\n"},  // warning W4048
    {749, "switch generates a huge table\n"},  // warning W4049
    {750, "pointer to a %s is an illegal return value\n"},  // warning W4050
    {751, "pointer to %s `%s' is an illegal return value\n"},  // warning W4050
    {752, "source code specifies an infinite loop\n"},  // warning W4051
    {753, "more than 127 identifiers declared in a block\n"},  // warning W4052
    {754, "reference to `%t' elided\n"},  // warning W4053
    {755, "reference to `volatile %t' elided\n"},  // warning W4054
    {756, "declaring type array of %t' is undefined\n"},  // warning W4055
    {757, "qualified function type ignored\n"},  // warning W4056
    {758, "unnamed %k in prototype\n"},  // warning W4057
    {759, "The data type of '%s' and '%s' mismatched\n"},  // error C4058
    {760, "The Interrupt Service Routine (%s) has not been defined in this file\n"},  // error C4059
    {761, "Illegal data type '%t' for 'constant'. 'int' or 'unsigned int' is allowed\n"},  // error C4060
    {762, "Array with 3 dimensions or more dimensions is not supported\n"},  // error C4061
    {763, "Unary minus operator applied to unsigned variables, the result still unsigned\n"},  // warning W4025
    {800, "The function called by ISR should be written in assembly\n"},  // warning W4100
    {900, "#if too deeply nested"},  // error C5000
    {901, "Out of memory from malloc"},  // error C5001
    {902, "Illegal -D or -U argument %r"},  // error C5002
    {903, "Too many macro arguments"},  // error C5003
    {904, "EOF in string or char constant"},  // error C5004
    {905, "#include too deeply nested"},  // error C5005
    {906, "Too many -I directives"},  // error C5006
    {907, "Unable to open input file %s"},  // error C5007
    {908, "Unable to open output file %s"},  // error C5008
    {909, "implicit conversion of float to integer \n"},  // warning W5009
    {910, "missing pragma keyword\n"},  // error C2117
    {911, "the size of array of pointer to function is more than 255 bytes "},  // error C2016
    {1000, "internal error\n"},  // error C0
    {1001, "too many source lines(0~32767)\n"},  // error C1
    {1002, "function not supported yet\n"},  // error C6001
    {1003, "Statement is not supported yet - no function name\n"},  // error C6002
    {1004, "Statement is not supported yet - no rule\n"},  // error C6003
    {1005, "Statement is not supported yet - parsing error\n"},  // error C6004
    {1006, "Statement is not supported yet - STATIC in expect( ) \n"},  // no report uses it
    {1007, "Statement is not supported yet - fatal( ) \n"},  // error C6006
    {1008, "function is not supported yet - IOCALLU1 \n"},  // error C6007
    {1009, "function is not supported yet - chkstack( ) \n"},  // error C6008
    {1010, "total array size can not exceed 256 bytes"},  // no report uses it
    {2000, ": illegal option -- %c\n"},  // no report uses it
    {2001, ": option requires an argument -- %c\n"},  // no report uses it
    {2002, "%d: Variable declaration with initialized value must be declared as constant\n"},  // no report uses it
    {2003, "a function"},  // a text piece
    {2004, "Invalid option. Type qc /? or /h for option information\n"},  // no report uses it
    {2005, "Open source %s file error\n"},  // no report uses it
    {2006, "No specified source file\n"},  // no report uses it
    {2007, "Open output %s file error\n"},  // no report uses it
    {2008, "Open error log file error\n"},  // no report uses it
    {2009, "' parameter"},  // a text piece
    {2010, "string"},  // a text piece
    {2011, "character"},  // a text piece
    {2012, "parameter"},  // a text piece
    {2013, "local"},  // a text piece
    {2014, "No batch file name"},  // printed by the driver
    {2015, "Batch file %s open error"},  // printed by the driver
    {2016, "const varibale shoud be initialized\n"},  // error C6010
};

constexpr plat::StringTable kTable(kRows);

} // namespace

const plat::StringTable& MessageTable() { return kTable; }

} // namespace kcc
