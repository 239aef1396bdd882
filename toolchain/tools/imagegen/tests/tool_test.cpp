// The built imagegen: command line, parameter file, run sequence, messages and exit codes, with a
// toolsink receiver; the record files with the bundled chip database when it is installed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "progrecords/records.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

using namespace fixture;

// An exit code of -1 remains when the receiver could not be started, so it matches neither 0 nor
// 1.
struct Outcome {
    int exitCode = -1;
    std::string debugOutput;
    std::vector<std::string> msgs;
};

// Turns a received message into one comparable string: a text stays as it is, and a start or end
// becomes its name and value, such as "end 1". A message without a readable value shows 99, so it
// cannot pass for a status of 0 or 1.
std::string Describe(const bltest::SinkRecord& r) {
    EXPECT_EQ(toolchan::CodeOf(r.dwData), 0x0040);
    uint16_t kind = toolchan::KindOf(r.dwData);
    if (kind == toolchan::kKindText) {
        EXPECT_EQ(r.bytes.back(), '\0');
        return toolchan::TextOf(r.bytes);
    }
    return plat::StrPrintf("%s %u",
                           kind == toolchan::kKindStart ? "start"
                           : kind == toolchan::kKindEnd ? "end"
                                                        : "?",
                           toolchan::ValueOf(r.bytes).value_or(99));
}

// A test writes its input files into the temporary folder with Inputs, wraps them in a parameter
// file with Params, and passes the result of At to RunTool. The folder is also the working folder
// of the process.
class ImagegenTool : public ::testing::Test {
protected:
    // Runs the built program once and waits up to 30 seconds for it. With a receiver the messages
    // end up in msgs; without one msgs stays empty and the texts are looked for in debugOutput.
    Outcome RunTool(const std::string& args, bool receiver = true) {
        Outcome o;
        bltest::ToolSink sink;
        if (receiver && !sink.Start()) {
            ADD_FAILURE() << sink.error();
            return o;
        }
        // The receiver's argument goes in front, so the arguments under test keep their order and
        // quoting behind it.
        std::string text = (receiver ? sink.HideArg() + " " : "") + args;
        std::vector<std::string> argv{bltest::BinDir() + "/imagegen"};
        for (std::string& w : plat::SplitCommandLine(text))
            argv.push_back(w);
        plat::RunOptions ro;
        // The unsplit command line goes along in the environment, quotes included, beside the
        // split words in argv. The configuration folder lies inside the temporary one, so settings
        // of the user who runs the tests do not reach the program.
        ro.spawn.env = {{plat::kRawCommandLineEnv, text},
                        {"QXCFG", bltest::BinDir() + "/chips"},
                        {"XDG_CONFIG_HOME", dir_ / "config"},
                        {"QXDEBUG", debug_ ? "1" : ""}};
        // Standard error is kept apart because the tests compare it on its own, once for exact
        // equality.
        ro.spawn.mergeStderr = false;
        ro.spawn.workDir = dir_.path();
        ro.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, ro);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        o.exitCode = r.exitCode;
        o.debugOutput = r.errorOutput;
        if (receiver)
            for (const auto& rec : sink.Finish(300))
                o.msgs.push_back(Describe(rec));
        return o;
    }

    // The parameter file as the build driver writes it, with these extra lines.
    std::string Params(const std::string& lines, const std::string& inputs = "") {
        // The default input list is the quoted task file and the quoted option file. A test passes
        // its own list to name a missing file or to add a voice file as the third input.
        std::string in = inputs.empty() ? "\"" + task_ + "\" \"" + option_ + "\"" : inputs;
        return dir_.Write("p.par", "[QCodGen]\nToolName=Benchline\nToolVer=8.3.4\nToolInfo=x\nInputFile=" +
                                       in + "\n" + lines);
    }
    std::string At(const std::string& par) { return "@\"" + par + "\""; }

    // Writes a task file and an option file that fit together. The code lies at 0x100 and the
    // option bytes directly behind it, so 2048 bytes of code put the options at 0x900. The two
    // chip names are separate so that a test can make them disagree. codeSize must stay below
    // 65536, since the binary record stores it in 16 bits.
    void Inputs(const std::string& taskChip, const std::string& optChip, size_t codeSize,
                const std::string& extra = "", std::string_view options = std::string(16, '\0')) {
        // The code is kept so that tests can compare the raw image and the code records with it.
        code_ = Pattern(codeSize, 3);
        task_ = dir_.Write("p.tsk", Task(taskChip, code_));
        option_ = dir_.Write("p.opt", Header() + BodyName(optChip) + CfgVersion(0x0100) +
                                          Binary(0x100, static_cast<uint16_t>(codeSize)) +
                                          Options(0x100 + codeSize, options) + extra);
    }

    bltest::TempDir dir_;
    std::string task_, option_, code_;
    bool debug_ = false;  // the debug setting: the developer's traces on standard error
};

