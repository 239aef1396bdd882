// Linker messages.
#include "messages.h"

#include <cstdio>
#include <vector>

#include "driver.h"
#include "libsearch.h"
#include "state.h"
#include "steps.h"

namespace binder {
namespace {

// The string table in three languages (1033, 1028, 2052). A translation keeps the conversions
// of the English text in the same order (a test checks it), since the caller's arguments follow
// the English order.
constexpr plat::StringRow kRows[] = {
    {1, "Linking...", "連結中...", "链接中..."},
    {2, "\nTotal %d error(s), Total %d Warning(s)\n", "\n共 %d 個錯誤, 共 %d 個警告\n", "\n共 %d 个错误, 共 %d 个警告\n"},
    {3, "One section exists without allocation, =%s\n", "有一個區段未配置, =%s\n", "有一个段未分配, =%s\n"},
    {4, "Input Object File: %s\n", "輸入目的檔: %s\n", "输入目标文件: %s\n"},
    {5, "Input Library File: %s\n", "輸入程式庫檔: %s\n", "输入库文件: %s\n"},
    {6, "     Public Symbols Information\n"},
    {7, "     Address            Public by Name\n"},
    {8, "     Address            Public by Value\n"},
    {9, "\n\n     Start     End      Length     Class    AvgIns    Name\n"},
    {10, "\n\n     Bank    Start     End      Length     Class    AvgIns    Name\n"},
    {11, "     Size      Used     Percentage\n"},
    {12, "    Bank      Size      Used     Percentage\n"},
    {13, "     Total     %04xh     %04xh    %d%%\n"},
    {14, "\nROM Usage Statistics\n"},
    {15, "\nRAM Usage Statistics\n"},
    {16, "     Local Sections%s"},
    {17, "\n     Indepentent Local Sections%s"},
    {22, "V8.8"},
    {23, "\nLinker Version 8.8.1.250507\n", "\n連結器版本 8.8.1.250507\n", "\n链接器版本 8.8.1.250507\n"},
    {24, "Copyright (C) The Benchline developers. All rights reserved.\n", "Copyright (C) Benchline 開發團隊. 版權所有.\n",
     "Copyright (C) Benchline 开发团队. 版权所有.\n"},
    {28, "Usage: "},
    {29, "QLINK  "},
    {30, "QLINK [/option] objectfile [,taskfile [,mapfile [,dbgfile [,libraryfiles]]] [;]"},
    {31, "QLINK [/option] @batchfile"},
    {32, "Valid options are: ", "有效的選項: ", "有效的选项: "},
    {33, "  /MAP "},
    {34, "  /HELP"},
    {35, "  /?   "},
    {36, "  /NOLOGO"},
    {37, "\n"},
    {38, "\nQLINK: Program entry point at section '%s' (address 0) of file '%s'\n",
     "\nQLINK: 程式進入點在區段 '%s' (位址 0), 檔案 '%s'\n", "\nQLINK: 程序入口点在段 '%s' (地址 0), 文件 '%s'\n"},
    {39, "QLINK: No section is located at address 0\n", "QLINK: 位址 0 沒有區段\n", "QLINK: 地址 0 没有段\n"},
    {40, "               Section '%s' in the file '%s'\n", "               區段 '%s', 檔案 '%s'\n",
     "               段 '%s', 文件 '%s'\n"},
    {41, "               %s note: Public symbol '%s' in the file %s\n", "               %s note: 公用符號 '%s', 檔案 %s\n",
     "               %s note: 公共符号 '%s', 文件 %s\n"},
    {42, "               File '%s' and file '%s'\n", "               檔案 '%s' 與檔案 '%s'\n",
     "               文件 '%s' 与文件 '%s'\n"},
    {44, "               Bank number %d, Section start addr %XH, length %XH\n",
     "               Bank 編號 %d, 區段起始位址 %XH, 長度 %XH\n", "               Bank 编号 %d, 段起始地址 %XH, 长度 %XH\n"},
    {45, "QLINK Internal Error (%d) : error message is not defined !!\n", "QLINK 內部錯誤 (%d) : 未定義的錯誤訊息 !!\n",
     "QLINK 内部错误 (%d) : 未定义的错误信息 !!\n"},
    {46, "               Public symbol '%s' in the file %s\n", "               公用符號 '%s', 檔案 %s\n",
     "               公共符号 '%s', 文件 %s\n"},
    {47, "               External symbol '%s' in the file %s\n", "               外部符號 '%s', 檔案 %s\n",
     "               外部符号 '%s', 文件 %s\n"},
    {48, "               %d bytes of RAM bank 0 hold the variables of #pragma rambank0: %s\n",
     "               RAM bank 0 中有 %d 位元組是 #pragma rambank0 的變數: %s\n",
     "               RAM bank 0 中有 %d 字节是 #pragma rambank0 的变量: %s\n"},
    {49, "               declared after #pragma norambank they may lie in a RAM bank that has room\n",
     "               宣告在 #pragma norambank 之後, 它們可以放在尚有空間的 RAM bank\n",
     "               声明在 #pragma norambank 之后, 它们可以放在尚有空间的 RAM bank\n"},
    {50, "               %d bytes of RAM bank 0 hold the locals of functions that take the address of a local: %s\n",
     "               RAM bank 0 中有 %d 位元組是取用區域變數位址之函式的區域變數: %s\n",
     "               RAM bank 0 中有 %d 字节是取用局部变量地址之函数的局部变量: %s\n"},
    {51, "               declared static, the locals whose address is taken may lie in a RAM bank that has room\n",
     "               宣告為 static 後, 被取用位址的區域變數可以放在尚有空間的 RAM bank\n",
     "               声明为 static 后, 被取用地址的局部变量可以放在尚有空间的 RAM bank\n"},
    {52, "               %d words of functions are for ROM bank 0, as no #pragma rombank places them elsewhere: %s\n",
     "               %d 字組的函式屬於 ROM bank 0, 因為沒有 #pragma rombank 將它們放到他處: %s\n",
     "               %d 字的函数属于 ROM bank 0, 因为没有 #pragma rombank 将它们放到他处: %s\n"},
    {53, "               #pragma rombank %d %s, ahead of the function, places it in ROM bank %d, which has room\n",
     "               在函式之前寫 #pragma rombank %d %s, 即可將它放到尚有空間的 ROM bank %d\n",
     "               在函数之前写 #pragma rombank %d %s, 即可将它放到尚有空间的 ROM bank %d\n"},

    // Group 1: fatal errors 1001-1077, text id = number - 1.
    {1000, "Error(L%d) : No object files specified\n", "Error(L%d) : 未指定目的檔\n", "Error(L%d) : 未指定目标文件\n"},
    {1001, "Error(L%d) : Unable to find the object file '%s' during pass1\n", "Error(L%d) : 第一遍處理時找不到目的檔 '%s'\n",
     "Error(L%d) : 第一遍处理时找不到目标文件 '%s'\n"},
    {1002, "Error(L%d) : Out of memory\n", "Error(L%d) : 記憶體不足\n", "Error(L%d) : 内存不足\n"},
    {1003, "Error(L%d) : Illegal section address '%s'\n", "Error(L%d) : 不合法的區段位址 '%s'\n",
     "Error(L%d) : 非法的段地址 '%s'\n"},
    {1004, "Error(L%d) : Illegal command option '%s'\n", "Error(L%d) : 不合法的命令選項 '%s'\n",
     "Error(L%d) : 非法的命令选项 '%s'\n"},
    {1005, "Error(L%d) : Batch file '%s'  not found\n", "Error(L%d) : 找不到批次檔 '%s'\n", "Error(L%d) : 找不到批处理文件 '%s'\n"},
    {1006, "Error(L%d) : Illegal file name '%s'\n", "Error(L%d) : 不合法的檔名 '%s'\n", "Error(L%d) : 非法的文件名 '%s'\n"},
    {1007, "Error(L%d) : Command line syntax error\n", "Error(L%d) : 命令列語法錯誤\n", "Error(L%d) : 命令行语法错误\n"},
    {1008, "Error(L%d) : Illegal object file '%s', RecType=%x\n", "Error(L%d) : 不合法的目的檔 '%s', RecType=%x\n",
     "Error(L%d) : 非法的目标文件 '%s', RecType=%x\n"},
    {1009, "Error(L%d) : Unable to close object file '%s'\n", "Error(L%d) : 無法關閉目的檔 '%s'\n",
     "Error(L%d) : 无法关闭目标文件 '%s'\n"},
    {1010, "Error(L%d) : %s : Record '%x'H checksum error\n", "Error(L%d) : %s : 記錄 '%x'H 檢查碼錯誤\n",
     "Error(L%d) : %s : 记录 '%x'H 校验和错误\n"},
    {1011, "Error(L%d) : MCU information mismatch\n", "Error(L%d) : MCU 資訊不符\n", "Error(L%d) : MCU 信息不匹配\n"},
    {1012, "Error(L%d) : Library file '%s' does not exist\n", "Error(L%d) : 程式庫檔 '%s' 不存在\n",
     "Error(L%d) : 库文件 '%s' 不存在\n"},
    {1013, "Error(L%d) : Unable to close the library file '%s'\n", "Error(L%d) : 無法關閉程式庫檔 '%s'\n",
     "Error(L%d) : 无法关闭库文件 '%s'\n"},
    {1014, "Error(L%d) : Unabel to find Library file '%s' \n", "Error(L%d) : 找不到程式庫檔 '%s' \n",
     "Error(L%d) : 找不到库文件 '%s' \n"},
    {1015, "Error(L%d) : Unable to find the Object file '%s' during pass2\n", "Error(L%d) : 第二遍處理時找不到目的檔 '%s'\n",
     "Error(L%d) : 第二遍处理时找不到目标文件 '%s'\n"},
    {1016, "Error(L%d) : %s : Unable to  write the checksum for record '%x'H\n",
     "Error(L%d) : %s : 無法寫入記錄 '%x'H 的檢查碼\n", "Error(L%d) : %s : 无法写入记录 '%x'H 的校验和\n"},
    {1017, "Error(L%d) : %s : Unable to  write data for record '%u'H\n", "Error(L%d) : %s : 無法寫入記錄 '%u'H 的資料\n",
     "Error(L%d) : %s : 无法写入记录 '%u'H 的数据\n"},
    {1018, "Error(L%d) : Unable to open the debug file '%s'\n", "Error(L%d) : 無法開啟除錯檔 '%s'\n",
     "Error(L%d) : 无法打开调试文件 '%s'\n"},
    {1019, "Error(L%d) : Unable to open the task file '%s'\n", "Error(L%d) : 無法開啟任務檔 '%s'\n",
     "Error(L%d) : 无法打开任务文件 '%s'\n"},
    {1020, "Error(L%d) : Unable to open the map file '%s'\n", "Error(L%d) : 無法開啟對應檔 '%s'\n",
     "Error(L%d) : 无法打开映射文件 '%s'\n"},
    {1021, "Error(L%d) : Unable to create the debug file '%s'\n", "Error(L%d) : 無法建立除錯檔 '%s'\n",
     "Error(L%d) : 无法创建调试文件 '%s'\n"},
    {1022, "Error(L%d) : Unable to create the task file '%s'\n", "Error(L%d) : 無法建立任務檔 '%s'\n",
     "Error(L%d) : 无法创建任务文件 '%s'\n"},
    {1023, "Error(L%d) : Unable to create the map file '%s'\n", "Error(L%d) : 無法建立對應檔 '%s'\n",
     "Error(L%d) : 无法创建映射文件 '%s'\n"},
    {1024, "Error(L%d) : Program code is too large\n", "Error(L%d) : 程式碼太大\n", "Error(L%d) : 程序代码太大\n"},
    {1025, "Error(L%d) : Program data is too large\n", "Error(L%d) : 程式資料太大\n", "Error(L%d) : 程序数据太大\n"},
    {1026, "Error(L%d) : Syntax error in batch file '%s'\n", "Error(L%d) : 批次檔 '%s' 語法錯誤\n",
     "Error(L%d) : 批处理文件 '%s' 语法错误\n"},
    {1027, "Error(L%d) : Unable to close the batch file '%s'\n", "Error(L%d) : 無法關閉批次檔 '%s'\n",
     "Error(L%d) : 无法关闭批处理文件 '%s'\n"},
    {1028, "Error(L%d) : Unable to open the binary file '%s'\n", "Error(L%d) : 無法開啟二進位檔 '%s'\n",
     "Error(L%d) : 无法打开二进制文件 '%s'\n"},
    {1029, "Error(L%d) : Unable to create the binary file '%s'\n", "Error(L%d) : 無法建立二進位檔 '%s'\n",
     "Error(L%d) : 无法创建二进制文件 '%s'\n"},
    {1030, "Error(L%d) : Public symbols are duplicated\n", "Error(L%d) : 公用符號重複定義\n", "Error(L%d) : 公共符号重复定义\n"},
    {1031, "Error(L%d) : Internal error for the File Record\n", "Error(L%d) : 檔案記錄內部錯誤\n",
     "Error(L%d) : 文件记录内部错误\n"},
    {1032, "Error(L%d) : Internal error when obtaining the global index\n", "Error(L%d) : 取得全域索引時發生內部錯誤\n",
     "Error(L%d) : 获取全局索引时发生内部错误\n"},
    {1033, "Error(L%d) : Illegal class type for section '%s' in the file '%s'\n",
     "Error(L%d) : 區段 '%s' (檔案 '%s') 的類別不合法\n", "Error(L%d) : 段 '%s' (文件 '%s') 的类别非法\n"},
    {1034, "Error(L%d) : Internal error when section '%s' of the file '%s' is located\n",
     "Error(L%d) : 定位區段 '%s' (檔案 '%s') 時發生內部錯誤\n", "Error(L%d) : 定位段 '%s' (文件 '%s') 时发生内部错误\n"},
    {1035, "Error(L%d) : The absolute address for the section (%s) is illegal\n",
     "Error(L%d) : 區段 (%s) 的絕對位址不合法\n", "Error(L%d) : 段 (%s) 的绝对地址非法\n"},
    {1036, "Error(L%d) : Two sections are overlapped\n", "Error(L%d) : 兩個區段重疊\n", "Error(L%d) : 两个段重叠\n"},
    {1037,
     "Error(L%d) : %s bank%s overflow (max size 0%XH), memory allocation fails for section '%s' (size 0%XH) in the "
     "file '%s'\n",
     "Error(L%d) : %s bank%s 溢位 (最大 0%XH), 無法配置區段 '%s' (大小 0%XH), 檔案 '%s'\n",
     "Error(L%d) : %s bank%s 溢出 (最大 0%XH), 无法分配段 '%s' (大小 0%XH), 文件 '%s'\n"},
    {1038, "Error(L%d) : Internal error, failed to get SECDEF\n", "Error(L%d) : 內部錯誤, 無法取得 SECDEF\n",
     "Error(L%d) : 内部错误, 无法获取 SECDEF\n"},
    {1039, "Error(L%d) : Illegal ROM Bank number (%d)\n", "Error(L%d) : 不合法的 ROM Bank 編號 (%d)\n",
     "Error(L%d) : 非法的 ROM Bank 编号 (%d)\n"},
    {1040, "Error(L%d) : A section in ROM bank %d is not defined\n", "Error(L%d) : ROM bank %d 中有未定義的區段\n",
     "Error(L%d) : ROM bank %d 中有未定义的段\n"},
    {1041, "Error(L%d) : Unable to move the write pointer for task file\n", "Error(L%d) : 無法移動任務檔的寫入位置\n",
     "Error(L%d) : 无法移动任务文件的写入位置\n"},
    {1042, "Error(L%d) : Illegal Fixupp record in the file %s\n", "Error(L%d) : 檔案 %s 中的 Fixupp 記錄不合法\n",
     "Error(L%d) : 文件 %s 中的 Fixupp 记录非法\n"},
    {1043, "Error(L%d) : Illegal LIBHED record in the file %s\n", "Error(L%d) : 檔案 %s 中的 LIBHED 記錄不合法\n",
     "Error(L%d) : 文件 %s 中的 LIBHED 记录非法\n"},
    {1044, "Error(L%d) : Illegal LIBNAM record in the file %s\n", "Error(L%d) : 檔案 %s 中的 LIBNAM 記錄不合法\n",
     "Error(L%d) : 文件 %s 中的 LIBNAM 记录非法\n"},
    {1045, "Error(L%d) : Illegal LIBDIC record in the file %s\n", "Error(L%d) : 檔案 %s 中的 LIBDIC 記錄不合法\n",
     "Error(L%d) : 文件 %s 中的 LIBDIC 记录非法\n"},
    {1046, "Error(L%d) : Caller(%d) is not a local section\n", "Error(L%d) : 呼叫者(%d) 不是區域區段\n",
     "Error(L%d) : 调用者(%d) 不是局部段\n"},
    {1047, "Error(L%d) : Procedure (%s) is redefined\n", "Error(L%d) : 副程式 (%s) 重複定義\n",
     "Error(L%d) : 子程序 (%s) 重复定义\n"},
    {1048, "Error(L%d) : Illegal extern index (%d)\n", "Error(L%d) : 不合法的外部索引 (%d)\n",
     "Error(L%d) : 非法的外部索引 (%d)\n"},
    {1049, "Error(L%d) : Local section name(%s) not in LNAMES\n", "Error(L%d) : 區域區段名稱(%s) 不在 LNAMES 中\n",
     "Error(L%d) : 局部段名称(%s) 不在 LNAMES 中\n"},
    {1050, "Error(L%d) : No corresponding section for extern index\n", "Error(L%d) : 外部索引沒有對應的區段\n",
     "Error(L%d) : 外部索引没有对应的段\n"},
    {1051, "Error(L%d) : Unable to get the global block ID for (%d)\n", "Error(L%d) : 無法取得 (%d) 的全域區塊 ID\n",
     "Error(L%d) : 无法获取 (%d) 的全局块 ID\n"},
    {1052, "Error(L%d) : MCU RAM information mismatch\n", "Error(L%d) : MCU RAM 資訊不符\n", "Error(L%d) : MCU RAM 信息不匹配\n"},
    {1053, "Error(L%d) : Illegal RAM Bank number (%d)\n", "Error(L%d) : 不合法的 RAM Bank 編號 (%d)\n",
     "Error(L%d) : 非法的 RAM Bank 编号 (%d)\n"},
    {1054, "Error(L%d) : A section in RAM bank %d is not defined\n", "Error(L%d) : RAM bank %d 中有未定義的區段\n",
     "Error(L%d) : RAM bank %d 中有未定义的段\n"},
    {1055, "Error(L%d) : Both banks %d and %d contains the section %s\n", "Error(L%d) : bank %d 與 bank %d 都包含區段 %s\n",
     "Error(L%d) : bank %d 与 bank %d 都包含段 %s\n"},
    {1056, "Error(L%d) : The size of section '%s'(size %XH) exceeds %s bank size\n",
     "Error(L%d) : 區段 '%s'(大小 %XH) 超過 %s bank 的大小\n", "Error(L%d) : 段 '%s'(大小 %XH) 超过 %s bank 的大小\n"},
    {1057, "Error(L%d) : The specified section address (%x) conflicts with the absolute section (%s)\n",
     "Error(L%d) : 指定的區段位址 (%x) 與絕對區段 (%s) 衝突\n", "Error(L%d) : 指定的段地址 (%x) 与绝对段 (%s) 冲突\n"},
    {1058, "Error(L%d) : The bank number of the specified section address (%x) conflicts with the section (%s)\n",
     "Error(L%d) : 指定區段位址 (%x) 的 bank 與區段 (%s) 衝突\n", "Error(L%d) : 指定段地址 (%x) 的 bank 与段 (%s) 冲突\n"},
    {1059, "Error(L%d) : Error Fixmth data is referred to by Bank Fixupp\n",
     "Error(L%d) : Bank Fixupp 參照了錯誤的 Fixmth 資料\n", "Error(L%d) : Bank Fixupp 引用了错误的 Fixmth 数据\n"},
    {1060, "Error(L%d) : Recursive situation occurred in procedure %s\n", "Error(L%d) : 副程式 %s 發生遞迴\n",
     "Error(L%d) : 子程序 %s 发生递归\n"},
    {1061, "Error(L%d) : Constant variable '%s' is defined in both files\n\t '%s' and\n\t '%s'\n",
     "Error(L%d) : 常數變數 '%s' 同時定義於檔案\n\t '%s' 和\n\t '%s'\n",
     "Error(L%d) : 常量变量 '%s' 同时定义于文件\n\t '%s' 和\n\t '%s'\n"},
    {1062, "Error(L%d) : The leading section (%s) is defined in both files '%s' and '%s'\n",
     "Error(L%d) : 前導區段 (%s) 同時定義於檔案 '%s' 和 '%s'\n", "Error(L%d) : 前导段 (%s) 同时定义于文件 '%s' 和 '%s'\n"},
    {1063, "Error(L%d) : The data segment (start Address is 0x%x and length is %d) exceeds the RAM space\n",
     "Error(L%d) : 資料段 (起始位址 0x%x, 長度 %d) 超出 RAM 空間\n", "Error(L%d) : 数据段 (起始地址 0x%x, 长度 %d) 超出 RAM 空间\n"},
    {1064, "Error(L%d) : unable to find translate section of CROM to PROM (%s)\n",
     "Error(L%d) : 找不到 CROM 到 PROM 的轉換區段 (%s)\n", "Error(L%d) : 找不到 CROM 到 PROM 的转换段 (%s)\n"},
    {1065,
     "Error(L%d) : The caller section(%s) or callee(%s) miss 'proc' and 'endp' keyword. For example: XXX proc  ...   "
     "XXX endp\n",
     "Error(L%d) : 呼叫區段(%s) 或被呼叫者(%s) 缺少 'proc' 與 'endp'. 例如: XXX proc ... XXX endp\n",
     "Error(L%d) : 调用段(%s) 或被调用者(%s) 缺少 'proc' 与 'endp'. 例如: XXX proc ... XXX endp\n"},
    {1066, "Error(L%d) : The section(%s) does not exist, as it has been deleted by the linker as a dead section.\n",
     "Error(L%d) : 區段(%s) 不存在, 已被連結器當作無用區段刪除.\n", "Error(L%d) : 段(%s) 不存在, 已被链接器当作无用段删除.\n"},
    {1067, "Error(L%d) : All OBJ's mcu are different with the project's mcu\n",
     "Error(L%d) : 所有 OBJ 的 MCU 都與專案的 MCU 不同\n", "Error(L%d) : 所有 OBJ 的 MCU 都与项目的 MCU 不同\n"},
    {1068, "Error(L%d) : Not enough EEPROM space\n", "Error(L%d) : EEPROM 空間不足\n", "Error(L%d) : EEPROM 空间不足\n"},
    {1069, "Error(L%d) : The const variables total length exceeds 64 pages\n", "Error(L%d) : 常數變數的總長度超過 64 頁\n",
     "Error(L%d) : 常量变量的总长度超过 64 页\n"},
    {1070,
     "Error(L%d) : Specified range(%XH,%XH) conflicts with the absolute section '%s'(start:%XH,length:%XH ) in the "
     "file '%s'\n",
     "Error(L%d) : 範圍(%XH,%XH) 與絕對區段 '%s'(起始:%XH,長度:%XH ) 衝突, 檔案 '%s'\n",
     "Error(L%d) : 范围(%XH,%XH) 与绝对段 '%s'(起始:%XH,长度:%XH ) 冲突, 文件 '%s'\n"},
    {1071,
     "Error(L%d) : Specified range(%XH,%XH) does not have enough free space to allocate section '%s'(size %XH) in "
     "the file '%s'\n",
     "Error(L%d) : 範圍(%XH,%XH) 空間不足以配置區段 '%s'(大小 %XH), 檔案 '%s'\n",
     "Error(L%d) : 范围(%XH,%XH) 空间不足以分配段 '%s'(大小 %XH), 文件 '%s'\n"},
    {1072,
     "Error(L%d) : Unable to arrange '%s' to 0x%X-0x%X, conflict with the internal section address of file\n",
     "Error(L%d) : 無法將 '%s' 安排到 0x%X-0x%X, 與檔案內部的區段位址衝突\n",
     "Error(L%d) : 无法将 '%s' 安排到 0x%X-0x%X, 与文件内部的段地址冲突\n"},
    {1073, "Error(L%d) : Unable to read the instruction format file '%s'\n", "Error(L%d) : 無法讀取指令格式檔 '%s'\n",
     "Error(L%d) : 无法读取指令格式文件 '%s'\n"},
    {1074, "Error(L%d) : The program has %d source files, more than the %d that a debug file can name\n",
     "Error(L%d) : 程式有 %d 個原始檔, 超過除錯檔可記錄的 %d 個\n", "Error(L%d) : 程序有 %d 个源文件, 超过调试文件可记录的 %d 个\n"},
    {1075, "Error(L%d) : The debug file's record '%x'H would hold %u bytes, more than the %u that a record can hold\n",
     "Error(L%d) : 除錯檔的記錄 '%x'H 需 %u 位元組, 超過一個記錄可容納的 %u\n",
     "Error(L%d) : 调试文件的记录 '%x'H 需 %u 字节, 超过一个记录可容纳的 %u\n"},
    {1076, "Error(L%d) : Output file '%s' would replace an input file\n", "Error(L%d) : 輸出檔 '%s' 會取代輸入檔\n",
     "Error(L%d) : 输出文件 '%s' 会取代输入文件\n"},

    // Group 2: errors 2001-2003, text id = number + 71.
    {2072, "Error(L%d) : Unresolved external symbol '%s' in file '%s'\n", "Error(L%d) : 未解析的外部符號 '%s', 檔案 '%s'\n",
     "Error(L%d) : 未解析的外部符号 '%s', 文件 '%s'\n"},
    {2073, "Error(L%d) : Symbol type mismatch\n", "Error(L%d) : 符號類型不符\n", "Error(L%d) : 符号类型不匹配\n"},
    {2074,
     "Error(L%d) : Variable is defined out of RAM bank0\n\t\t\t   %s note: Extension instructions or indirect "
     "addressing should be used\n",
     "Error(L%d) : 變數定義在 RAM bank0 之外\n\t\t\t   %s note: 應使用擴充指令或間接定址\n",
     "Error(L%d) : 变量定义在 RAM bank0 之外\n\t\t\t   %s note: 应使用扩展指令或间接寻址\n"},

    // Group 3: warnings 3001-3017, text id = number - 1.
    {3000, "Warning(L%d) : Specified section '%s' does not exist\n", "Warning(L%d) : 指定的區段 '%s' 不存在\n",
     "Warning(L%d) : 指定的段 '%s' 不存在\n"},
    {3001, "Warning(L%d) : Specified address '%X' for the code section '%s' is illegal\n",
     "Warning(L%d) : 指定位址 '%X' 對程式區段 '%s' 不合法\n", "Warning(L%d) : 指定地址 '%X' 对代码段 '%s' 非法\n"},
    {3002, "Warning(L%d) : Specified address '%X' for the data section '%s' is illegal\n",
     "Warning(L%d) : 指定位址 '%X' 對資料區段 '%s' 不合法\n", "Warning(L%d) : 指定地址 '%X' 对数据段 '%s' 非法\n"},
    {3003, "Warning(L%d) : Recursive situation occurred in procedure %s\n", "Warning(L%d) : 副程式 %s 發生遞迴\n",
     "Warning(L%d) : 子程序 %s 发生递归\n"},
    {3004, "Warning(L%d) : Program missing entry\n", "Warning(L%d) : 程式缺少進入點\n", "Warning(L%d) : 程序缺少入口点\n"},
    {3005, "Warning(L%d) : The code defined in BANK 0 is likely to cause confusion\n",
     "Warning(L%d) : 定義在 BANK 0 的程式碼可能造成混淆\n", "Warning(L%d) : 定义在 BANK 0 的代码可能造成混淆\n"},
    {3006, "Warning(L%d) : Two section(%s,%s) are defined in the same position\n",
     "Warning(L%d) : 兩個區段(%s,%s) 定義在相同位置\n", "Warning(L%d) : 两个段(%s,%s) 定义在相同位置\n"},
    {3007, "Warning(L%d) : Same sub function exists between ISR(%02XH) CMG and ISR(%02XH) CMG: %s\n",
     "Warning(L%d) : ISR(%02XH) CMG 與 ISR(%02XH) CMG 有相同的子函式: %s\n",
     "Warning(L%d) : ISR(%02XH) CMG 与 ISR(%02XH) CMG 有相同的子函数: %s\n"},
    {3008, "Warning(L%d) : Same sub function exists between ISR(%02XH) CMG and MAIN CMG: %s\n",
     "Warning(L%d) : ISR(%02XH) CMG 與 MAIN CMG 有相同的子函式: %s\n",
     "Warning(L%d) : ISR(%02XH) CMG 与 MAIN CMG 有相同的子函数: %s\n"},
    {3009, "Warning(L%d) : (Absolute Address:%xH,length:%d) is overlay with(Address:%xH,length:%d)\n",
     "Warning(L%d) : (絕對位址:%xH,長度:%d) 與(位址:%xH,長度:%d) 重疊\n",
     "Warning(L%d) : (绝对地址:%xH,长度:%d) 与(地址:%xH,长度:%d) 重叠\n"},
    {3010, "Warning(L%d) : The inpage section(%s) length exceeds the page size\n",
     "Warning(L%d) : 頁內區段(%s) 的長度超過頁大小\n", "Warning(L%d) : 页内段(%s) 的长度超过页大小\n"},
    {3011, "Warning(L%d) : MCU RAM information mismatch\n", "Warning(L%d) : MCU RAM 資訊不符\n",
     "Warning(L%d) : MCU RAM 信息不匹配\n"},
    {3012,
     "Warning(L%d) : Specified range(%XH,%XH) is not enough free space to allocate section '%s'(size %XH) in the "
     "file '%s'\n",
     "Warning(L%d) : 範圍(%XH,%XH) 空間不足以配置區段 '%s'(大小 %XH), 檔案 '%s'\n",
     "Warning(L%d) : 范围(%XH,%XH) 空间不足以分配段 '%s'(大小 %XH), 文件 '%s'\n"},
    {3013,
     "Warning(L%d) : Specified range(%XH,%XH) conflicts with the absolute section '%s'(start:%XH,length:%XH ) in the "
     "file '%s'\n",
     "Warning(L%d) : 範圍(%XH,%XH) 與絕對區段 '%s'(起始:%XH,長度:%XH ) 衝突, 檔案 '%s'\n",
     "Warning(L%d) : 范围(%XH,%XH) 与绝对段 '%s'(起始:%XH,长度:%XH ) 冲突, 文件 '%s'\n"},
    {3014, "Warning(L%d) : The number of '%s' CMG layers exceeds stack level\n",
     "Warning(L%d) : '%s' CMG 的層數超過堆疊層數\n", "Warning(L%d) : '%s' CMG 的层数超过堆栈层数\n"},
    {3015, "Warning(L%d): Exist the same address of ACC in ISR(%02XH) and ISR(%02XH):%XH\n",
     "Warning(L%d): ISR(%02XH) 與 ISR(%02XH) 的 ACC 位址相同:%XH\n", "Warning(L%d): ISR(%02XH) 与 ISR(%02XH) 的 ACC 地址相同:%XH\n"},
    {3016, "Warning(L%d):unrecognized option \"/%s\"\n", "Warning(L%d):無法辨識的選項 \"/%s\"\n",
     "Warning(L%d):无法识别的选项 \"/%s\"\n"},

    {4000,
     "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - \n"},
    {4001, "%s Usage Statistics:\n", "%s 使用統計:\n", "%s 使用统计:\n"},
    {4002, "\t BankNo.\tSize(%s)\t\tUsed(%s)\t\tPercentage\n"},
    {4003, "\t Bank%d\t\t%d [%04Xh]\t%d [%04Xh]\t\t%d%%\n"},
    {4004, "\t Bank%d\t\t%2d [%02Xh]\t\t%2d [%02Xh]\t\t%d%%\n"},
    {4005,
     "%s Total Size :\t\t%4d [%04Xh]\n    Total Used :\t\t%4d [%04Xh]\n    Total Remain :\t\t%4d [%04Xh]\n    Total "
     "Percentage : \t%3d%%\n"},
};

// The table holds the three languages side by side. LoadMessages copies the rows of one language
// into the link state, and the reports read that copy.
constexpr plat::StringTable kStrings(kRows);

// PlainText returns a reference, so for an id without a text it needs an empty string that
// outlives the call. Formatting that string adds nothing to a message.
const std::string kEmpty;

// In UTF-8 a byte of the form 10xxxxxx continues a character. 連 is E9 80 A3: 80 and A3 masked with
// C0 give 80, while the lead byte E9 gives C0 and marks a place where a text may be cut.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// FormatText with the limit the reports share. Through used the caller learns how many arguments
// the text took, which tells a continuation line where to go on.
std::string Format(std::string_view text, std::span<const plat::MsgArg> args, size_t* used = nullptr) {
    return FormatText(text, args, used, kFormatBufferMax);
}

// Every report that ends the link leaves through here. It leaves by an exception, not by exit, so
// the callers' destructors still run and the code that catches LinkExit gets the status 1. The map
// texts, the error log and the progress message must be dealt with before the throw, since nothing
// after it runs.
[[noreturn]] void EndRun(LinkState& ls) {
    // The run ends here: a map that cannot take its last texts is left as it was last written.
    FlushMap(ls);
    SettleErrorLog(ls);
    if (ls.channelMode()) SendProgress(ls, toolchan::kKindEnd, 1);
    ls.pools.ReleaseMask(0xFF);
    throw LinkExit{1};
}

// The arguments from the given index on. Taking a subspan that starts beyond the end is undefined,
// so an index at or past the end gives an empty span, and FormatText then leaves the conversions
// of the text as they are written.
std::span<const plat::MsgArg> Rest(std::span<const plat::MsgArg> args, size_t from) {
    return from >= args.size() ? std::span<const plat::MsgArg>() : args.subspan(from);
}

// Builds the whole text first, continuation lines included, then writes the map, appends the text
// to it, prints it and ends the run. It does not return. When WriteMapFile fails at depth 1 it
// calls Fatal, which comes back here at depth 2 and throws, so the rest of the outer call, its own
// printing included, is skipped.
void ReportFatal(LinkState& ls, uint32_t number, std::span<const plat::MsgArg> args) {
    ++ls.fatalCount;
    // A fatal error met while another is reported (the map file failing, say) is reported in its
    // place without the map file and the tables, and a third one ends the run at once.
    int depth = ++ls.fatalDepth;
    // The test stands before the text is built and before the map is touched, so the third report
    // counts in fatalCount but prints nothing of its own.
    if (depth > 2) EndRun(ls);

    std::string text;
    if (number >= 1001 && number <= kLastFatal) {
        // The number goes in front because each message of this group begins with "Error(L%d)",
        // which takes the first argument. The caller passes only what follows it.
        std::vector<plat::MsgArg> all{plat::MsgArg(number)};
        all.insert(all.end(), args.begin(), args.end());
        size_t used = 0;
        text = Format(LookupMessage(ls, number), all, &used);
        // used counts the number too, so one is taken off to get an index into the caller's
        // arguments. 1036 has the conversions L%d and %s: used is 2, next is 1, and its
        // continuation starts at args[1]. The guard keeps a text without conversions from wrapping
        // the unsigned value.
        size_t next = used > 0 ? used - 1 : 0;  // the caller's arguments taken so far
        // Appends one more text line and moves next past what that line took, so two calls in a
        // row share out the arguments. The lines carry no message number of their own.
        auto continuation = [&](uint32_t id) {
            size_t n = 0;
            text += Format(PlainText(ls, id), Rest(args, next), &n);
            next += n;
        };
        // The arguments a caller must pass follow from these lines. 1012 and 1053 take two file
        // names. 1031 takes two groups of three for text 41. 1036 takes its section name, then
        // bank, start and length. 1037 takes section and file twice: args[0] and args[1] for the
        // first line, args[2] and args[3] for the second.
        switch (number) {
        case 1012:
        case 1053: continuation(42); break;
        case 1031: continuation(41), continuation(41); break;
        case 1036: continuation(44); break;
        case 1037: continuation(40), continuation(40); break;
        default: break;
        }
    } else {
        // A number outside the table still ends the run, with text 45 and the code 4001 in place
        // of the unknown number. ReportError uses 4002 and ReportWarning 4003 in the same way, so
        // the code shows which group had the unknown number.
        text = Format(PlainText(ls, 45), std::vector<plat::MsgArg>{plat::MsgArg(4001)});
    }
    // Format limits each piece by itself, but a message with its continuation lines can be longer
    // than one piece, so the joined text is cut again.
    text = CutText(std::move(text), kFormatBufferMax);
    // PrintBankZeroHint and PrintUnallocatedSections search this text for the bank's kind and
    // number, so it must be stored before they are called below.
    ls.lastMessageText = text;

    // The map must be written before the text is appended: WriteMapFile replaces the file with a
    // new one and would drop a text appended earlier. Only the first fatal error does this, as the
    // second may itself come from the map file.
    if (depth == 1 && (ls.flags & kFlagMap)) WriteMapFile(ls);
    AppendToMap(ls, text);
    PrintText(ls, text);
    // These two report a section that found no room, so the user also gets the hint about bank 0,
    // the sections still without a place and the memory use. At depth 2 the tables are left out.
    if (depth == 1 && (number == 1038 || number == 1072)) {
        PrintBankZeroHint(ls);
        PrintUnallocatedSections(ls);
        // The text of 1038 names the memory right after the colon, as in "Error(L1038) : ROM
        // bank0", and the translations keep that part. 1072 names a range instead, so it is chosen
        // by its number. PrintUnallocatedSections finds no " : RAM" after the number there either
        // and lists CODE and CROM, which agrees with the 1 passed here.
        PrintUsageStatistics(ls, number == 1072 || text.find(": ROM") != std::string::npos ? 1 : 2);
    }
    PrintSummary(ls);
    EndRun(ls);
}

// Unlike a fatal error, the three known errors return, so a link can report several of them. Their
// texts go to symbolErrorList, from which MapText writes them after the public symbols. They are
// not appended to the map here.
void ReportError(LinkState& ls, uint32_t number, std::span<const plat::MsgArg> args) {
    switch (number) {
    // Ignores args and searches the modules itself: one call reports each external that is still
    // unresolved and counts each as an error. With three open names errorCount grows by 3, with
    // none it stays as it was. It should therefore be reported once, after the symbols are
    // resolved, since a second call would list the same names again.
    case 2001: {
        if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
        for (const auto& m : ls.modules) {
            for (const auto& e : m->externals) {
                // Either field is enough to make the external resolved: a target, or a section
                // found for it.
                if (e->target || e->resolvedSection) continue;
                ++ls.errorCount;
                std::string text = Format(LookupMessage(ls, 2001),
                                          std::vector<plat::MsgArg>{plat::MsgArg(2001), e->name,
                                                                    LibraryNameForMessages(ls, m->input.name)});
                PrintText(ls, text);
                // The text is moved into the list, so it must be printed before this line.
                ls.symbolErrorList.push_back(std::move(text));
            }
        }
        return;
    }
    // Needs four arguments in this order: public symbol, its file, external symbol, its file. The
    // headline takes only the number, text 46 takes the first two and text 47 the last two. The
    // three lines are kept as one list entry so that they stay together in the map.
    case 2002: {
        if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
        ++ls.errorCount;
        std::string text = Format(LookupMessage(ls, 2002), std::vector<plat::MsgArg>{plat::MsgArg(2002)});
        PrintText(ls, text);
        std::string pub = Format(PlainText(ls, 46), args);
        std::string ext = Format(PlainText(ls, 47), Rest(args, 2));
        PrintText(ls, pub);
        PrintText(ls, ext);
        ls.symbolErrorList.push_back(text + pub + ext);
        return;
    }
    // The headline has one more conversion, the %s before "note:" on its second line, so the
    // caller's arguments follow the number in the same format call and no continuation text is
    // needed.
    case 2003: {
        ++ls.errorCount;
        std::vector<plat::MsgArg> all{plat::MsgArg(2003)};
        all.insert(all.end(), args.begin(), args.end());
        std::string text = Format(LookupMessage(ls, 2003), all);
        PrintText(ls, text);
        ls.symbolErrorList.push_back(std::move(text));
        if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
        return;
    }
    // An unknown number of this group, 2004 for example, ends the run although the group's other
    // errors do not. It adds to errorCount and not to fatalCount, and it appends its text to the
    // map directly because MapText is not called again on this path.
    default: {
        ++ls.errorCount;
        std::string text = Format(PlainText(ls, 45), std::vector<plat::MsgArg>{plat::MsgArg(4002)});
        PrintText(ls, text);
        AppendToMap(ls, text);
        PrintSummary(ls);
        EndRun(ls);
    }
    }
}

// A suppressed warning leaves no trace: it is not counted, printed or kept for the map. The others
// go to generalList, which MapText writes out, so a warning has to be reported before the map text
// is built to stand in it.
void ReportWarning(LinkState& ls, uint32_t number, std::span<const plat::MsgArg> args) {
    if (WarningSuppressed(ls, number)) return;
    ++ls.warningCount;
    std::string text;
    if (number >= 3001 && number <= 3017) {
        std::vector<plat::MsgArg> all{plat::MsgArg(number)};
        all.insert(all.end(), args.begin(), args.end());
        size_t used = 0;
        text = Format(LookupMessage(ls, number), all, &used);
        // The headline of 3012 takes only the number, so used is 1 and text 42 starts at args[0]
        // with the two file names. 1012 and 1053 get the same second line.
        if (number == 3012) text += Format(PlainText(ls, 42), Rest(args, used > 0 ? used - 1 : 0));
    } else {
        text = Format(PlainText(ls, 45), std::vector<plat::MsgArg>{plat::MsgArg(4003)});
    }
    text = CutText(std::move(text), kFormatBufferMax);
    PrintText(ls, text);
    // The list takes the text after the cut, so the map shows the warning exactly as it was
    // printed.
    ls.generalList.push_back(text);
    if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
}

} // namespace

// Gives access to the rows of all three languages, independent of the language LoadMessages chose
// and of any link state.
const plat::StringTable& LinkerStrings() { return kStrings; }

// Shortens a text to at most max bytes without splitting a UTF-8 character, and keeps a closing
// line feed so that the next message starts on its own line. With max 5, "abcdefg\n" becomes
// "abcd\n". "a連中" has 7 bytes: byte 5 lies inside 中, so the cut moves back to byte 4 and leaves
// "a連".
std::string CutText(std::string text, size_t max) {
    if (text.size() <= max) return text;
    bool lineEnd = !text.empty() && text.back() == '\n';
    // Room for the line feed is set aside first, so putting it back cannot exceed max. With max 0
    // there is no such room and the result is empty. Since the text is longer than max here,
    // text[keep] is a valid index for the loop that follows.
    size_t keep = lineEnd && max > 0 ? max - 1 : max;
    while (keep > 0 && IsContinuation(static_cast<unsigned char>(text[keep]))) --keep;
    text.resize(keep);
    if (lineEnd && max > 0) text += '\n';
    return text;
}

// Reads the interface language once and fills the store with that language's texts. It must run
// before the first report: until then PlainText and LookupMessage find nothing and the messages
// come out empty.
void LoadMessages(LinkState& ls) {
    plat::LangId lang = plat::GetUiLanguage();
    MessageStore& store = ls.messages;
    // Starting from an empty store lets the function run again, after a change of language for
    // example, without leaving the old entries beside the new ones. References handed out earlier
    // by PlainText are no longer valid after this.
    store = MessageStore{};
    auto load = [&](uint32_t id) { return CutText(std::string(kStrings.Find(id, lang).text), kMessageTextMax); };
    // A new plain text with an id above 53 needs this bound raised as well as its row, or
    // PlainText returns the empty string for it. Ids in the range that have no row are skipped,
    // with the same result.
    for (uint32_t id = 1; id <= 53; ++id) {
        if (id == 21 || id == 27 || id == 43 || !kStrings.Contains(id)) continue;
        store.plain.emplace_back(id, load(id));
    }
    for (uint32_t id = 4000; id <= 4005; ++id) store.plain.emplace_back(id, load(id));
    // The tables are keyed by message number, not by text id, so LookupMessage needs no offset:
    // 1038 is stored with row 1037, 2002 with row 2073 and 3012 with row 3011. A new message needs
    // its row and a higher bound here, and also in the range check of its report function.
    for (uint32_t n = 1001; n <= kLastFatal; ++n) store.tables[0].push_back({n, load(n - 1)});
    for (uint32_t n = 2001; n <= 2003; ++n) store.tables[1].push_back({n, load(n + 71)});
    for (uint32_t n = 3001; n <= 3017; ++n) store.tables[2].push_back({n, load(n - 1)});
}

// Searches the loaded plain texts in order. The result refers into the link state, or to kEmpty
// when the id is not loaded, so it stays valid only until the messages are loaded again.
const std::string& PlainText(const LinkState& ls, uint32_t id) {
    for (const auto& [pid, text] : ls.messages.plain)
        if (pid == id) return text;
    return kEmpty;
}

// The thousands digit selects the table: 2002 / 1000 is 2, so tables[1] is searched. The message
// texts expect the number as first argument, and so does the fallback text 45, which then shows
// the number that was not found.
const std::string& LookupMessage(const LinkState& ls, uint32_t number) {
    uint32_t group = number / 1000;
    if (group >= 1 && group <= 3) {
        // The search runs from the back, so if a number were stored twice the entry added last
        // would be the one used.
        const auto& table = ls.messages.tables[group - 1];
        for (auto it = table.rbegin(); it != table.rend(); ++it)
            if (it->number == number) return it->text;
    }
    return PlainText(ls, 45);
}

// Maps a warning to the option flag that silences it. Two pairs share a flag: 3002 with 3003 (an
// illegal address for a code or a data section), and 3008 with 3009 (a function shared between
// interrupt handlers, or with the main program). A number not listed here, 3004 for example,
// cannot be switched off.
bool WarningSuppressed(const LinkState& ls, uint32_t number) {
    switch (number) {
    case 3001: return ls.flags & kFlagNoW3001;
    case 3002:
    case 3003: return ls.flags & kFlagNoW3002;
    case 3005: return ls.flags & kFlagNoW3005;
    case 3008:
    case 3009: return ls.flags & kFlagFwCrossCmg;
    case 3011: return ls.flags & kFlagNoW3011;
    case 3012: return ls.flags & kFlagNoW3012;
    case 3015: return ls.flags & kFlagNoW3015;
    case 3016: return ls.flags & kFlagNoW3016;
    default: return false;
    }
}

// The common entry for all messages, which chooses the report function by the thousands of the
// number. Group 1 does not return. Groups 2 and 3 return for the numbers they know, apart from
// what their helpers may throw. A suppressed warning must not replace lastMessage, or MapText
// would no longer see the 1061 it tests for.
void ReportMessage(LinkState& ls, uint32_t number, std::span<const plat::MsgArg> args) {
    // The map file leaves out the call trees after a recursion (1061); the unallocated-section
    // list after 1038 and 1072 reads the text.
    if (!(number / 1000 == 3 && WarningSuppressed(ls, number))) ls.lastMessage = number;
    switch (number / 1000) {
    case 1: ReportFatal(ls, number, args); return;
    case 2: ReportError(ls, number, args); return;
    case 3: ReportWarning(ls, number, args); return;
    default: {
        // A number outside the three groups is treated like a fatal error: it counts towards the
        // same depth limit and ends the run, but does not add to fatalCount. The text shows only
        // the thousands, so 5123 is reported as 5000.
        if (++ls.fatalDepth > 2) EndRun(ls);
        std::string text = Format(PlainText(ls, 45), std::vector<plat::MsgArg>{plat::MsgArg(number / 1000 * 1000)});
        AppendToMap(ls, text);
        PrintText(ls, text);
        EndRun(ls);
    }
    }
}

// For callers that cannot go on after the message. The span only refers to the caller's arguments,
// which live until this call ends.
void Fatal(LinkState& ls, uint32_t number, MsgArgs args) {
    ReportMessage(ls, number, std::span<const plat::MsgArg>(args.begin(), args.size()));
    // Only group 1 and the other groups reach here, and they never return.
    EndRun(ls);
}

// A printf over typed arguments: it reads each conversion itself, checks it against the argument
// and only then hands a rebuilt specification to snprintf. A conversion that does not fit its
// argument stays visible in the text instead of reading a value of the wrong type. used receives
// the number of arguments taken, and max limits the finished text in bytes.
std::string FormatText(std::string_view format, std::span<const plat::MsgArg> args, size_t* used, size_t max) {
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i++;
        // "%%" takes no argument and gives one percent sign, as at the end of the usage rows:
        // "%d%%" with 40 gives "40%".
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            flags += format[i++];
        // -1 means that the text names no width or precision. That differs from 0: "%.0s" prints
        // nothing of a string, while "%s" prints all of it.
        int width = -1, precision = -1;
        auto digits = [&](int& v) {
            if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                v = 0;
                while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                    v = v * 10 + (format[i] - '0');
                    // Holding the value at 4097 keeps a long row of digits from overflowing the
                    // int: the next step gives at most 40979 and is cut back again. 4097 still
                    // fails the test against 4096 below, so the conversion is refused.
                    if (v > 4096) v = 4097;
                    ++i;
                }
            }
        };
        digits(width);
        // As in C, a point without digits after it means precision 0.
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            digits(precision);
        }
        while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'L')) ++i;
        // The text ends inside a conversion, as "50%" or "%-4" would, so the rest is copied as it
        // stands. The h, l and L passed over before this are not needed: the specification built
        // below sets its own length.
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        char conv = format[i++];
        std::string_view whole = format.substr(start, i - start);
        bool known = std::string_view("diuxXocs").find(conv) != std::string_view::npos;
        // A refused conversion is copied unchanged and takes no argument, so the later ones still
        // get theirs. This covers letters outside the list, such as f or n, and a text with more
        // conversions than arguments: the missing one shows as "%s". In "%*d" the star is the
        // refused letter and the d follows as plain text.
        if (!known || width > 4096 || precision > 4096 || next >= args.size()) {
            out.append(whole);
            continue;
        }
        // From here on the argument counts as taken, even when its type does not fit the
        // conversion, so the arguments after it keep their places.
        const plat::MsgArg& a = args[next++];
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        // Large enough for the longest number: width and precision stop at 4096, and a sign or the
        // prefix 0x adds at most two characters. Strings do not go through this buffer.
        char buf[8300];
        int n = -1;
        // %s also accepts a number and writes it in decimal, so a caller may pass either kind.
        if (conv == 's') {
            std::string s = a.isText() ? a.text() : std::to_string(a.number());
            spec += 's';
            std::string piece = s;
            // Without width or precision the string is appended as it is, whatever its length.
            // Otherwise the first snprintf only measures and the second writes: "%-8s" with "main"
            // measures 8 and gives the name with four blanks after it. The size passed includes
            // the closing zero, which falls on the string's own terminator.
            if (width >= 0 || precision >= 0) {
                int len = std::snprintf(nullptr, 0, spec.c_str(), s.c_str());
                if (len >= 0) {
                    piece.assign(static_cast<size_t>(len), '\0');
                    std::snprintf(piece.data(), piece.size() + 1, spec.c_str(), s.c_str());
                }
            }
            out += piece;
            continue;
        }
        // A text given to a number conversion leaves the conversion visible in the output. Only %c
        // can use it, by taking the first byte, and with an empty text %c too stays as written.
        if (a.isText()) {
            if (conv == 'c' && !a.text().empty()) {
                out += a.text()[0];
            } else {
                out.append(whole);
            }
            continue;
        }
        if (conv == 'c') {
            out += static_cast<char>(a.number());
            continue;
        }
        // Numbers are printed as 32-bit values and widened only for snprintf. The cast to int32_t
        // comes first so that the sign is kept: FFFFFFFF with %d gives -1.
        if (conv == 'd' || conv == 'i') {
            spec += "lld";
            n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(static_cast<int32_t>(a.number())));
        } else {
            // The cast to uint32_t keeps the upper half zero, so FFFFFFFF with %x gives eight
            // digits and not sixteen. "%04Xh" becomes "%04llX": 1F gives "001F", and the h after
            // the conversion is copied as plain text.
            spec += "ll";
            spec += conv;
            n = std::snprintf(buf, sizeof buf, spec.c_str(),
                              static_cast<unsigned long long>(static_cast<uint32_t>(a.number())));
        }
        // A failed snprintf returns a negative number and adds nothing. The smaller of the two
        // lengths is taken because snprintf returns the length it needed, which may be more than
        // it wrote.
        if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    }
    // The count is taken before the cut, so it includes arguments whose text the limit removes.
    // Continuation lines therefore start at the right argument even after a shortened headline.
    if (used) *used = next;
    return CutText(std::move(out), max);
}

} // namespace binder
