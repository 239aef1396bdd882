// mnemox: the console cross-assembler.
#include "mnemox/assembler.h"
#include "platform/usage.h"

namespace {

// From a shell: mnemox /chip=QX48C10 "my dir/demo.asm", demo.obj, demo.lst
using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"hide=", K::Value}, {"nologo", K::Flag}, {"?", K::Flag},   {"h", K::Value},
    {"combine_string", K::Flag}, {"chip", K::Value}, {"case", K::Flag}, {"D", K::Value},
    {"I", K::QuotedValue}, {"Z", K::Flag},
};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: mnemox [/hide=<hex>] [/nologo] [/chip=<chip>] [/case] [/Z] [/D<name>[=<value>]] [/I\"<folder>\"]\n"
    "              \"source\" [, \"object\" [, \"listing\"]]\n"
    "       mnemox /?\n"
    "The cross-assembler: assembles one source into an object module and, when named, a listing.\n"
    "From a shell the file names need no quotes: mnemox /chip=QX48C10 demo.asm, demo.obj, demo.lst\n"
    "Exit status: 0 without errors, else the error count (1 to 255).\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    return mnemox::AsmProgram(argc, argv, kOptions);
}
