#include "voice/commandline.h"

#include "platform/text.h"
#include "voice/chipdesc.h"

namespace voice {

namespace {

// The splitting rule of the description file's fields, at one character.
std::string Word(std::string& rest, char delimiter) { return NextField(rest, std::string_view(&delimiter, 1)); }

} // namespace

BenchCommandLine ParseBenchCommandLine(std::string_view text) {
    BenchCommandLine c;
    // The words are cut from the text as given: paths keep their letters here.
    std::string rest = plat::Trim(text);
    if (rest.empty()) return c;
    c.given = true;
    std::string body = plat::ToLowerAscii(Word(rest, '='));
    for (size_t at; (at = body.find("/c")) != std::string::npos;) body.erase(at, 2);
    c.body = body;
    Word(rest, ' ');
    c.frequency = ReadNumber(Word(rest, '"')) * 1000u;
    c.project = Word(rest, '"');
    const std::string last = Word(rest, ' ');
    c.noProject = plat::IEquals(last, "/NP");
    c.connection = static_cast<uint16_t>(ReadNumber(c.noProject ? rest : last));
    return c;
}

std::string BenchShellText(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ' ';
        text += i == 2 && args[i].find('"') == std::string::npos ? "\"" + args[i] + "\"" : args[i];
    }
    return text;
}

std::string ProjectFileOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot)) + ".VTP";
}

} // namespace voice