// Each of these ends with exit code 1 and without even a start message. RunGenerator sends its
// start before it looks at the task file, so the command line must be refused ahead of that.
TEST_F(ImagegenTool, UnusableCommandLinesSendNothing) {
    for (const char* args : {"", "p.par", "@p.par", "\"p.par\"", "@\"\""}) {
        SCOPED_TRACE(args);
        Outcome o = RunTool(args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(o.msgs.empty());
    }
}

// A parameter file that cannot be read is said and left where it is.
TEST_F(ImagegenTool, UnreadableParameterFileIsSaidAndKept) {
    const std::string par = dir_ / "folder.par";
    // A folder under the parameter file's name cannot be read as a file whatever rights the test
    // runs with, which removing read permission would not ensure for root.
    plat::MakeDirectories(par);
    Outcome o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.msgs.empty());
    EXPECT_NE(o.debugOutput.find("Unable to read the parameter file '" + par + "'"), std::string::npos) << o.debugOutput;
    EXPECT_TRUE(plat::DirectoryExists(par));
}

// A file named by mistake in place of a parameter file is the user's: said, and left as it was.
TEST_F(ImagegenTool, AFileWithoutTheParameterSectionIsSaidAndKept) {
    // The three texts are a plain source file, an empty file, and a file with a known key under
    // another section. The last one shows that the key alone is not enough.
    for (const char* text : {"  org 0\n  nop\n", "", "[Other]\nToolName=x\n"}) {
        SCOPED_TRACE(text);
        const std::string source = dir_.Write("my source.asm", text);
        Outcome o = RunTool(At(source));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(o.msgs.empty());
        EXPECT_NE(o.debugOutput.find("'" + source + "' is not a parameter file"), std::string::npos)
            << o.debugOutput;
        EXPECT_EQ(dir_.Read("my source.asm"), text);
    }
}

TEST_F(ImagegenTool, EmptyOutputPathFailsBeforeAnythingIsSent) {
    Inputs("QX48C10", "QX48C10", 2048);
    // The second output is valid on purpose: its absence afterwards shows that one empty path
    // stops the whole run. RunGenerator itself skips empty paths, so the refusal has to happen
    // before it is reached.
    std::string par = Params("OutputCOD=\"\"\nOutputOTP=0x04810001 \"" + (dir_ / "p.otp") + "\"\n");
    Outcome o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.msgs.empty());
    EXPECT_FALSE(plat::FileExists(par)); // consumed all the same
    EXPECT_FALSE(plat::FileExists(dir_ / "p.otp"));
    EXPECT_FALSE(plat::FileExists(dir_ / "p.bin"));
}

TEST_F(ImagegenTool, WritesTheCodFileAndTheRawImage) {
    // The chip names differ in case only, and the run must still accept them as the same chip.
    Inputs("QX48C10", "qx48c10", 2048);
    std::string cod = dir_ / "p.cod";
    std::string par = Params("OutputCOD=\"" + cod + "\"\n");
    Outcome o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 0) << o.debugOutput;
    EXPECT_EQ(o.msgs, (std::vector<std::string>{"start 0", "Generating '" + cod + "'...", "end 0"}));
    EXPECT_FALSE(plat::FileExists(par));
    // The raw image takes the task file's name with its extension replaced, p.tsk giving p.bin,
    // and holds the code without head or trailer.
    EXPECT_EQ(dir_.Read("p.bin"), code_);
    std::string f = dir_.Read("p.cod");
    ASSERT_GE(f.size(), 256u);
    EXPECT_EQ(f.substr(0, 2), "CD");
    uint32_t sum = 0;
    // Bytes 16 and 17 hold the checksum itself, so they are left out of the sum that is compared
    // with them.
    for (size_t i = 0; i < f.size(); ++i)
        if (i != 16 && i != 17) sum += static_cast<unsigned char>(f[i]);
    EXPECT_EQ(plat::GetU16LE(reinterpret_cast<const unsigned char*>(f.data() + 16)),
              static_cast<uint16_t>(sum));
    // The receiver's handle is a developer's trace: it reaches the build log only with the debug setting.
    EXPECT_EQ(o.debugOutput.find("IMAGEGEN.EXE : hWnd = "), std::string::npos) << o.debugOutput;
    debug_ = true;
    // The first run removed its parameter file, so a new one is written for the second.
    o = RunTool(At(Params("OutputCOD=\"" + cod + "\"\n")));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_NE(o.debugOutput.find("IMAGEGEN.EXE : hWnd = "), std::string::npos) << o.debugOutput;
}

