// mnemoxg: the C-debug build of the console cross-assembler.
#include "cdebug.h"

namespace {

// From a shell: mnemoxg /chip=QX48C10 /z "my dir/main.asm", main.obj, main.lst
using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"hide=", K::Value}, {"nologo", K::Flag}, {"?", K::Flag}, {"h", K::Value}, {"tabrd", K::Flag},
    {"chip", K::Value},  {"case", K::Flag},   {"D", K::Value}, {"I", K::Value}, {"Z", K::Flag},
};

} // namespace

int main(int argc, char** argv) { return mnemox::AsmProgram(argc, argv, kOptions, mnemoxg::CdebugFactory()); }
