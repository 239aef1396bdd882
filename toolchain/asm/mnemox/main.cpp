// mnemox: the console cross-assembler.
#include "mnemox/assembler.h"

namespace {

// From a shell: mnemox /chip=QX48C10 "my dir/demo.asm", demo.obj, demo.lst
using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"hide=", K::Value}, {"nologo", K::Flag}, {"?", K::Flag},   {"h", K::Value},
    {"combine_string", K::Flag}, {"chip", K::Value}, {"case", K::Flag}, {"D", K::Value},
    {"I", K::Value},     {"Z", K::Flag},
};

} // namespace

int main(int argc, char** argv) { return mnemox::AsmProgram(argc, argv, kOptions); }