TEST_F(ImagegenTool, ChipMismatchGivesC0010AndNoFile) {
    Inputs("QX48R30", "QX48C10", 2048);
    std::string cod = dir_ / "p.cod";
    // The old file makes the last check meaningful: RunGenerator must unlink the output path after
    // a failure, not merely refrain from writing it.
    dir_.Write("p.cod", "from an earlier build");
    Outcome o = RunTool(At(Params("OutputCOD=\"" + cod + "\"\n")));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, (std::vector<std::string>{"start 0", "Generating '" + cod + "'...",
                                                "Error(C0010) : MCU mismatch: '" + option_ + "'(QX48C10), '" +
                                                    task_ + "'(QX48R30)",
                                                "\n", "end 1"}));
    EXPECT_FALSE(plat::FileExists(cod));
}

// An output named like one of the inputs would replace it, and a failed one would remove it.
TEST_F(ImagegenTool, AnOutputThatNamesAnInputLeavesTheInputAlone) {
    Inputs("QX48C10", "QX48C10", 2048);
    const std::string task = dir_.Read("p.tsk"), option = dir_.Read("p.opt");
    // Such an output is refused before any writer is called, and the loop goes on without the
    // unlink that follows a failed writer. Both inputs are compared after each run, so damage to
    // either one shows.
    for (const std::string& out : {task_, option_}) {
        SCOPED_TRACE(out);
        Outcome o = RunTool(At(Params("OutputCOD=\"" + out + "\"\n")));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.msgs, (std::vector<std::string>{"start 0", "Generating '" + out + "'...",
                                                    "Error(C0002) : Unable to create '" + out + "'", "\n",
                                                    "end 1"}));
        EXPECT_EQ(dir_.Read("p.tsk"), task);
        EXPECT_EQ(dir_.Read("p.opt"), option);
    }
    // A task file named like the raw image beside it is not replaced by that image.
    const std::string taskBin = dir_.Write("q.bin", task);
    // Replacing the extension of q.bin gives q.bin again. The run sees that both paths are the
    // same file, skips the raw image and still succeeds.
    Outcome o = RunTool(At(Params("OutputCOD=\"" + (dir_ / "q.cod") + "\"\n", "\"" + taskBin + "\" \"" + option_ + "\"")));
    EXPECT_EQ(o.exitCode, 0) << o.debugOutput;
    EXPECT_EQ(dir_.Read("q.bin"), task);
}

TEST_F(ImagegenTool, MissingTaskFileEndsTheRun) {
    Inputs("QX48C10", "QX48C10", 2048);
    std::string par = Params("OutputCOD=\"" + (dir_ / "p.cod") + "\"\n",
                             "\"" + (dir_ / "none.tsk") + "\" \"" + option_ + "\"");
    Outcome o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 1);
    // No "Generating" line appears, because the task file is checked before the first output is
    // taken up.
    EXPECT_EQ(o.msgs,
              (std::vector<std::string>{"start 0", "Error(C0003) : '" + (dir_ / "none.tsk") + "' open error",
                                        "\n", "end 1"}));
}

