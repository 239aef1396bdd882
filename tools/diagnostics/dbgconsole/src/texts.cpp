#include <iterator>

#include "dbgconsole/console.h"
#include "platform/strings.h"

namespace dbgconsole {

namespace {

// English, Traditional Chinese, Simplified Chinese: the user's locale chooses. The usage texts are
// the commands' syntax, the same in every language.
constexpr plat::StringRow kRows[] = {
    {61204, "Change dir fail", "變更目錄失敗", "更改目录失败"},
    {61205, "Get QX-IDE Command Line FAIL", "取得 QX-IDE 命令列失敗", "获取 QX-IDE 命令行失败"},
    {61206, "get QX-IDE HWND FAIL", "取得 QX-IDE 視窗代碼失敗", "获取 QX-IDE 窗口句柄失败"},
    {61207, "\t*Command :  %s\t   Usage :  %s\n", "\t*命令 :  %s\t   用法 :  %s\n", "\t*命令 :  %s\t   用法 :  %s\n"},
    {61208, "\nLoading command from %s", "\n從 %s 載入命令", "\n从 %s 载入命令"},
    {61209, "program error", "程式錯誤", "程序错误"},
    {61210, "\n    Run Previous command:  %s", "\n    執行先前的命令:  %s", "\n    执行之前的命令:  %s"},
    {61211, "\nStart to record commands in %s .....", "\n開始將命令記錄到 %s .....", "\n开始将命令记录到 %s ....."},
    {61212, "\n End of record commmands in %s.", "\n 結束將命令記錄到 %s。", "\n 结束将命令记录到 %s。"},
    {61213, "OverWrite log file:%s ? ", "覆寫記錄檔:%s ? ", "覆盖记录文件:%s ? "},
    {61214, "Write Command log file", "寫入命令記錄檔", "写入命令记录文件"},
    {61215, "Close 'LF' File", "關閉 'LF' 檔案", "关闭 'LF' 文件"},
    {61216, "W -S' File:%s", "W -S' 檔案:%s", "W -S' 文件:%s"},
    {61217, "VARNEL DBGCONSOLE Ver 1.01 \n"},
    {61218, "\n    Command Time out", "\n    命令逾時", "\n    命令超时"},
    {61219, "Load File", "載入檔案", "载入文件"},
    {61220, "Write File", "寫入檔案", "写入文件"},
    {61221, "Normal", "一般", "普通"},
    {61222, "\nLoading command: %s", "\n載入命令: %s", "\n载入命令: %s"},
    {61223, "\nInvalid command in line %d\n", "\n第 %d 行的命令無效\n", "\n第 %d 行的命令无效\n"},
    // Help texts of rows 0 to 17, then WES.
    {61224, "! Repeat a previous command \n", "! 重複先前的命令 \n", "! 重复之前的命令 \n"},
    {61225, "BP breakpoint commands  \n", "BP 中斷點命令  \n", "BP 断点命令  \n"},
    {61226, "DB Dump Program ROM   \n", "DB 顯示程式 ROM   \n", "DB 显示程序 ROM   \n"},
    {61227, "DR Dump Data RAM   \n", "DR 顯示資料 RAM   \n", "DR 显示数据 RAM   \n"},
    {61228, "FA Fill String  \n", "FA 填入字串  \n", "FA 填入字符串  \n"},
    {61229, "FB Fill Bytes   \n", "FB 填入位元組   \n", "FB 填入字节   \n"},
    {61230, "GO Free run or run to specified address \n", "GO 全速執行或執行到指定位址 \n", "GO 全速运行或运行到指定地址 \n"},
    {61231, "JP Jump to specified address directly  \n", "JP 直接跳到指定位址  \n", "JP 直接跳到指定地址  \n"},
    {61232, "H Help  \n", "H 說明  \n", "H 帮助  \n"},
    {61233, "HIS History of commands \n", "HIS 命令記錄 \n", "HIS 命令历史 \n"},
    {61234, "LF Load and execute a log file \n", "LF 載入並執行記錄檔 \n", "LF 载入并执行记录文件 \n"},
    {61235, "Q Quit \n", "Q 結束 \n", "Q 退出 \n"},
    {61236, "R Reset \n", "R 重置 \n", "R 复位 \n"},
    {61237, "POR Power on Reset \n", "POR 上電重置 \n", "POR 上电复位 \n"},
    {61238, "S Single step(Into/over/out) \n", "S 單步執行(進入/跳過/跳出) \n", "S 单步执行(进入/跳过/跳出) \n"},
    {61239, "TR Show the trace program lines \n", "TR 顯示追蹤的程式行 \n", "TR 显示跟踪的程序行 \n"},
    {61240, "W Start/Stop recording the successfully executed commands to a log file \n", "W 開始/停止將執行成功的命令記錄到記錄檔 \n", "W 开始/停止将执行成功的命令记录到记录文件 \n"},
    {61241, "; Comment \n", "; 註解 \n", "; 注释 \n"},
    {61243, "Wait emulation stop \n", "等待模擬停止 \n", "等待仿真停止 \n"},
    // Error texts, codes 0 to 15.
    {61254, "Open  '%s' log file  error", "開啟 '%s' 記錄檔錯誤", "打开 '%s' 记录文件错误"},
    {61255, "Close '%s' log  file error", "關閉 '%s' 記錄檔錯誤", "关闭 '%s' 记录文件错误"},
    {61256, "Read '%s' log file error", "讀取 '%s' 記錄檔錯誤", "读取 '%s' 记录文件错误"},
    {61257, "Write '%s' log file error", "寫入 '%s' 記錄檔錯誤", "写入 '%s' 记录文件错误"},
    {61258, "Syntax error:", "語法錯誤:", "语法错误:"},
    {61259, "Invalid Command ", "無效的命令 ", "无效的命令 "},
    {61260, "Can not find QX-IDE", "找不到 QX-IDE", "找不到 QX-IDE"},
    {61261, "Can not run '%s' command in emulation mode", "模擬模式下不能執行 '%s' 命令", "仿真模式下不能执行 '%s' 命令"},
    {61262, "Can not run '%s' command in load file mode", "載入檔案模式下不能執行 '%s' 命令", "载入文件模式下不能执行 '%s' 命令"},
    {61263, "Can not run '%s' command in write file mode", "寫入檔案模式下不能執行 '%s' 命令", "写入文件模式下不能执行 '%s' 命令"},
    {61264, "NO project for debug", "沒有可除錯的專案", "没有可调试的项目"},
    {61265, "NO LOG FILE TO CLOSE", "沒有要關閉的記錄檔", "没有要关闭的记录文件"},
    {61266, "No Command in history buffer ", "命令記錄緩衝區中沒有命令 ", "命令历史缓冲区中没有命令 "},
    {61267, "ROM bank Out of range ", "ROM bank 超出範圍 ", "ROM bank 超出范围 "},
    {61268, "RAM bank Out of range ", "RAM bank 超出範圍 ", "RAM bank 超出范围 "},
    {61269, "Unterminated string", "字串沒有結束", "字符串没有结束"},
    // Usage texts of rows 0 to 17, then WES.
    {61280, "!dd    dd=0 ~19. \n"},
    {61281, "BP {-C|-D|-E|-L} [list|*]   ==> list=l1 l2 l3 ...  (breakpoint arrangement)\n \t\t\tBP "
            "[C|D[,R|,W|,RW],LOCATION [,DATA] [EXT SIG]       (breakpoint setting) \n"},
    {61282, "DB [[BANK.]ADDRESS[,RANG] ]  \n"},
    {61283, "DR [BANK.]ADDRESS[,RANG] ]  \n"},
    {61284, "FA {[BANK.]ADDRESS|.SYMBOL}  \\\"STRING\\\"   \n"},
    {61285, "FB {[BANK.]ADDRESS|.SYMBOL} LIST ==>list=l1 l2 l3 ... \n"},
    {61286, "GO [ADDRESS]        \n"},
    {61287, "JP ADDRESS          \n"},
    {61288, "H                          \n"},
    {61289, "HIS                        \n"},
    {61290, "LF[-V] [LOGFILENAME]       \n"},
    {61291, "Q                          \n"},
    {61292, "R                          \n"},
    {61293, "POR                        \n"},
    {61294, "S  [-I|-V|-O]              \n"},
    {61295, "TR [-L] [LENGTH]           \n"},
    {61296, "W  {-S|-C}[LOGFILENAME]    \n"},
    {61297, ";                          \n"},
    {61299, "WES       \n"},
};
constexpr plat::StringTable kStrings(kRows);

constexpr const char* kNames[kRowCount] = {"!", "BP", "DB", "DR", "FA", "FB", "GO", "JP", "H",  "HIS",
                                           "LF", "Q",  "R",  "POR", "S", "TR", "W",  ";",  "\r", "WES"};

} // namespace

std::string Text(uint32_t id) { return kStrings.Load(id); }

std::string CommandName(int row) { return row >= 0 && row < kRowCount ? kNames[row] : ""; }

std::string HelpText(int row) {
    if (row == kRowWaitStop) return Text(61243);
    return row >= 0 && row <= kRowComment ? Text(61224 + row) : "";
}

std::string UsageText(int row) {
    if (row == kRowWaitStop) return Text(61299);
    return row >= 0 && row <= kRowComment ? Text(61280 + row) : "";
}

} // namespace dbgconsole
