// binder [/HIDE=xxxxxxxx] [/option ...] objectfile [,taskfile [,mapfile [,dbgfile [,libraryfiles]]]] [;]
// binder [/HIDE=xxxxxxxx] [/option ...] @batchfile
//
// From a shell the file names need no quotes: binder /MCU=QX48C10 /MAP demo.obj, demo.tsk, demo.map
// (objects joined by '+': a.obj+b.obj), or binder @link.bat.
//
// Exit code: 0 when the link had no errors, 1 otherwise (also after a fatal error); 0 after /? or
// /HELP.
#include "driver.h"
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "toolchan/toolchan.h"

namespace {

using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"HIDE=", K::Value},          {"?", K::Flag},           {"HELP", K::Flag},
    {"M", K::Flag},               {"MAP", K::Flag},         {"MCU=", K::Value},
    {"NOLOGO", K::Flag},          {"novectornest", K::Flag}, {"fWExceedPage", K::Flag},
    {"fWAccOverlay", K::Flag},    {"fwcrosscmg", K::Flag},  {"fWNoSection", K::Flag},
    {"fWStackOver", K::Flag},     {"fWIllAddr", K::Flag},   {"fWNoEntry", K::Flag},
    {"fWRamMismatch", K::Flag},   {"OptimizeParam=", K::Value}, {"OptimizeLInst=", K::Value},
    {"Startup0", K::Flag},        {"WVarOverlay", K::Flag}, {"EEPROM=", K::Value},
    {"TBHP=", K::Value},          {"CVER=", K::Value},      {"ERRORLOG=", K::QuotedValue},
    {"Tabrd", K::Flag},           {"compact_rom", K::Flag}, {"stack=", K::Value},
    {"LInsVarOpt", K::Flag},      {"codeoffset=", K::Value}, {"ADDR:", K::Value},
};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: binder [/HIDE=<hex>] [/option ...] objectfile [,taskfile [,mapfile [,dbgfile [,libraryfiles]]]] [;]\n"
    "       binder [/HIDE=<hex>] @batchfile\n"
    "       binder /?            (the options)\n"
    "The linker: links object modules (joined by '+') and libraries into a task file.\n"
    "From a shell: binder /MCU=QX48C10 /MAP demo.obj, demo.tsk, demo.map\n"
    "Exit status: 0 when the link had no errors, 1 otherwise.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    grammar.switches = "/-";
    grammar.separators = ",;+";
    plat::InitCommandLine(argc, argv, grammar);
    std::string text = plat::CommandLineText();
    int code = binder::LinkerMain(text);
    // The syntax error goes to standard output with the link's other texts; a person who typed
    // nothing also learns on standard error where the options are.
    if (text.find_first_not_of(" \t") == std::string::npos)
        toolchan::WriteDebugOutput("binder: no object file named; binder /? lists the options\n");
    return code;
}