// The voice file has 40 data bytes and a 2-byte sum, 42 in all. The patch reads the word at offset
// 24, writes the one at 38 and corrects the last at 40. The lower-case extension also shows that
// the match with .VOC ignores case.
TEST_F(ImagegenTool, VoiceFileIsPatchedSoThatProgramAndVoiceSumToZero) {
    Inputs("QX48C10", "QX48C10", 2048);
    std::string voiceData = Pattern(40, 1);
    std::string voc = dir_.Write("v.voc", DataFile(voiceData));
    // No output is listed, so the patch is the only work of this run, and a run without outputs
    // counts as a success.
    std::string par = Params("", "\"" + task_ + "\" \"" + option_ + "\" \"" + voc + "\"");
    Outcome o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 0);
    uint32_t s = 0;
    // The program sum is taken over little-endian words, low byte first, and needs an even code
    // size. For 2048 bytes the 32-bit total cannot overflow; only its low 16 bits are compared.
    for (size_t i = 0; i < code_.size(); i += 2)
        s += static_cast<unsigned char>(code_[i]) + 256u * static_cast<unsigned char>(code_[i + 1]);
    ASSERT_GE(o.msgs.size(), 2u);
    EXPECT_EQ(o.msgs[1], plat::StrPrintf("Setting PROM checksum(%Xh) to %s", s & 0xFFFF, voc.c_str()));
    std::string v = dir_.Read("v.voc");
    // Reads a word by its distance from the end of the file, the way PatchVoiceFile addresses it:
    // 18 for the word that enters the sum, 4 for the checksum word, 2 for the final byte sum.
    auto w = [&](size_t back) {
        return plat::GetU16LE(reinterpret_cast<const unsigned char*>(v.data() + v.size() - back));
    };
    EXPECT_EQ((s + w(18) + w(4)) & 0xFFFF, 0u);
    // The last word is still the sum of the bytes before it.
    uint32_t sum = 0;
    // The bound stops before the last two bytes, which hold the sum.
    for (size_t i = 0; i + 2 < v.size(); ++i)
        sum += static_cast<unsigned char>(v[i]);
    EXPECT_EQ(w(2), static_cast<uint16_t>(sum));

    // A voice file that is not there ends the run.
    par = Params("", "\"" + task_ + "\" \"" + option_ + "\" \"" + (dir_ / "none.VOC") + "\"");
    o = RunTool(At(par));
    EXPECT_EQ(o.exitCode, 1);
    // The six are start, the checksum text, its newline, the error, its newline and the end. The
    // checksum text comes first because it is sent before the voice file is opened.
    ASSERT_EQ(o.msgs.size(), 6u);
    EXPECT_EQ(o.msgs[3], ".VOC file (" + (dir_ / "none.VOC") + ") not found!");
    EXPECT_EQ(o.msgs[5], "end 1");
}

TEST_F(ImagegenTool, WithoutReceiverMessagesGoToDebugOutput) {
    Inputs("QX48C10", "QX48C10", 2048);
    std::string cod = dir_ / "p.cod";
    Outcome o = RunTool(At(Params("OutputCOD=\"" + cod + "\"\n")), false);
    EXPECT_EQ(o.exitCode, 0);
    // Start and end appear here as numbers with their status, and the text in between unchanged.
    // The comparison is exact, so any further trace on standard error with the debug setting off
    // would fail it.
    EXPECT_EQ(o.debugOutput, "QCODGEN(0x0001,0x0000)\nGenerating '" + cod + "'...\nQCODGEN(0x8000,0x0000)\n");
}

// The bundled database knows the sample chips; it lies beside chipdb in the tool folder.
bool BundledDatabase() {
    return plat::FileExists(bltest::BinDir() + "/chipdb.ini") ||
           plat::FileExists(bltest::BinDir() + "/mcuinfo.ENC");
}

