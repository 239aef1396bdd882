#include <iterator>

#include "dbgconsole/console.h"
#include "platform/strings.h"

namespace dbgconsole {

namespace {

constexpr plat::StringRow kRows[] = {
    {61204, "Change dir fail"},
    {61205, "Get QX-IDE Command Line FAIL"},
    {61206, "get QX-IDE HWND FAIL"},
    {61207, "\t*Command :  %s\t   Usage :  %s\n"},
    {61208, "\nLoading command from %s"},
    {61209, "program error"},
    {61210, "\n    Run Previous command:  %s"},
    {61211, "\nStart to record commands in %s ....."},
    {61212, "\n End of record commmands in %s."},
    {61213, "OverWrite log file:%s ? "},
    {61214, "Write Command log file"},
    {61215, "Close 'LF' File"},
    {61216, "W -S' File:%s"},
    {61217, "VARNEL DBGCONSOLE Ver 1.01 \n"},
    {61218, "\n    Command Time out"},
    {61219, "Load File"},
    {61220, "Write File"},
    {61221, "Normal"},
    {61222, "\nLoading command: %s"},
    {61223, "\nInvalid command in line %d\n"},
    // Help texts of rows 0 to 17, then WES.
    {61224, "! Repeat a previous command \n"},
    {61225, "BP breakpoint commands  \n"},
    {61226, "DB Dump Program ROM   \n"},
    {61227, "DR Dump Data RAM   \n"},
    {61228, "FA Fill String  \n"},
    {61229, "FB Fill Bytes   \n"},
    {61230, "GO Free run or run to specified address \n"},
    {61231, "JP Jump to specified address directly  \n"},
    {61232, "H Help  \n"},
    {61233, "HIS History of commands \n"},
    {61234, "LF Load and execute a log file \n"},
    {61235, "Q Quit \n"},
    {61236, "R Reset \n"},
    {61237, "POR Power on Reset \n"},
    {61238, "S Single step(Into/over/out) \n"},
    {61239, "TR Show the trace program lines \n"},
    {61240, "W Start/Stop recording the successfully executed commands to a log file \n"},
    {61241, "; Comment \n"},
    {61243, "Wait emulation stop \n"},
    // Error texts, codes 0 to 15.
    {61254, "Open  '%s' log file  error"},
    {61255, "Close '%s' log  file error"},
    {61256, "Read '%s' log file error"},
    {61257, "Write '%s' log file error"},
    {61258, "Syntax error:"},
    {61259, "Invalid Command "},
    {61260, "Can not find QX-IDE"},
    {61261, "Can not run '%s' command in emulation mode"},
    {61262, "Can not run '%s' command in load file mode"},
    {61263, "Can not run '%s' command in write file mode"},
    {61264, "NO project for debug"},
    {61265, "NO LOG FILE TO CLOSE"},
    {61266, "No Command in history buffer "},
    {61267, "ROM bank Out of range "},
    {61268, "RAM bank Out of range "},
    {61269, "Unterminated string"},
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
