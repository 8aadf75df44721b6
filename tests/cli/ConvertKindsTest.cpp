// What convert does with a kind that the table says can only be read or only be written: a
// clear refusal on the command line (exit code 2) before anything is opened, or in a batch a
// failure of the file of that kind, never a call of a reader or writer that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tgahost/cli/commands/convert/Convert.h"
#include "tgahost/cli/formats/netpbm/NetpbmFiles.h"

namespace {

using tgahost::cli::FileKind;
using tgahost::cli::KindFacts;

// A table with a kind that has a writer alone and one that has a reader alone, beside TGA.
const std::vector<KindFacts>& TableWithOneWayKinds() {
    static const std::vector<KindFacts> kinds = {
        {.kind = FileKind::kTga,
         .name = "tga",
         .title = "TGA",
         .extensions = ".tga",
         .plugin = true,
         .help = "through the plug-in"},
        {.kind = FileKind::kPam,
         .name = "wonly",
         .title = "WONLY",
         .extensions = ".wo",
         .sink = tgahost::cli::MakeNetpbmSink,
         .help = "a writer and no reader"},
        {.kind = FileKind::kPnm,
         .name = "ronly",
         .title = "RONLY",
         .extensions = ".ro",
         .source = tgahost::cli::MakeNetpbmSource,
         .help = "a reader and no writer"},
    };
    return kinds;
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Convert(const std::vector<std::string>& args) {
    // No plug-in is there to load: a command that gets past its checks fails otherwise.
    tgahost::cli::Options options{"/nonexistent/plug-in"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = tgahost::cli::RunConvertWith(options, args, TableWithOneWayKinds());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {code, out, err};
}

TEST(ConvertKinds, AKindThatCannotGoTheWayAskedIsRefusedInWords) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* problem;
    };
    const Case cases[] = {
        {"--from names a kind with no reader",
         {"--from", "wonly", "in.x", "out.tga"},
         "a WONLY file cannot be read; read tga or ronly"},
        {"the input's extension names a kind with no reader",
         {"in.wo", "out.tga"},
         "a WONLY file cannot be read; read tga or ronly"},
        {"a batch with --from a kind with no reader",
         {"--from", "wonly", "--to", "tga", "-o", "dir", "a.tga", "b.x"},
         "a WONLY file cannot be read; read tga or ronly"},
        {"--to names a kind with no writer",
         {"--to", "ronly", "in.tga", "out.x"},
         "a RONLY file cannot be written; write tga or wonly"},
        {"a batch into a kind with no writer",
         {"--to", "ronly", "-o", "dir", "a.tga"},
         "a RONLY file cannot be written; write tga or wonly"},
        {"standard input lists the kinds that can be read",
         {"-", "out.tga"},
         "standard input needs --from KIND (tga or ronly)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome outcome = Convert(c.args);
        EXPECT_EQ(outcome.code, tgahost::cli::kExitUsage);
        EXPECT_EQ(outcome.err, std::string("tgahost convert: ") + c.problem +
                                   "; try 'tgahost convert --help'\n");
    }
}

// In a batch, a file of a kind with no reader is that file's fault: it is named and fails,
// and the batch ends with exit code 1, without the plug-in, which nothing needs, and without
// making DIR, into which nothing goes.
TEST(ConvertKinds, AFileOfAKindWithNoReaderFailsInABatch) {
    tgatest::TempDir dir;
    const std::string wonly = dir.Path("b.wo");
    const Outcome outcome = Convert({"--to", "tga", "-o", dir.Path("out"), wonly});
    EXPECT_EQ(outcome.code, tgahost::cli::kExitFailure);
    EXPECT_EQ(outcome.err, "tgahost convert: " + wonly +
                               ": a WONLY file cannot be read; read tga or ronly\n"
                               "tgahost convert: 1 of 1 files failed\n");
    EXPECT_FALSE(dir.Exists("out"));
}

TEST(ConvertKinds, TheHelpSaysWhichWayEachKindGoes) {
    const Outcome outcome = Convert({"--help"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.out.find("  wonly  .wo                write only: a writer and no reader\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  ronly  .ro                read only: a reader and no writer\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  tga  .tga                 through the plug-in\n"),
              std::string::npos)
        << outcome.out;
}

}  // namespace
