// The DOS-service programs of tests/dos run whole in DOS-program mode: each checks its own
// answers and exits with 0 (or its documented code), or with the number of the step that failed.
// The runs use the vga renderer: the tee and hd renderers are not in this build yet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct run_result {
    int exit_code;
    std::string out, err;
};

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DosPrograms : public ::testing::Test {
  protected:
    std::string folder;

    void SetUp() override {
        char tmpl[] = "/tmp/kestu-dosprog-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Copies the program into the game folder and runs kestu on it with extra environment.
    run_result run(const std::string &program, const std::string &env = "") {
        const std::string copy = "cp '" KESTU_TEST_DOS_DIR "/" + program + "' '" + folder + "/'";
        EXPECT_EQ(std::system(copy.c_str()), 0);
        const std::string cmd =
            "cd '" + folder +
            "' && env KESTU_VCLOCK=1 KESTU_RENDERER=vga KESTU_DOS_PROGRAM=" + program + " " + env +
            " '" KESTU_TEST_BINARY_DIR "/kestu' '" + folder + "' > out.txt 2> err.txt";
        const int status = std::system(cmd.c_str());
        run_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder + "/out.txt"),
                     slurp(folder + "/err.txt")};
        std::remove((folder + "/out.txt").c_str());
        std::remove((folder + "/err.txt").c_str());
        return r;
    }
};

TEST_F(DosPrograms, PrintsThroughInt21) {
    const run_result r = run("DOSPRINT.EXE");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "hello from int 21h\r\nok\r\nwritten\r\n");
}

TEST_F(DosPrograms, ExitsWithItsOwnCode) {
    const run_result r = run("DOSEXIT.EXE");
    EXPECT_EQ(r.exit_code, 42) << r.err;
}

TEST_F(DosPrograms, ReadsWritesAndListsFilesInTheFolder) {
    const run_result r = run("DOSFILES.EXE");
    EXPECT_EQ(r.exit_code, 0) << "the step that failed; " << r.err;
    EXPECT_EQ(slurp(folder + "/RENAMED.DAT"), "0123456789");
    EXPECT_NE(access((folder + "/OTHER.DAT").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "/TEST.DAT").c_str(), F_OK), 0);
}

TEST_F(DosPrograms, AWriteOfNoBytesSetsTheEndOfTheFile) {
    const run_result r = run("DOSTRUNC.EXE");
    EXPECT_EQ(r.exit_code, 0) << "the step that failed; " << r.err;
    EXPECT_EQ(slurp(folder + "/TRUNC.DAT"), std::string(5, '\0'));
}

TEST_F(DosPrograms, AllocatesResizesAndFreesMemory) {
    const run_result r = run("DOSMEM.EXE");
    EXPECT_EQ(r.exit_code, 0) << "the step that failed; " << r.err;
}

TEST_F(DosPrograms, ReadsKeysThroughInt16) {
    {
        std::ofstream script(folder + "/keys.txt");
        script << "wait 0.2\ntype Hi!\nkey Escape\n";
    }
    const run_result r = run("DOSKEYS.EXE", "KESTU_SCRIPT='" + folder + "/keys.txt'");
    EXPECT_EQ(r.exit_code, 7) << r.err;
    EXPECT_EQ(r.out, "Hi!");
}

// A long text typed into a program that reads its keys slower than a script types them: every
// character arrives, in order, with Shift as each needs it, and the lower-case word after it is
// lower case (no Shift left down).
TEST_F(DosPrograms, ALongTypedTextReachesAProgramThatReadsSlowly) {
    std::string text;
    while (text.size() < 150) text += "Along The RIVER we built 12 Houses (and 3 forts) - yes! ";
    text.resize(150);
    {
        std::ofstream script(folder + "/keys.txt");
        script << "wait 0.2\ntype " << text << "\ntype xyz\nkey Escape\n";
    }
    const run_result r = run("SLOWKEYS.EXE", "KESTU_SCRIPT='" + folder + "/keys.txt'");
    EXPECT_EQ(r.exit_code, 7) << r.err;
    EXPECT_EQ(r.out, text + "xyz");
}

// The interpreter's self-check, whole, from its own entry: 0, or the number of the failing check.
TEST_F(DosPrograms, InterpreterSelfCheckPasses) {
    const run_result r = run("INTERP_SELFCHECK_EXE.EXE");
    EXPECT_EQ(r.exit_code, 0) << "the failing check; " << r.err;
    EXPECT_EQ(r.err, "");
}

} // namespace
