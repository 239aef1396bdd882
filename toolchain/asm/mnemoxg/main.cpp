// mnemoxg: the C-debug build of the console cross-assembler.
#include "cdebug.h"
#include "platform/usage.h"

namespace {

// From a shell: mnemoxg /chip=QX48C10 /z "my dir/main.asm", main.obj, main.lst
using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"hide=", K::Value}, {"nologo", K::Flag}, {"?", K::Flag}, {"h", K::Value}, {"tabrd", K::Flag},
    {"chip", K::Value},  {"case", K::Flag},   {"D", K::Value}, {"I", K::QuotedValue}, {"Z", K::Flag},
};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: mnemoxg [/hide=<hex>] [/nologo] [/chip=<chip>] [/case] [/tabrd] [/Z] [/D<name>[=<value>]] [/I\"<folder>\"]\n"
    "               \"source\" [, \"object\" [, \"listing\"]]\n"
    "       mnemoxg /?\n"
    "The C-debug build of the cross-assembler, for the compilers' output with C debug records.\n"
    "From a shell: mnemoxg /chip=QX48C10 /z main.asm, main.obj, main.lst\n"
    "Exit status: 0 without errors, else the error count (1 to 255).\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    return mnemox::AsmProgram(argc, argv, kOptions, mnemoxg::CdebugFactory());
}
