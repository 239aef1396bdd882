// The engine's preprocessor and kcc2's agree, token for token, on the suite's example C sources and
// the kcc2 test inputs, where the two define the same language: position markers, line records,
// the control lines kcc2 hands on to its compiler (#pragma, #asm, #line) and the clock and file
// name macros are left out of the comparison.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csense/engine.h"
#include "kcc/driver.h"
#include "kcc/preproc.h"
#include "testing/tempdir.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string. Compare then fails on it, because it
// refuses an empty kcc2 token list and checks that both lists have the same length.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// '$' counts as an identifier character so that a marker stays in one piece with the names glued
// to it, and Tokens can cut it out afterwards. The cast is needed because isalnum is undefined for
// negative char values.
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The tokens of preprocessed text, without line records, passed-on control lines and markers.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t");
        // Dropping every line that starts with '#' removes line records and passed-on control
        // lines in one test, whatever blanks stand before the sign.
        if (first != std::string::npos && line[first] == '#') continue;
        for (size_t i = 0; i < line.size();) {
            char c = line[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            // A token is a whole literal, a run of identifier characters or one single character.
            // An operator such as += therefore becomes two tokens, on both sides alike.
            size_t j = i + 1;
            if (c == '"' || c == '\'') {
                while (j < line.size() && line[j] != c) j += line[j] == '\\' ? 2 : 1;
                // An escape moves j by two, so an unclosed literal that ends in a backslash can
                // leave j beyond the line. The clamp keeps the substr length and the next i within
                // it.
                j = std::min(j + 1, line.size());
            } else if (IsIdent(c)) {
                // The dot keeps a number such as 1.5 whole, and a minus directly after '$' keeps a
                // negative marker such as $-2$ in the run.
                while (j < line.size() && (IsIdent(line[j]) || line[j] == '.' || (line[j] == '-' && line[j - 1] == '$')))
                    ++j;
            }
            std::string tok = line.substr(i, j - i);
            i = j;
            // Markers ("$n$") glued to their neighbours: the pieces between them.
            std::string rest;
            // For example "$1$int$-2$x" yields "int" and "x": each marker ends the piece gathered
            // so far and is skipped. A '$' that starts no marker is kept as text, and "$$" is not
            // a marker since nothing stands between the signs. Literals pass through this loop
            // too.
            for (size_t k = 0; k < tok.size();) {
                if (tok[k] == '$') {
                    size_t m = k + 1;
                    if (m < tok.size() && tok[m] == '-') ++m;
                    while (m < tok.size() && std::isdigit(static_cast<unsigned char>(tok[m]))) ++m;
                    if (m < tok.size() && tok[m] == '$' && m > k + 1) {
                        if (!rest.empty()) out.push_back(rest);
                        rest.clear();
                        k = m + 1;
                        continue;
                    }
                }
                rest += tok[k++];
            }
            if (!rest.empty()) out.push_back(rest);
        }
    }
    return out;
}

