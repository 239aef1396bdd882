/*
 * Holds the program's texts in up to three languages and shows them as messages. An id leads
 * through the string table to a text, and ShowMessageId passes that text on to ShowMessage, which
 * opens the box. The ids are the link to the callers, such as the page checks that report 2004 for
 * an empty type, so changing an id means changing its users as well. The language is not a
 * parameter here; the choice among a row's texts is made behind the table's Load.
 */
#include "snippetgen/common.h"

#include "platform/msgbox.h"
#include "platform/strings.h"

namespace snippetgen {

namespace {

// English, Traditional Chinese, Simplified Chinese.
constexpr plat::StringRow kRows[] = {
    {101, "&About snippetgen...", "關於 snippetgen(&A)...", "关于 snippetgen(&A)..."},
    {110, "Bit Variable", "位元變數", "位变量"},
    {111, "ISR", "中斷服務函式", "中断服务函数"},
    {112, "Abs Addr Variable", "絕對位址變數", "绝对地址变量"},
    {113, "Delay Function", "延時函式", "延时函数"},
    {114, "Inline Asm", "內嵌組合語言", "内嵌汇编"},
    {115, "Function", "函式", "函数"},
    {116, "Specified Range Variable", "指定範圍變數", "指定范围变量"},
    {117, "V3 snippetgen"},
    {118, "Specified Bank Variable", "指定Bank變數", "指定Bank变量"},
    {119, "Generate program to clear the RAM space", "產生清除RAM空間的程式", "生成清除RAM空间的程序"},
    // Column titles.
    {1000, "Variable Type", "變數類型", "变量类型"},
    {1001, "Variable Name", "變數名稱", "变量名称"},
    {1002, "Variable Addr", "變數位址", "变量地址"},
    {1003, "Bit Name", "位元名稱", "位名称"},
    {1004, "Bit Addr", "位元位址", "位地址"},
    {1005, "Bit Num", "位元編號", "位编号"},
    {1006, "ISR Name", "中斷函式名稱", "中断函数名称"},
    {1007, "ISR Location", "中斷函式位置", "中断函数位置"},
    {1008, "Function Name", "函式名稱", "函数名称"},
    {1009, "Param Type", "參數類型", "参数类型"},
    {1010, "ISR Vector", "中斷向量", "中断向量"},
    {1011, "Type Length", "類型長度", "类型长度"},
    {1012, "Initial Value", "初始值", "初始值"},
    // Messages.
    {2000, "Name is empty!", "名稱為空！", "名称为空！"},
    {2001, "Name already exists!", "名稱已存在！", "名称已存在！"},
    {2002, "Addr is empty!", "位址為空！", "地址为空！"},
    {2003, "Bit Num must be between 0 and 7!", "位元編號必須在0到7之間！", "位编号必须在0到7之间！"},
    {2004, "Type is empty!", "類型為空！", "类型为空！"},
    {2005, "Addr already exists!", "位址已存在！", "地址已存在！"},
    {2006, "ISR Vector must be a multiple of 4!", "中斷向量必須是4的倍數！", "中断向量必须是4的倍数！"},
    {2007, "Invalid Name!", "名稱無效！", "名称无效！"},
    {2008, "Save to file failed!", "儲存檔案失敗！", "保存文件失败！"},
    {2009, "Range is no enough!", "範圍不足！", "范围不足！"},
    {2010, "Initial Value is empty!", "初始值為空！", "初始值为空！"},
    {2011, "ByteVariableName:'%' should be followed with the letter 'd'!",
     "位元組變數名稱:'%'後面應為字母'd'！", "字节变量名称:'%'后面应为字母'd'！"},
    {2012, "RAM bank %d overflow!", "RAM bank %d 溢位！", "RAM bank %d 溢出！"},
    // Labels and buttons.
    {3000, "Abs Addr", "絕對位址", "绝对地址"},
    {3001, "Addr:", "位址:", "地址:"},
    {3002, "Name:", "名稱:", "名称:"},
    {3003, "ISR Vector:", "中斷向量:", "中断向量:"},
    {3004, "Type:", "類型:", "类型:"},
    {3005, "Byte", "位元組", "字节"},
    {3006, "SpecifiedRange:", "指定範圍:", "指定范围:"},
    {3007, "Add", "新增", "添加"},
    {3008, "Del", "刪除", "删除"},
    {3009, "Del All", "全部刪除", "全部删除"},
    {3010, "TypeLength:", "類型長度:", "类型长度:"},
    {3011, "FunctionName:", "函式名稱:", "函数名称:"},
    {3012, "ParamType:", "參數類型:", "参数类型:"},
    {3013, "CodeType:", "代碼類型:", "代码类型:"},
    {3014, "Code:", "代碼:", "代码:"},
    {3015, "GenCode", "產生代碼", "生成代码"},
    {3016, "CopyCode", "複製代碼", "复制代码"},
    {3017, "SaveToFile", "儲存到檔案", "保存到文件"},
    {3018, "Dir:", "目錄:", "目录:"},
    {3019, "CFile", "C檔案", "C文件"},
    {3020, "HFile", "H檔案", "H文件"},
    {3021, "BitName:", "位元名稱:", "位名称:"},
    {3022, "The", "第", "第"},
    {3023, "bit", "位元", "位"},
    {3024, "ByteTypeName:", "位元組類型名稱:", "字节类型名称:"},
    {3025, "ByteVariableName:", "位元組變數名稱:", "字节变量名称:"},
    {3026, "Return Type:", "返回類型:", "返回类型:"},
    {3027, "Param Name:", "參數名稱:", "参数名称:"},
    {3028, "Param List:", "參數列表:", "参数列表:"},
    {3029, "Entry Function", "入口函式", "入口函数"},
    {3030, "Language:", "語言:", "语言:"},
    {3032, "繁體中文"},
    {3033, "简体中文"},
    {3034, "English"},
    {3035, "Initial Value:", "初始值:", "初始值:"},
    {3036, "Function Location:", "函式位置:", "函数位置:"},
    {3037, "Select All", "全選", "全选"},
    {3038, "//Only support the V3 compiler, it must be used when the optimization option is selected.  ",
     "//僅支援V3編譯器，必須在選擇最佳化選項時使用。  ", "//仅支持V3编译器，必须在选择优化选项时使用。  "},
    {3039, "//When using this function, note that all variables in the selected RAM space will be cleared. ",
     "//使用此函式時請注意，所選RAM空間中的所有變數都將被清除。 ",
     "//使用此函数时请注意，所选RAM空间中的所有变量都将被清除。 "},
};
// Built from kRows at compile time, so a new text needs a row there and no change here.
constexpr plat::StringTable kStrings(kRows);

} // namespace

// The text comes back unformatted. Row 2012 has a %d for the caller to fill in, which must be
// present in the three languages alike, whereas the % in row 2011 is a literal character, so that
// text must not be used as a format string.
std::string Text(uint32_t id) {
    return kStrings.Load(id);
}

// Asks the same table as Text, so a caller can test an id before loading it.
bool HasText(uint32_t id) {
    return kStrings.Contains(id);
}

// The shared way to the message box for texts from the table and for those a caller has composed;
// both get the program name as title and a single OK button.
void ShowMessage(const std::string& text) {
    plat::MessageBox(text, kProgramName, plat::MB_OK);
}

// Suits rows that are complete as they stand. A text with a placeholder, such as 2012, has to be
// loaded with Text, formatted and given to ShowMessage instead.
void ShowMessageId(uint32_t id) {
    ShowMessage(Text(id));
}

} // namespace snippetgen
