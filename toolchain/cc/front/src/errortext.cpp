// The compiler's message table: every text kcc2 shows, by text id. Ids 2 to 80 are the embedded
// assembler's (usage, banner, listing header, statement and fatal errors); 100-150, 603-610 and
// 900-908 the preprocessor's; the rest the front end's and the driver's. The comment after a row
// names the codes a report raises it with. Texts keep C escapes; a text id the table lacks loads
// as an empty text.
//
// The Traditional Chinese table carries the same English texts, so that column stays empty (a
// missing translation falls back to English); the Simplified Chinese column holds the translations.
// A translation keeps the conversions of the English text in the same order, since the arguments
// follow the English order. Placeholders, version tags and option-syntax lines have no translation.
#include "kcc/error.h"

namespace kcc {
namespace {

constexpr plat::StringRow kRows[] = {
    {2, "\n\t%d Errors\n", nullptr, "\n\t%d 个错误\n"},
    {3, "usage: QASM [options] source, object, listing\n\n",
     nullptr, "用法: QASM [选项] 源文件, 目标文件, 列表文件\n\n"},
    {4, "option:\n", nullptr, "选项:\n"},
    {5, "/chip=chip-name\n", nullptr, "/chip=芯片名称\n"},
    {6, "/dsymbol=value\n", nullptr, "/d符号=值\n"},
    {7, "/iinclude-path\n", nullptr, "/i包含文件路径\n"},
    {8, "/nolist\n"},
    {9, "/z\t\tdebug information\n", nullptr, "/z\t\t调试信息\n"},
    {10, "/h /?\n"},
    {11, "\"\""},
    {12, "no1"},
    {13, "no2"},
    {14, "no3"},
    {15, "rep"},
    {16, "Undefined symbol", nullptr, "未定义的符号"},
    {17, "res6"},
    {18, "res7"},
    {19, "res8"},
    {20, "res9"},
    {21, "Unexpected symbol", nullptr, "不应出现的符号"},
    {22, "Symbol already defined elsewhere", nullptr, "符号已在别处定义"},
    {23, "Undefined symbol in EQU directive", nullptr, "EQU 指令中有未定义的符号"},
    {24, "Expression syntax error", nullptr, "表达式语法错误"},
    {25, "Cross Assembler internal stack overflow", nullptr, "交叉汇编器内部堆栈溢出"},
    {26, "res15"},
    {27, "Duplicated MACRO argument", nullptr, "MACRO 参数重复"},
    {28, "Syntax error in MACRO parameters", nullptr, "MACRO 参数语法错误"},
    {29, "Wrong number for parameters", nullptr, "参数数目错误"},
    {30, "Redefined EQU", nullptr, "EQU 重复定义"},
    {31, "Multiple sections defined", nullptr, "段重复定义"},
    {32, "DBIT can be used in data section only", nullptr, "DBIT 只能用于数据段"},
    {33, "DB can be used in data section only", nullptr, "DB 只能用于数据段"},
    {34, "res23"},
    {35, "Syntax error", nullptr, "语法错误"},
    {36, "MACRO too deep", nullptr, "MACRO 嵌套过深"},
    {37, "INCLUDE too deep", nullptr, "INCLUDE 嵌套过深"},
    {38, "IF too deep", nullptr, "IF 嵌套过深"},
    {39, "ELSE without IF", nullptr, "ELSE 没有对应的 IF"},
    {40, "ELSE after ELSE", nullptr, "ELSE 之后又出现 ELSE"},
    {41, "ENDIF without IF", nullptr, "ENDIF 没有对应的 IF"},
    {42, "Open conditional", nullptr, "条件汇编块未结束"},
    {43, "( expected", nullptr, "缺少 ("},
    {44, "ORG overlay", nullptr, "ORG 地址重叠"},
    {45, "Value out of range", nullptr, "数值超出范围"},
    {46, "RAM-space limit exceeded", nullptr, "超出 RAM 空间限制"},
    {47, "ROM-space limit exceeded", nullptr, "超出 ROM 空间限制"},
    {48, "DC can be used in code section only", nullptr, "DC 只能用于代码段"},
    {49, "End of file encountered in MACRO definition", nullptr, "MACRO 定义中遇到文件结尾"},
    {50, "Constant expected", nullptr, "需要常数"},
    {51, "Open procedure", nullptr, "过程未结束"},
    {52, "Block nesting error", nullptr, "块嵌套错误"},
    {53, "' expected", nullptr, "缺少 '"},
    {54, "Non-digit in number", nullptr, "数字中有非数字字符"},
    {55, "EXTERN needs an identifier", nullptr, "EXTERN 需要标识符"},
    {56, "Data type expected", nullptr, "需要数据类型"},
    {57, "Unknown data type", nullptr, "未知的数据类型"},
    {58, "':' expected", nullptr, "缺少 ':'"},
    {59, "Too many local labels", nullptr, "局部标号过多"},
    {60, "Redefined section in ROMBANK is inconsistent", nullptr, "ROMBANK 中重新定义的段不一致"},
    {61, "Bank out of range", nullptr, "Bank 编号超出范围"},
    {62, "Section Undefined in ROMBANK directive", nullptr, "ROMBANK 指令中的段未定义"},
    {63, "Too many errors", nullptr, "错误过多"},
    {64, "LABEL can be used in data section only", nullptr, "LABEL 只能用于数据段"},
    {65, "ROMBANK/RAMBANK should be defined before SECTION is declared",
     nullptr, "ROMBANK/RAMBANK 必须在声明 SECTION 之前定义"},
    {66, "Record length overflow", nullptr, "记录长度溢出"},
    {67, "\"\""},
    {68, "\"File: %-12s  Varnel Cross-Assembler  %s      Page %d",
     nullptr, "\"文件: %-12s  Varnel 交叉汇编器  %s      第 %d 页"},
    {70, "Version 3.00", nullptr, "版本 3.00"},
    {71, "ZOR2.47"},
    {72, "Error(A4001) : Incorrect command line option '%s'\n",
     nullptr, "Error(A4001) : 不正确的命令行选项 '%s'\n"},
    {73, "Error(A4002) : Redefined symbol '%s'\n", nullptr, "Error(A4002) : 重复定义的符号 '%s'\n"},
    {74, "Error(A4003) : No source file name\n", nullptr, "Error(A4003) : 未指定源文件名\n"},
    {75, "Error(A4004) : Incorrect command line syntax\n", nullptr, "Error(A4004) : 命令行语法错误\n"},
    {76, "Error(A4005) : Unable to find file '%s'\n", nullptr, "Error(A4005) : 找不到文件 '%s'\n"},
    {77, "Error(A4006) : No .CHIP directive\n", nullptr, "Error(A4006) : 缺少 .CHIP 指令\n"},
    {78, "Error(A4007) : Bad instruction format file\n", nullptr, "Error(A4007) : 指令格式文件错误\n"},
    {79, "Error(A4008) : Cross Assembler internal fatal error\n",
     nullptr, "Error(A4008) : 交叉汇编器内部严重错误\n"},
    {80, "Error(A4009) : Out of memory\n", nullptr, "Error(A4009) : 内存不足\n"},
    {100, "Unterminated conditional in #include", nullptr, "#include 文件中的条件编译未结束"},  // error C1000
    {101, "Unterminated #if/#ifdef/#ifndef", nullptr, "#if/#ifdef/#ifndef 未结束"},  // error C1001
    {102, "Unidentifiable control line", nullptr, "无法识别的控制行"},  // error C1002
    {103, "Could not find include file %r", nullptr, "找不到包含文件 %r"},  // error C1003
    {104, "Illegal operator * or & in #if/#elif",
     nullptr, "#if/#elif 中的运算符 * 或 & 不合法"},  // error C1004
    {105, "Bad operator (%t) in #if/#elif", nullptr, "#if/#elif 中的运算符 (%t) 有误"},  // error C1005
    {107, "#elif with no #if", nullptr, "#elif 没有对应的 #if"},  // error C1007
    {108, "#elif after #else", nullptr, "#elif 位于 #else 之后"},  // error C1008
    {109, "#else with no #if", nullptr, "#else 没有对应的 #if"},  // error C1009
    {110, "#else after #else", nullptr, "#else 位于 #else 之后"},  // error C1010
    {111, "#endif with no #if", nullptr, "#endif 没有对应的 #if"},  // error C1011
    {112, "#define token is not a name", nullptr, "#define 的记号不是名称"},  // error C1012
    {113, "#define token %t cannot be redefined", nullptr, "#define 记号 %t 不能重新定义"},  // error C1013
    {114, "Incorrect syntax for `defined'", nullptr, "`defined' 的语法不正确"},  // error C1014
    {115, "Bad syntax for control line", nullptr, "控制行的语法错误"},  // error C1015
    {116, "Preprocessor control `%t' not yet implemented",
     nullptr, "预处理控制 `%t' 尚未实现"},  // error C1016
    {117, "Duplicate macro argument", nullptr, "宏参数重复"},  // error C1017
    {118, "Syntax error in macro parameters", nullptr, "宏参数语法错误"},  // error C1018
    {119, "Macro redefinition of %t", nullptr, "宏 %t 重复定义"},  // error C1019
    {120, "Disagreement in number of macro arguments", nullptr, "宏参数的个数不一致"},  // error C1020
    {121, "EOF in macro argument list", nullptr, "宏参数列表中遇到文件结尾"},  // error C1021
    {122, "# not followed by macro parameter", nullptr, "# 之后不是宏参数"},  // error C1022
    {123, "## occurs at border of replacement", nullptr, "## 出现在替换内容的边界"},  // error C1023
    {124, "Macro argument is too long", nullptr, "宏参数过长"},  // error C1024
    {125, "Unknown internal macro", nullptr, "未知的内部宏"},  // error C1025
    {126, "Unterminated string or char const", nullptr, "字符串或字符常量未结束"},  // error C1026
    {127, "Undefined expression value", nullptr, "表达式的值未定义"},  // error C1027
    {128, "Bad ?: in #if/endif", nullptr, "#if/endif 中的 ?: 有误"},  // error C1028
    {130, "Bad number %t in #if/#elif", nullptr, "#if/#elif 中的数字 %t 有误"},  // error C1030
    {131, "Empty character constant", nullptr, "空的字符常量"},  // error C1031
    {134, "String in #if/#elif", nullptr, "#if/#elif 中出现字符串"},  // error C1034
    {135, "Syntax error in #undef", nullptr, "#undef 语法错误"},  // error C1035
    {136, "Syntax error in #else", nullptr, "#else 语法错误"},  // error C1036
    {137, "Syntax error in #line", nullptr, "#line 语法错误"},  // error C1037
    {138, "Syntax error in #ifdef/#ifndef", nullptr, "#ifdef/#ifndef 语法错误"},  // error C1038
    {140, "Syntax error in #if/#elif", nullptr, "#if/#elif 语法错误"},  // error C1040
    {141, "Eval error (unknown operator)", nullptr, "求值错误 (未知的运算符)"},  // error C1041
    {142, "Syntax error in #include", nullptr, "#include 语法错误"},  // error C1042
    {143, "Syntax error in #if/#endif", nullptr, "#if/#endif 语法错误"},  // error C1043
    {144, "Syntax error in #endif", nullptr, "#endif 语法错误"},  // error C1044
    {145, "Lexical error in preprocessor", nullptr, "预处理器词法错误"},  // error C1045
    {146, "Internal error in #if/#elif", nullptr, "#if/#elif 内部错误"},  // error C1046
    {147, "EOF inside comment\n", nullptr, "注释中遇到文件结尾\n"},  // error C1047
    {148, "#error directive: %r", nullptr, "#error 指令: %r"},  // error C1048
    {149, "#line specifies number out of range", nullptr, "#line 指定的行号超出范围"},  // error C1049
    {150, "#warning directive: %r", nullptr, "#warning 指令: %r"},  // warning W1050
    {201, "unrecognized declaration\n", nullptr, "无法识别的声明\n"},  // error C2001
    {202, "invalid use of `%k'\n", nullptr, "`%k' 的用法无效\n"},  // error C2002
    {204, "invalid use of `%k'\n", nullptr, "`%k' 的用法无效\n"},  // error C2004
    {205, "invalid type specification\n", nullptr, "无效的类型说明\n"},  // error C2005
    {206, "invalid use of `typedef'\n", nullptr, "`typedef' 的用法无效\n"},  // error C2006
    {207, "missing identifier\n", nullptr, "缺少标识符\n"},  // error C2007
    {208, "redeclaration of `%s'\n", nullptr, "`%s' 重复声明\n"},  // error C2008
    {209, "empty declaration\n", nullptr, "空声明\n"},  // error C2009
    {210, "invalid storage class `%k' for `%t%s'\n\n",
     nullptr, "存储类别 `%k' 对 `%t%s' 无效\n\n"},  // error C2010
    {211, "redeclaration of '%s' previously declared at %w\n",
     nullptr, "'%s' 重复声明，先前声明于 %w\n"},  // error C2011
    {212, "redefinition of `%s' previously defined at %w\n",
     nullptr, "`%s' 重复定义，先前定义于 %w\n"},  // error C2012
    {213, "illegal initialization for `%s'\n", nullptr, "`%s' 的初始化不合法\n"},  // error C2013
    {214, "undefined size for `%t %s'\n", nullptr, "`%t %s' 的大小未定义\n"},  // error C2014
    {215, "extraneous identifier `%s'\n", nullptr, "多余的标识符 `%s'\n"},  // error C2015
    {216, "`%d' is an illegal array size\n", nullptr, "`%d' 是不合法的数组大小\n"},  // error C2016
    {217, "illegal formal parameter types\n", nullptr, "形式参数的类型不合法\n"},  // error C2017
    {218, "missing parameter type\n", nullptr, "缺少参数类型\n"},  // error C2018
    {219, "expecting an identifier\n", nullptr, "需要标识符\n"},  // error C2019
    {220, "extraneous old-style parameter list\n", nullptr, "多余的旧式参数列表\n"},  // error C2020
    {221, "illegal initialization for parameter `%s'\n",
     nullptr, "参数 `%s' 的初始化不合法\n"},  // error C2021
    {222, "invalid %k field declarations\n", nullptr, "无效的 %k 成员声明\n"},  // error C2022
    {223, "missing %k tag\n", nullptr, "缺少 %k 标记名\n"},  // error C2023
    {224, "`%t' is an illegal bit-field type\n", nullptr, "`%t' 是不合法的位域类型\n"},  // error C2024
    {225, "`%d' is an illegal bit-field size\n", nullptr, "`%d' 是不合法的位域大小\n"},  // error C2025
    {226, "field name missing\n", nullptr, "缺少成员名\n"},  // error C2026
    {227, "`%t' is an illegal field type\n", nullptr, "`%t' 是不合法的成员类型\n"},  // error C2027
    {228, "undefined size for field `%t %s'\n",
     nullptr, "成员 `%t %s' 的大小未定义\n"},  // error C2028, warning W2028
    {229, "size of `%t' exceeds %d bytes\n", nullptr, "`%t' 的大小超过 %d 字节\n"},  // error C2029
    {230, "illegal use of incomplete type `%t'\n", nullptr, "不完整类型 `%t' 的用法不合法\n"},  // error C2030
    {231, "conflicting argument declarations for function `%s'\n",
     nullptr, "函数 `%s' 的参数声明互相冲突\n"},  // error C2031
    {232, "missing name for parameter %d in function `%s'\n",
     nullptr, "缺少第 %d 个参数的名称，位于函数 `%s'\n"},  // error C2032
    {233, "undefined size for parameter `%t %s'\n", nullptr, "参数 `%t %s' 的大小未定义\n"},  // error C2033
    {234, "declared parameter `%s' is missing\n", nullptr, "已声明的参数 `%s' 不存在\n"},  // error C2034
    {235, "undefined static `%t %s'\n", nullptr, "未定义的静态 `%t %s'\n"},  // error C2035
    {236, "undefined label `%s'\n", nullptr, "未定义的标号 `%s'\n"},  // error C2036
    {237, "expecting an enumerator identifier\n", nullptr, "需要枚举常量的标识符\n"},  // error C2037
    {238, "underflow in value for enumeration constant `%s'\n",
     nullptr, "枚举常量 `%s' 的值下溢\n"},  // error C2038
    {239, "overflow in value for enumeration constant `%s'\n",
     nullptr, "枚举常量 `%s' 的值溢出\n"},  // error C2038
    {240, "unknown enumeration `%s'\n", nullptr, "未知的枚举 `%s'\n"},  // error C2039
    {241, "type error in argument %d of the function %s; 'constant integer' cannot be a pointer\n",
     nullptr, "第 %d 个参数类型错误，函数 %s；'constant integer' 不能是指针\n"},  // error C2040
    {242, "type error in argument %d of the function %s; found `%t' expected `%t'\n",
     nullptr, "第 %d 个参数类型错误，函数 %s；发现 `%t'，应为 `%t'\n"},  // error C2040, warning W2040
    {243, "type error in argument %d of the function %s; unsigned long constant integer needed. for example, 0x60\n",
     nullptr, "第 %d 个参数类型错误，函数 %s；需要 unsigned long 整型常量，例如 0x60\n"},  // error C2040
    {244, "type error in argument %d of the function %s; `%t' is illegal\n",
     nullptr, "第 %d 个参数类型错误，函数 %s；`%t' 不合法\n"},  // error C2040
    {245, "too many arguments in %s\n", nullptr, "%s 的参数过多\n"},  // error C2041
    {246, "insufficient number of arguments to %s. %s needs one pointer argument\n",
     nullptr, "%s 的参数不足。%s 需要一个指针参数\n"},  // error C2042
    {247, "insufficient number of arguments to %s. %s needs one unsigned long constant integer argument\n",
     nullptr, "%s 的参数不足。%s 需要一个 unsigned long 整型常量参数\n"},  // error C2042
    {248, "insufficient number of arguments to %s\n", nullptr, "%s 的参数不足\n"},  // error C2042
    {249, "unknown size for type `%t'\n", nullptr, "类型 `%t' 的大小未知\n"},  // error C2043
    {250, "assignment to const identifier `%s'\n", nullptr, "对 const 标识符 `%s' 赋值\n"},  // error C2044
    {251, "assignment to const location\n", nullptr, "对 const 位置赋值\n"},  // error C2045
    {252, "addressable object required\n", nullptr, "需要可寻址的对象\n"},  // error C2046
    {253, "operands of %s have illegal types `%t' and `%t'\n",
     nullptr, "%s 的操作数类型 `%t' 和 `%t' 不合法\n"},  // error C2047, warning W2047
    {254, "operand of unary %s has illegal type `%t'\n",
     nullptr, "一元 %s 的操作数类型 `%t' 不合法\n"},  // error C2048
    {255, "syntax error; found", nullptr, "语法错误；发现"},  // error C2049
    {256, " expecting `%k'\n", nullptr, " 应为 `%k'\n"},  // a text piece
    {257, "too many errors\n", nullptr, "错误过多\n"},  // error C2050
    {258, "skipping", nullptr, "跳过"},  // error C2051
    {259, " up to", nullptr, " 直到"},  // a text piece
    {260, "invalid operand of unary &; `%s' is declared register\n",
     nullptr, "一元 & 的操作数无效；`%s' 已声明为 register\n"},  // error C2053
    {261, "invalid type argument `%t' to `sizeof'\n",
     nullptr, "`%t' 不是 `sizeof' 的有效类型参数\n"},  // error C2054
    {262, "`sizeof' applied to a bit field\n", nullptr, "`sizeof' 作用于位域\n"},  // error C2055
    {263, "cast from `%t' to `%t' is illegal\n",
     nullptr, "从 `%t' 到 `%t' 的强制类型转换不合法\n"},  // error C2056
    {264, "found `%t' expected a function\n", nullptr, "发现 `%t'，应为函数\n"},  // error C2057
    {265, "field name expected\n", nullptr, "需要成员名\n"},  // error C2059
    {266, "left operand of -> has incompatible type `%t'\n",
     nullptr, "-> 的左操作数类型 `%t' 不兼容\n"},  // error C2060
    {267, "illegal use of type name `%s'\n", nullptr, "类型名 `%s' 的用法不合法\n"},  // error C2061
    {268, "illegal use of `%k'\n", nullptr, "`%k' 的用法不合法\n"},  // error C2062
    {269, "illegal expression\n", nullptr, "不合法的表达式\n"},  // error C2063
    {270, "lvalue required\n", nullptr, "需要左值\n"},  // error C2064
    {271, "unknown field `%s' of `%t'\n", nullptr, "`%s' 不是 `%t' 的成员\n"},  // error C2065
    {272, "initializer must be constant\n", nullptr, "初始值必须是常量\n"},  // error C2067
    {273, "cast from `%t' to `%t' is illegal in constant expressions\n",
     nullptr, "在常量表达式中从 `%t' 到 `%t' 的强制类型转换不合法\n"},  // no report uses it
    {274, "invalid initialization type; found `%t' expected `%t'\n",
     nullptr, "初始化类型无效；发现 `%t'，应为 `%t'\n"},  // error C2069, warning W2069
    {275, "unable to initialize undefined `%t'\n", nullptr, "无法初始化未定义的 `%t'\n"},  // error C2070
    {276, "missing { in initialization of `%t'\n", nullptr, "`%t' 的初始化中缺少 {\n"},  // error C2071
    {277, "number of initializers not matched\n", nullptr, "初始值的个数不匹配\n"},  // error C2072
    {278, "illegal character @\n", nullptr, "不合法的字符 @\n"},  // error C2073
    {279, "invalid hexadecimal constant `%S'\n", nullptr, "无效的十六进制常量 `%S'\n"},  // error C2074
    {280, "invalid binary constant `%S'\n", nullptr, "无效的二进制常量 `%S'\n"},  // error C2075
    {281, "invalid octal constant `%S'\n", nullptr, "无效的八进制常量 `%S'\n"},  // error C2076
    {282, "missing %c\n", nullptr, "缺少 %c\n"},  // error C2077
    {283, "%s literal too long\n", nullptr, "%s常量过长\n"},  // error C2078
    {284, "missing '\n", nullptr, "缺少 '\n"},  // error C2079
    {285, "illegal character `\\0%o'\n", nullptr, "不合法的字符 `\\0%o'\n"},  // error C2080
    {286, "illegal character `%c'\n", nullptr, "不合法的字符 `%c'\n"},  // error C2080
    {287, "`%S' is a preprocessing number but an invalid %s constant\n",
     nullptr, "`%S' 是预处理数字，但不是有效的 %s 常量\n"},  // error C2081
    {288, "invalid floating constant `%S'\n", nullptr, "无效的浮点常量 `%S'\n"},  // error C2082
    {289, "ill-formed hexadecimal escape sequence\n",
     nullptr, "十六进制转义序列的格式错误\n"},  // error C2083
    {290, "ill-formed hexadecimal escape sequence `\\x%c'\n",
     nullptr, "十六进制转义序列 `\\x%c' 的格式错误\n"},  // error C2083
    {291, "integer expression must be constant\n", nullptr, "整型表达式必须是常量\n"},  // error C2084
    {292, "illegal break statement\n", nullptr, "不合法的 break 语句\n"},  // error C2085
    {293, "illegal continue statement\n", nullptr, "不合法的 continue 语句\n"},  // error C2086
    {294, "illegal case label\n", nullptr, "不合法的 case 标号\n"},  // error C2087
    {295, "case label must be a constant integer expression\n",
     nullptr, "case 标号必须是整型常量表达式\n"},  // error C2088
    {296, "illegal default label\n", nullptr, "不合法的 default 标号\n"},  // error C2089
    {297, "extra default label\n", nullptr, "多余的 default 标号\n"},  // error C2090
    {298, "extraneous return value\n", nullptr, "多余的返回值\n"},  // error C2091
    {299, "missing label in goto\n", nullptr, "goto 中缺少标号\n"},  // error C2092
    {300, "unrecognized statement\n", nullptr, "无法识别的语句\n"},  // error C2093
    {301, "illegal statement termination\n", nullptr, "语句的结束不合法\n"},  // error C2094
    {302, "redefinition of label `%s' previously defined at %w\n",
     nullptr, "标号 `%s' 重复定义，先前定义于 %w\n"},  // error C2095
    {303, "illegal type `%t' in switch expression\n",
     nullptr, "switch 表达式中的类型 `%t' 不合法\n"},  // error C2096
    {304, "duplicate case label `%d'\n", nullptr, "重复的 case 标号 `%d'\n"},  // error C2097
    {305, "illegal return type `%t'\n", nullptr, "不合法的返回类型 `%t'\n"},  // error C2098
    {306, "illegal return type; found `%t' expected `%t'\n",
     nullptr, "返回类型不合法；发现 `%t'，应为 `%t'\n"},  // error C2098
    {307, "type error: pointer expected\n", nullptr, "类型错误: 需要指针\n"},  // error C2099
    {308, "too many initializers\n", nullptr, "初始值过多\n"},  // no report uses it
    {309, "the value '%d' of the argument exceeds the maximum '263690'\n",
     nullptr, "参数的值 '%d' 超过最大值 '263690'\n"},  // error C2040
    {310, "'%s' : illeagal use of type '%t'\n", nullptr, "'%s' : 类型 '%t' 的用法不合法\n"},  // error C2061
    {400, "illegal type `array of %t'\n", nullptr, "不合法的类型 `array of %t'\n"},  // error C2100
    {401, "missing array size\n", nullptr, "缺少数组大小\n"},  // error C2101
    {402, "type error:array expected\n", nullptr, "类型错误:需要数组\n"},  // error C2102
    {403, "illegal type `%k %t'\n", nullptr, "不合法的类型 `%k %t'\n"},  // error C2103
    {404, "type error: function expected\n", nullptr, "类型错误: 需要函数\n"},  // error C2014, error C2104
    {405, "duplicate field name `%s' in `%t'\n", nullptr, "重复的成员名 `%s'，位于 `%t'\n"},  // error C2105
    {406, "illegal initialization of `extern %s'\n", nullptr, "`extern %s' 的初始化不合法\n"},  // error C2106
    {407, "#endasm expected\n", nullptr, "需要 #endasm\n"},  // error C2107
    {408, "static variable can not be initialized \n", nullptr, "静态变量不能初始化 \n"},  // error C2109
    {409, "variable with initialized value must be declared as constant\n",
     nullptr, "有初始值的变量必须声明为常量\n"},  // error C2109
    {410, "ROM constant variable must be initialized\n", nullptr, "ROM 常量变量必须初始化\n"},  // error C2110
    {411, "constant variable must be declared as global\n",
     nullptr, "常量变量必须声明为全局变量\n"},  // no report uses it
    {412, "overflow in octal escape sequence\n", nullptr, "八进制转义序列溢出\n"},  // error C2112
    {413, "bit variable can not be declared as constant\n",
     nullptr, "bit 变量不能声明为常量\n"},  // error C2113
    {414, "bit variable '%s'should be declared in rambank 0\n",
     nullptr, "bit 变量 '%s'应声明在 rambank 0\n"},  // error C2114
    {415, "unclosed comment", nullptr, "注释未结束"},  // error C2114
    {416, "illegal operation for bit variable\n", nullptr, "bit 变量不能进行此运算\n"},  // error C2115
    {417, "bit pointer not allowed\n", nullptr, "不允许 bit 指针\n"},  // error C2116
    {418, "invalid pragma string `%s'\n", nullptr, "无效的 pragma 字符串 `%s'\n"},  // error C2117
    {419, "bit member in structure not allowed\n", nullptr, "结构中不允许 bit 成员\n"},  // error C2118
    {420, "ROM constant variable can not be declared as extern\n",
     nullptr, "ROM 常量变量不能声明为 extern\n"},  // error C2119
    {421, "vector function must not have parameters\n", nullptr, "向量函数不能有参数\n"},  // error C2120
    {422, "vector function must be void type\n", nullptr, "向量函数必须是 void 类型\n"},  // error C2121
    {423, "const string must be used in the C file having main function\n",
     nullptr, "const 字符串必须用在含有 main 函数的 C 文件中\n"},  // no report uses it
    {424, "array should specify the size\n", nullptr, "数组应指定大小\n"},  // error C2123
    {425, "size of `array of %t' exceeds %d bytes\n",
     nullptr, "`array of %t' 的大小超过 %d 字节\n"},  // error C2124
    {426, "should specify ROM address\n", nullptr, "应指定 ROM 地址\n"},  // error C2125
    {427, "RAM address '@' can not be used with constant variables\n",
     nullptr, "RAM 地址 '@' 不能用于常量变量\n"},  // error C2126
    {428, "variable with specific RAM address '@' should be declared as global\n",
     nullptr, "指定了 RAM 地址 '@' 的变量应声明为全局变量\n"},  // error C2127
    {429, "left operand of . has incompatible type `%t'\n",
     nullptr, ". 的左操作数类型 `%t' 不兼容\n"},  // error C2128
    {430, "undeclared identifier `%s'\n", nullptr, "未声明的标识符 `%s'\n"},  // error C2129
    {431, "rambank0 variable should locate at RAM bank 0\n",
     nullptr, "rambank0 变量应位于 RAM bank 0\n"},  // error C2130
    {432, "more than 255 bytes in `%t'\n", nullptr, "`%t' 超过 255 字节\n"},  // no report uses it
    {433, "invalid initial value\n", nullptr, "无效的初始值\n"},  // error C2132
    {434, "bit array not allowed\n", nullptr, "不允许 bit 数组\n"},  // error C2133
    {435, "redefinition of vector `%s'\n", nullptr, "向量 `%s' 重复定义\n"},  // error C2134
    {436, "invalid vector\n", nullptr, "无效的向量\n"},  // error C2135
    {437, "vecotr 0x%X is used\n", nullptr, "向量 0x%X 已被使用\n"},  // error C2136
    {438, "syntax error; redundant tokens after #asm/#endasm\n",
     nullptr, "语法错误；#asm/#endasm 之后有多余的记号\n"},  // error C2137
    {439, "in-line asm should be put within a function\n",
     nullptr, "内嵌 asm 应放在函数内\n"},  // error C2138
    {440, "array size (%d) exceeds 255\n", nullptr, "数组大小 (%d) 超过 255\n"},  // error C2139
    {441, "the index exceeds the total elements of array\n", nullptr, "下标超出数组的元素总数\n"},  // error C2140
    {443, "Symbol '%s' should be defined as const\n", nullptr, "符号 '%s' 应定义为 const\n"},  // error C2141
    {444, "divide or mod by zero\n", nullptr, "除以零或对零取模\n"},  // error C2142
    {445, "Illegal ram bank number (%s) in #pragma rambank\n",
     nullptr, "#pragma rambank 中的 ram bank 编号 (%s) 不合法\n"},  // no report uses it
    {446, "The address 0x%x of variable (%s) is not in ram bank %d\n",
     nullptr, "地址为 0x%x 的变量 (%s) 不在 ram bank %d 中\n"},  // no report uses it
    {447, "Illegal #pragma identity (%s)\n", nullptr, "不合法的 #pragma 标识 (%s)\n"},  // no report uses it
    {448, "missing type specifier\n", nullptr, "缺少类型说明符\n"},  // warning W2146
    {449, "RAM-space limit exceeded", nullptr, "超出 RAM 空间限制"},  // no report uses it
    {500, "internal error\n", nullptr, "内部错误\n"},  // error C2200
    {501, "insufficient memory\n", nullptr, "内存不足\n"},  // error C2201
    {502, "read error\n", nullptr, "读取错误\n"},  // error C2202
    {503, "Insufficient memory for constant\n", nullptr, "存放常量的内存不足\n"},  // no report uses it
    {603, "Bad token %r produced by ##", nullptr, "## 产生了错误的记号 %r"},  // error C3003
    {604, "Bad digit in number %t", nullptr, "数字 %t 中有不合法的数字"},  // error C3004
    {606, "Wide char constant value undefined", nullptr, "宽字符常量的值未定义"},  // error C3006
    {607, "Unknown preprocessor control %t", nullptr, "未知的预处理控制 %t"},  // error C3007
    {608, "Undefined escape in character constant", nullptr, "字符常量中有未定义的转义序列"},  // error C3008
    {609, "Multibyte character constant undefined", nullptr, "多字节字符常量未定义"},  // error C3009
    {610, "Character constant taken as not signed", nullptr, "字符常量被视为无符号"},  // error C3010
    {701, "empty declaration\n", nullptr, "空声明\n"},  // warning W4001
    {702, "empty input file\n", nullptr, "输入文件为空\n"},  // warning W4002
    {703, "missing prototype\n", nullptr, "缺少原型\n"},  // warning W4003
    {704, "missing prototype for `%s'\n", nullptr, "`%s' 缺少原型\n"},  // warning W4003
    {705, "inconsistent linkage for `%s' previously declared at %w\n",
     nullptr, "`%s' 的链接属性不一致，先前声明于 %w\n"},  // warning W4004
    {706, "declaration of `%s' does not match previous declaration at %w\n",
     nullptr, "`%s' 的声明与先前在 %w 的声明不一致\n"},  // warning W4006
    {708, "register declaration ignored for `%t%s\n",
     nullptr, "已忽略 `%t%s 的 register 声明\n"},  // warning W4008
    {709, "extraneous 0-width bit field `%t %s' ignored\n",
     nullptr, "已忽略多余的 0 宽度位域 `%t %s'\n"},  // warning W4009
    {710, "more than 127 fields in `%t'\n", nullptr, "`%t' 中的成员超过 127 个\n"},  // warning W4010
    {711, "more than 31 parameters in function `%s'\n",
     nullptr, "函数 `%s' 的参数超过 31 个\n"},  // warning W4011
    {712, "old-style function definition for `%s'\n", nullptr, "`%s' 使用旧式函数定义\n"},  // warning W4012
    {713, "compatibility of `%t' and `%t' is compiler dependent\n",
     nullptr, "`%t' 与 `%t' 的兼容性取决于编译器\n"},  // warning W4013
    {714, "`%t %s()' is a non-ANSI definition\n", nullptr, "`%t %s()' 不是 ANSI 定义\n"},  // warning W4014
    {715, "`%s' is a non-ANSI definition\n", nullptr, "`%s' 不是 ANSI 定义\n"},  // warning W4014
    {716, "missing return value\n", nullptr, "缺少返回值\n"},  // warning W4015
    {717, "static `%t %s' is not referenced\n", nullptr, "静态 `%t %s' 未被引用\n"},  // warning W4016
    {718, "parameter `%t %s' is not referenced\n", nullptr, "参数 `%t %s' 未被引用\n"},  // warning W4017
    {719, "local `%t %s' is not referenced\n", nullptr, "局部变量 `%t %s' 未被引用\n"},  // warning W4018
    {720, "register declaration ignored for `%t %s'\n",
     nullptr, "已忽略 `%t %s' 的 register 声明\n"},  // warning W4019
    {721, "more than 127 enumeration constants in `%t'\n",
     nullptr, "`%t' 中的枚举常量超过 127 个\n"},  // warning W4020
    {722, "non-ANSI trailing comma in enumerator list\n",
     nullptr, "枚举常量列表的结尾逗号不符合 ANSI\n"},  // warning W4021
    {723, "more than 31 arguments in a call to %s\n",
     nullptr, "调用 %s 的参数超过 31 个\n"},  // warning W4022
    {724, "assignment between `%t' and `%t' is compiler-dependent\n",
     nullptr, "`%t' 与 `%t' 之间的赋值取决于编译器\n"},  // warning W4023
    {725, "%s used in a conditional expression\n", nullptr, "%s 用在条件表达式中\n"},  // warning W4024
    {726, "conversion from `%t' to `%t' is compiler dependent\n",
     nullptr, "从 `%t' 到 `%t' 的转换取决于编译器\n"},  // warning W4026
    {727, "`%t' used as an lvalue\n", nullptr, "`%t' 被用作左值\n"},  // warning W4027
    {728, "conversion from `%t' to `%t' is undefined\n",
     nullptr, "从 `%t' 到 `%t' 的转换未定义\n"},  // warning W4028
    {729, "more than 511 external identifiers\n", nullptr, "外部标识符超过 511 个\n"},  // warning W4029
    {730, "initializer exceeds bit-field width\n", nullptr, "初始值超出位域的宽度\n"},  // warning W4030
    {731, "missing \\\" in preprocessor line\n", nullptr, "预处理行中缺少 \\\"\n"},  // warning W4031
    {733, "unrecognized control line\n", nullptr, "无法识别的控制行\n"},  // warning W4033
    {734, "more than 509 characters in a string literal\n",
     nullptr, "字符串常量超过 509 个字符\n"},  // warning W4034
    {735, "%s literal contains non-portable characters\n",
     nullptr, "%s常量含有不可移植的字符\n"},  // warning W4035
    {736, "excess characters in multi byte character literal `%S' ignored\n",
     nullptr, "已忽略多字节字符常量 `%S' 中多余的字符\n"},  // warning W4036
    {737, "overflow in constant `%S'\n", nullptr, "常量 `%S' 溢出\n"},  // warning W4037
    {738, "overflow in floating constant `%S'\n", nullptr, "浮点常量 `%S' 溢出\n"},  // warning W4038
    {739, "overflow in hexadecimal escape sequence\n", nullptr, "十六进制转义序列溢出\n"},  // warning W4039
    {741, "unrecognized character escape sequence\n", nullptr, "无法识别的字符转义序列\n"},  // warning W4041
    {742, "overflow in constant expression\n", nullptr, "常量表达式溢出\n"},  // warning W4042
    {743, "result of unsigned comparison is constant\n",
     nullptr, "无符号比较的结果是常量\n"},  // warning W4043
    {744, "shifting an `%t' by %d bits is undefined\n",
     nullptr, "将 `%t' 移位 %d 位的结果未定义\n"},  // warning W4044
    {745, "unreachable code\n", nullptr, "无法执行到的代码\n"},  // warning W4045
    {746, "more than 15 levels of nested statements\n",
     nullptr, "语句的嵌套层次超过 15 层\n"},  // warning W4046
    {747, "switch statement with no cases\n", nullptr, "switch 语句没有任何 case\n"},  // warning W4047
    {748, "more than 257 cases in a switch\n", nullptr, "switch 中的 case 超过 257 个\n"},  // warning W4048
    {749, "switch generates a huge table\n", nullptr, "switch 产生了很大的跳转表\n"},  // warning W4049
    {750, "pointer to a %s is an illegal return value\n",
     nullptr, "指向 %s 的指针是不合法的返回值\n"},  // warning W4050
    {751, "pointer to %s `%s' is an illegal return value\n",
     nullptr, "指向 %s `%s' 的指针是不合法的返回值\n"},  // warning W4050
    {752, "source code specifies an infinite loop\n", nullptr, "源代码中有无限循环\n"},  // warning W4051
    {753, "more than 127 identifiers declared in a block\n",
     nullptr, "一个块中声明的标识符超过 127 个\n"},  // warning W4052
    {754, "reference to `%t' elided\n", nullptr, "已省略对 `%t' 的引用\n"},  // warning W4053
    {755, "reference to `volatile %t' elided\n",
     nullptr, "已省略对 `volatile %t' 的引用\n"},  // warning W4054
    {756, "declaring type array of %t' is undefined\n",
     nullptr, "声明类型 array of %t' 的结果未定义\n"},  // warning W4055
    {757, "qualified function type ignored\n", nullptr, "已忽略带限定符的函数类型\n"},  // warning W4056
    {758, "unnamed %k in prototype\n", nullptr, "原型中有未命名的 %k\n"},  // warning W4057
    {759, "The data type of '%s' and '%s' mismatched\n",
     nullptr, "'%s' 与 '%s' 的数据类型不匹配\n"},  // error C4058
    {760, "The Interrupt Service Routine (%s) has not been defined in this file\n",
     nullptr, "中断服务程序 (%s) 未在此文件中定义\n"},  // error C4059
    {761, "Illegal data type '%t' for 'constant'. 'int' or 'unsigned int' is allowed\n",
     nullptr, "数据类型 '%t' 不能用于 'constant'。只允许 'int' 或 'unsigned int'\n"},  // error C4060
    {762, "Array with 3 dimensions or more dimensions is not supported\n",
     nullptr, "不支持 3 维或更多维的数组\n"},  // error C4061
    {763, "Unary minus operator applied to unsigned variables, the result still unsigned\n",
     nullptr, "一元负号运算符作用于无符号变量，结果仍为无符号\n"},  // warning W4025
    {800, "The function called by ISR should be written in assembly\n",
     nullptr, "被 ISR 调用的函数应使用汇编语言编写\n"},  // warning W4100
    {900, "#if too deeply nested", nullptr, "#if 嵌套过深"},  // error C5000
    {901, "Out of memory from malloc", nullptr, "malloc 内存不足"},  // error C5001
    {902, "Illegal -D or -U argument %r", nullptr, "不合法的 -D 或 -U 参数 %r"},  // error C5002
    {903, "Too many macro arguments", nullptr, "宏参数过多"},  // error C5003
    {904, "EOF in string or char constant", nullptr, "字符串或字符常量中遇到文件结尾"},  // error C5004
    {905, "#include too deeply nested", nullptr, "#include 嵌套过深"},  // error C5005
    {906, "Too many -I directives", nullptr, "-I 选项过多"},  // error C5006
    {907, "Unable to open input file %s", nullptr, "无法打开输入文件 %s"},  // error C5007
    {908, "Unable to open output file %s", nullptr, "无法打开输出文件 %s"},  // error C5008
    {909, "implicit conversion of float to integer \n", nullptr, "float 隐式转换为整数 \n"},  // warning W5009
    {910, "missing pragma keyword\n", nullptr, "缺少 pragma 关键字\n"},  // error C2117
    {911, "the size of array of pointer to function is more than 255 bytes ",
     nullptr, "函数指针数组的大小超过 255 字节 "},  // error C2016
    {912, "Unable to write output file %s", nullptr, "无法写入输出文件 %s"},  // error C5008
    {1000, "internal error\n", nullptr, "内部错误\n"},  // error C0
    {1001, "too many source lines(0~32767)\n", nullptr, "源代码行数过多(0~32767)\n"},  // error C1
    {1002, "function not supported yet\n", nullptr, "尚不支持此函数\n"},  // error C6001
    {1003, "Statement is not supported yet - no function name\n",
     nullptr, "尚不支持此语句 - 没有函数名\n"},  // error C6002
    {1004, "Statement is not supported yet - no rule\n",
     nullptr, "尚不支持此语句 - 没有规则\n"},  // error C6003
    {1005, "Statement is not supported yet - parsing error\n",
     nullptr, "尚不支持此语句 - 解析错误\n"},  // error C6004
    {1006, "Statement is not supported yet - STATIC in expect( ) \n",
     nullptr, "尚不支持此语句 - expect( ) 中的 STATIC \n"},  // no report uses it
    {1007, "Statement is not supported yet - fatal( ) \n",
     nullptr, "尚不支持此语句 - fatal( ) \n"},  // error C6006
    {1008, "function is not supported yet - IOCALLU1 \n",
     nullptr, "尚不支持此函数 - IOCALLU1 \n"},  // error C6007
    {1009, "function is not supported yet - chkstack( ) \n",
     nullptr, "尚不支持此函数 - chkstack( ) \n"},  // error C6008
    {1010, "total array size can not exceed 256 bytes",
     nullptr, "数组的总大小不能超过 256 字节"},  // no report uses it
    {1011, "argument %d of %s points into a constant table: a called function reads a pointer parameter in data memory\n",
     nullptr, "参数 %d (%s) 指向常量表: 被调用的函数在数据存储器中读取指针参数\n"},  // error C6011
    {1012, "arguments cannot be passed through the table of function pointers `%s'\n",
     nullptr, "不能通过函数指针表 `%s' 传递参数\n"},  // error C6012
    {1013, "argument %d of %s stands for `...': a function has no way to read such arguments\n",
     nullptr, "参数 %d (%s) 对应 `...': 函数无法读取这类参数\n"},  // error C6013
    {1014, "pointer `%s' is read as a data pointer above this line, and here it points into the constant table `%s'\n",
     nullptr, "指针 `%s' 在此行之前作为数据指针读取, 而此处指向常量表 `%s'\n"},  // error C6014
    {1015, "nesting too deep\n", nullptr, "嵌套过深\n"},  // error C6015
    {1016, "pointer `%s' points into the constant tables `%s' and `%s'; a table pointer holds an offset into one table\n",
     nullptr, "指针 `%s' 指向常量表 `%s' 和 `%s'; 表指针只保存一个表内的偏移\n"},  // error C6016
    {1017, "a call through a function pointer held in data memory takes no arguments and returns no structure: each function has parameter cells of its own\n",
     nullptr, "通过数据存储器中的函数指针的调用不能带参数, 也不能返回结构: 每个函数都有自己的参数单元\n"},  // error C6017
    {1018, "a pointer cannot point into the constant table `%s': this compiler's pointers hold data-memory addresses only (index the table)\n",
     nullptr, "指针不能指向常量表 `%s': 此编译器的指针只保存数据存储器地址 (请用下标访问该表)\n"},  // error C6018
    {1019, "`constant' word tables are not supported by this compiler: declare the table `const'\n",
     nullptr, "此编译器不支持 `constant' 字表: 请将该表声明为 `const'\n"},  // error C6019
    {1020, "a string literal cannot initialise a pointer of a constant table: declare the string as a `const char' array before the table and list the array\n",
     nullptr, "字符串字面量不能初始化常量表中的指针: 请在该表之前将字符串声明为 `const char' 数组并列出该数组\n"},  // error C6020
    {2000, ": illegal option -- %c\n", nullptr, ": 不合法的选项 -- %c\n"},  // no report uses it
    {2001, ": option requires an argument -- %c\n", nullptr, ": 选项需要参数 -- %c\n"},  // no report uses it
    {2002, "%d: Variable declaration with initialized value must be declared as constant\n",
     nullptr, "%d: 有初始值的变量声明必须声明为常量\n"},  // no report uses it
    {2003, "a function", nullptr, "函数"},  // a text piece
    {2004, "Invalid option. Type qc /? or /h for option information\n",
     nullptr, "无效的选项。请输入 qc /? 或 /h 查看选项说明\n"},  // no report uses it
    {2005, "Open source %s file error\n", nullptr, "打开源文件 %s 时出错\n"},  // no report uses it
    {2006, "No specified source file\n", nullptr, "未指定源文件\n"},  // no report uses it
    {2007, "Open output %s file error\n", nullptr, "打开输出文件 %s 时出错\n"},  // no report uses it
    {2008, "Open error log file error\n", nullptr, "打开错误日志文件时出错\n"},  // no report uses it
    {2009, "' parameter", nullptr, "' 参数"},  // a text piece
    {2010, "string", nullptr, "字符串"},  // a text piece
    {2011, "character", nullptr, "字符"},  // a text piece
    {2012, "parameter", nullptr, "参数"},  // a text piece
    {2013, "local", nullptr, "局部"},  // a text piece
    {2014, "No batch file name", nullptr, "未指定批处理文件名"},  // printed by the driver
    {2015, "Batch file %s open error", nullptr, "打开批处理文件 %s 时出错"},  // printed by the driver
    {2016, "const varibale shoud be initialized\n", nullptr, "const 变量应该初始化\n"},  // error C6010
    {2017, "Write output %s file error\n", nullptr, "写入输出文件 %s 时出错\n"},  // the assembly text
    {2018, "Invalid option %s", nullptr, "无效的选项 %s"},  // printed by the driver
    {2019, "Output file %s would replace a source file", nullptr, "输出文件 %s 会取代源文件"},  // printed by the driver
    // The version-1 compilers' text 800 names the function called.
    {2020, "function %s called in ISR should be written in assembly\n", nullptr, "在 ISR 中调用的函数 %s 应使用汇编语言编写\n"},  // warning W4100
};

constexpr plat::StringTable kTable(kRows);

} // namespace

const plat::StringTable& MessageTable() { return kTable; }

} // namespace kcc