class Agreement : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null buffer getcwd allocates the string itself, so TearDown has to free it. The
        // tests run inside the temporary directory because sources are passed to kcc2 by relative
        // name.
        old_ = ::getcwd(nullptr, 0);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        kcc::SetPreprocessorClock("Aug 27 2014", "10:20:30");
        csense::Engine().ClearAll();
        csense::Engine().SetDialect(3);
    }
    void TearDown() override {
        if (old_) (void)::chdir(old_);
        free(old_);
        kcc::SetPreprocessorClock("", "");
        kcc::ResetSettings();
        csense::Engine().ClearAll();
    }

    std::string Kcc2(const std::string& name) {
        kcc::ResetSettings();
        // The settings are held by reference, so the name of the preprocessed file can be read
        // from s after the run. The text must be loaded before RemovePreprocessedFile deletes that
        // file.
        kcc::RunSettings& s = kcc::Settings();
        s.errorLog = dir_ / "err.log";
        s.source = name;
        s.base = kcc::BaseNameOf(name);
        EXPECT_EQ(kcc::PreprocessFile(), 0) << ReadAll(s.errorLog);
        std::string text = ReadAll(s.preprocessed);
        kcc::RemovePreprocessedFile();
        return text;
    }
    std::string Csense(const std::string& name) {
        std::string in = dir_ / name;
        std::string out = dir_ / "csense.i";
        // The suite's INCLUDE folder (the chips' and the standard headers), which kcc2 finds by itself
        // and a project's include path names.
        const std::string options =
            "-I \"" + (fs::path(BL_BIN_DIR) / "../INCLUDE").lexically_normal().string() + "\"";
        int r = csense::Engine().Preprocess(in.c_str(), out.c_str(), options.c_str());
        // A failure is recorded with EXPECT because ASSERT cannot be used in a function that
        // returns a value. Compare still sees the mismatch in the tokens.
        EXPECT_NE(r, -1) << csense::Engine().GetLastMessage();
        return ReadAll(out);
    }
    void Compare(const std::string& name) {
        std::vector<std::string> a = Tokens(Kcc2(name));
        std::vector<std::string> b = Tokens(Csense(name));
        ASSERT_FALSE(a.empty()) << name;
        // The common part is compared first, so the first differing token is named with its index.
        // The length check then catches a list that is merely the beginning of the other.
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], b[i]) << name << ": token " << i;
        EXPECT_EQ(a.size(), b.size()) << name;
    }

    bltest::TempDir dir_;
    char* old_ = nullptr;
};

TEST_F(Agreement, TheSuitesCSources) {
    std::vector<fs::path> sources;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(BL_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".c") sources.push_back(e.path());
    for (const auto& e : fs::directory_iterator(fs::path(BL_SOURCE_DIR) / "fuzz/corpus/kcc2"))
        if (e.path().extension() == ".c") sources.push_back(e.path());
    // This guards against the loop passing without having compared anything, for example when the
    // folders hold no C sources.
    ASSERT_GE(sources.size(), 5u);
    for (const fs::path& src : sources) {
        SCOPED_TRACE(src.string());
        // The folder is rebuilt for each source so that headers of the previous one cannot satisfy
        // an include. The headers beside the source are copied along with it.
        fs::remove_all(dir_.path() + "/unit");
        fs::create_directories(dir_.path() + "/unit");
        for (const auto& e : fs::directory_iterator(src.parent_path()))
            if (e.path().extension() == ".h") fs::copy_file(e.path(), dir_.path() + "/unit/" + e.path().filename().string());
        fs::copy_file(src, dir_.path() + "/unit/u.c");
        Compare("unit/u.c");
    }
}

TEST_F(Agreement, TheLanguageBothDefine) {
    const char* cases[] = {
        "#define A 1+2\nint x = A;\n",
        "#define F(x, y) ((x) * (y))\nint v = F(1 + 2, F(3, 4));\n",
        "#define S(x) #x\nchar *s = S(a \"b\\n\" 'c');\n",
        "#define C(a, b) a ## b\nint C(x, 1) = C(0x, 10);\n",
        "#define SELF SELF + 1\nint s = SELF;\n",
        "#define F(x) G(x)\n#define G(x) F(x)\nint r = F(1);\n",
        "#define EMPTY\n#define F() 7\nint e = EMPTY F();\n",
        "#if 1 + 2 * 3 == 7 && defined(A) == 0\nint ok;\n#elif 1\nint no;\n#else\nint no2;\n#endif\n",
        "#define V 2\n#if V > 1\n#if V > 3\nint big;\n#else\nint mid;\n#endif\n#endif\n",
        "#ifdef V\nno\n#endif\n#ifndef V\nyes\n#endif\n",
        "#define L __LINE__\nint l = L;\nint m = __LINE__;\n",
        "#define F(x) x\nint g = F\n(3);\n",
        "#define A 1\n#undef A\nint a = A;\n",
        "int c = 1; /* comment */ int d = 2;\n",
        "long \\\nline = 1;\n",
        "#define M(a) a + a\nint t = M(M(1));\n",
    };
    int n = 0;
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Each case gets a file of its own, case0.c, case1.c and so on, which both preprocessors
        // read from the same directory.
        std::string name = "case" + std::to_string(n++) + ".c";
        dir_.Write(name, text);
        Compare(name);
    }
}

} // namespace