TEST_F(ImagegenTool, RecordFilesOfABundledChip) {
    if (!BundledDatabase()) GTEST_SKIP() << "no chip database in the tool folder";
    Inputs("QX48C10", "QX48C10", 2048);
    // A common prefix that ends in the dot, so each output path is this string and its extension.
    std::string out = dir_.path() + "/p.";
    // The COD output fails (its code lies over the head), the record files are written.
    dir_.Write("p.opt", Header() + BodyName("QX48C10") + CfgVersion(0x0100) + Binary(0x10, 2048) +
                            Options(0x900, std::string(16, '\x5A')));
    // The failing COD output is named first, so the run must carry on past a failure to reach the
    // other three. They use one chip id.
    std::string par = Params("OutputCOD=\"" + out + "cod\"\nOutputOTP=0x04810001 \"" + out +
                             "otp\"\n"
                             "OutputMTP=0x04810001 \"" +
                             out + "mtp\"\nOutputPND=0x04810001 \"" + out + "pnd\"\n");
    Outcome o = RunTool(At(par));
    // One failed output decides the exit code and the end status, although the record files are
    // complete.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs.back(), "end 1");
    EXPECT_FALSE(plat::FileExists(out + "cod"));
    for (const char* kind : {"otp", "mtp", "pnd"}) {
        SCOPED_TRACE(kind);
        auto bytes = plat::ReadFileBytes(out + kind);
        ASSERT_TRUE(bytes);
        progrec::MemoryArchive ar(*bytes);
        progrec::CMemRecord r;
        bool head = false, code = false;
        int n = 0;
        // Reads record by record until the archive yields no more; each record must pass its own
        // checksum, whatever its type.
        while (r.Serialize(ar)) {
            EXPECT_EQ(r.TestChecksum(), 1);
            // The head must be the very first record. Its payload contains zero bytes, so the
            // expected string is given an explicit length of 20 and both sides are compared by
            // length, not as terminated strings.
            if (n++ == 0) {
                EXPECT_EQ(r.GetType(), progrec::kTypeHead);
                // The chip's identity and its identification structure: the entries by which the
                // programmer and the option readers find the chip (first and second identity word).
                const std::string ids("\x81\x04\x01\x00\x10\x80\x00\x00\xFF\xFF\x81\x04"
                                      "\x11\x80\x00\x00\xFF\x3F\x01\x00",
                                      20);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.GetPayload()), r.GetPayloadSize()), ids);
                head = true;
            }
            if (r.GetType() == progrec::kTypeBin) {
                progrec::CBinRecord b;
                b.CopyFrom(r);
                // Only the block at address 0 is compared, and it must hold the whole code in a
                // single record. Blocks at other addresses get the checksum test alone.
                if (b.GetAddress() == 0) {
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetPayload()), b.GetPayloadSize()),
                              code_);
                    code = true;
                }
            }
        }
        // Without this a file with no records, or with no block at address 0, would pass, as the
        // checks inside the loop would not run.
        EXPECT_TRUE(head && code);
    }
}

// The bundled examples' option and parameter files agree with the chip database: with a task file
// of the chip's whole ROM they give every program file.
TEST_F(ImagegenTool, ExampleProjectsGiveTheirProgramFiles) {
    if (!BundledDatabase()) GTEST_SKIP() << "no chip database in the tool folder";
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        std::string src = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/";
        auto opt = plat::ReadFileBytes(src + "demo.opt");
        auto par = plat::ReadFileBytes(src + "demo.par");
        ASSERT_TRUE(opt && par);
        // The run works on copies, because it deletes the parameter file it reads and the examples
        // in the source tree must stay as they are.
        dir_.Write("demo.opt", *opt);
        std::string parPath = dir_.Write("demo.par", *par);
        // The ROM size the option file gives, as the linker would fill it.
        imagegen::Params p;
        ASSERT_TRUE(imagegen::ReadParameters(*par, &p));
        size_t rom = 0;
        // In a stored record the type is at 0, the length at 1 and 2, a zero at 3 and the subkind
        // at 4. The 32-bit offset takes 5 to 8, so the size begins at 9. Should several such
        // records exist, the last one decides.
        for (const std::string& r : Records(*opt))
            if (static_cast<uint8_t>(r[0]) == 0x88 && r[4] == 6)
                rom = plat::GetU32LE(reinterpret_cast<const unsigned char*>(r.data() + 9));
        // A size of 0 means the option file has no 32-bit binary record, and the test stops here
        // instead of building an empty task file.
        ASSERT_GT(rom, 0u);
        dir_.Write("demo.tsk", Task(chip, Pattern(rom, 1)));
        Outcome o = RunTool(At(parPath));
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.msgs.back(), "end 0");
        // Each example has to list all four outputs, under these names and relative to the working
        // folder, for the files to be found here.
        for (const char* out : {"demo.cod", "demo.otp", "demo.mtp", "demo.pnd"})
            EXPECT_TRUE(plat::FileExists(dir_ / out)) << out;
    }
}

} // namespace
