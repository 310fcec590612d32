// emberball-save as a program: dump and write round trip, and bad input is
// refused with exit status 2 and nothing written.
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/data_folder_lock.hpp"
#include "platform/core/files.hpp"
#include "tests/support/five_balls.hpp"
#include "tests/support/temp_dir_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ebtest {
using namespace eb;
using namespace eb::savefile;
namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The status is its exit code, or -1 when it did not end by
// a normal exit, for instance when a signal stopped it.
struct ToolRun {
    int status;
    std::string out, err;
};

class SaveTool : public TempDirTest {
protected:
    // Pastes args into a shell command as they stand, so a caller has to put single quotes round a
    // path itself, and a path holding a single quote would break the command. The three streams go
    // through files in dir_ that the next run writes over.
    ToolRun run(const std::string& args, const std::string& input = "") {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        EXPECT_TRUE(writeFileAtomic(in, input));
        const std::string cmd = std::string("'") + EB_SAVE_TOOL + "' " + args + " <'" + in.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
        // system() gives a wait status rather than the exit code, so the code has to be taken out
        // with WEXITSTATUS, which means something only when WIFEXITED holds.
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out).value_or(""),
                readFile(err).value_or("")};
    }
    std::string file(const char* name) const { return (dir_ / name).string(); }
};

const char* const kOneBall = R"({"currentWeaponID": 1, "shopList": [{"weaponName": "Ember", "weaponID": 1,
  "unboughtSpriteName": null, "boughtSpriteName": "ember", "weaponPrice": 10, "bought": true, "isLink": false,
  "isInstagram": false, "isFacebook": false, "isYoutube": true}]})";

TEST_F(SaveTool, DumpThenWriteGivesTheSameFile) {
    const std::string original = file("a.kelm"), copy = file("b.kelm");
    ASSERT_TRUE(writeSaveFile(original, fiveBalls(), "Lib"));
    ToolRun dump = run("dump '" + original + "'");
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Finding the text at position 0 means the dump starts with it, which pins the key order and
    // the two-space indent.
    EXPECT_EQ(dump.out.find(
                  "{\n  \"currentWeaponID\": 3,\n  \"shopList\": [\n    {\n      \"weaponName\": \"Ember\","),
              0u)
        << dump.out;
    // The same library name has to be passed here, since the two files are compared byte for byte
    // and the name is part of the bytes.
    ToolRun write = run("write --library Lib '" + copy + "'", dump.out);
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(readFile(copy), readFile(original));
}

TEST_F(SaveTool, NullStringsDumpAsNullAndLibraryDefaultsToTheSetting) {
    const std::string f = file("s.kelm");
    ASSERT_EQ(run("write '" + f + "'", kOneBall).status, 0);
    // The expected bytes come from the same ball as kOneBall and the default library name, as the
    // command gave no --library.
    const auto bytes =
        encodeSave(SaveData{{{"Ember", 1, std::nullopt, "ember", 10, true, false, false, false, true}}, 1},
                   kDefaultLibraryName);
    EXPECT_EQ(readFile(f).value(), std::string(bytes.begin(), bytes.end()));
    EXPECT_NE(run("dump '" + f + "'").out.find("\"unboughtSpriteName\": null"), std::string::npos);
}

TEST_F(SaveTool, BadJsonIsRefusedWithItsPathAndNothingIsWritten) {
    struct Case {
        std::string json, message;
    };
    // Sets one field of the only ball in kOneBall. A name the ball lacks, such as colour, is
    // added, which gives the unknown-field case.
    auto edited = [](const char* field, nlohmann::json value) {
        nlohmann::json j = nlohmann::json::parse(kOneBall);
        j["shopList"][0][field] = std::move(value);
        return j.dump();
    };
    // The cut-off text in the first case is 22 characters long, so byte 23 is where the parser
    // meets the end. 2147483648 is one more than a signed 32-bit integer holds.
    const Case cases[] = {
        {"{\"currentWeaponID\": 1,", "invalid JSON (byte 23)"},
        {"[]", "at /: expected an object"},
        {"{\"shopList\": []}", "at /currentWeaponID: missing"},
        {edited("weaponPrice", "10"), "at /shopList/0/weaponPrice: expected an integer"},
        {edited("weaponPrice", 2147483648LL),
         "at /shopList/0/weaponPrice: expected an integer from -2147483648 to 2147483647"},
        {edited("colour", 1), "at /shopList/0/colour: unknown field"},
        {edited("weaponName", 3), "at /shopList/0/weaponName: expected a string or null, got an integer"},
        {edited("bought", 1), "at /shopList/0/bought: expected true or false"},
    };
    const std::string f = file("keep.kelm");
    ASSERT_TRUE(writeSaveFile(f, fiveBalls(), "Lib"));
    const auto before = readFile(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ToolRun r = run("write '" + f + "'", c.json);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(f), before);
    // A refused write must not leave a half-made temporary file beside the target either.
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(SaveTool, UnreadableSaveFileNamesTheByteOffset) {
    const std::string f = file("bad.kelm");
    auto bytes = encodeSave(fiveBalls(), "Lib");
    // The header takes 17 bytes and the library record for Lib takes 9, so the root class record
    // starts at 26 and its name, after a kind byte and a 4-byte id, at 31. Cutting at 40 falls
    // inside that name, and the message gives the start of the name, not the cut.
    bytes.resize(40);
    ASSERT_TRUE(writeFileAtomic(f, bytes));
    ToolRun r = run("dump '" + f + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unreadable save file at byte 31: the file ends inside a class name"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// What the tool must not replace: a device, a pipe, a folder, and a file a running game owns.
TEST_F(SaveTool, WriteLeavesAloneWhatIsNotItsToReplace) {
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    fs::create_directory(file("folder"));
    fs::create_directory(file("game"));
    const std::string owned = file("game/shop.kelm");
    ASSERT_TRUE(writeSaveFile(owned, fiveBalls(), "Lib"));
    const auto before = readFile(owned);
    DataFolderLock game; // another process, as far as the tool is concerned
    std::string why;
    // The lock is held by this test process and the tool runs as a child, so the message must
    // carry this process's own id.
    ASSERT_EQ(game.acquire(file("game"), why), DataFolderLock::Result::Held) << why;
    const struct {
        std::string path, message;
    } cases[] = {
        {file("fifo"), file("fifo") + ": is not a regular file (a device or a pipe); it was left as it is"},
        {file("folder"), file("folder") + ": is a folder, not a file"},
        {owned, owned + " was not written: a running Emberball (process " + std::to_string(::getpid()) +
                    ") is using the data folder " + file("game")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        ToolRun r = run("write '" + c.path + "'", kOneBall);
        // In these tests status 1 stands for a file that cannot be read or written, and 2 for bad
        // input or a bad command line.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(fs::status(file("fifo")).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(file("folder")));
    EXPECT_EQ(readFile(owned), before);
    // Once the game has gone, the file is the tool's to write.
    game.release();
    EXPECT_EQ(run("write '" + owned + "'", kOneBall).status, 0);
    EXPECT_NE(readFile(owned), before);
}

TEST_F(SaveTool, CommandLine) {
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_NE(run("--help").out.find("emberball-save write [--library NAME] FILE"), std::string::npos);
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("frobnicate x").status, 2);
    EXPECT_EQ(run("dump").status, 2);
    EXPECT_EQ(run("dump --library x y").status, 2);
    EXPECT_EQ(run("dump '" + file("absent.kelm") + "'").status, 1);
    EXPECT_NE(run("dump '" + dir_.string() + "'").err.find("is a folder"), std::string::npos);
    // /dev/zero has no end, so this returns only if the tool stops at its size limit.
    EXPECT_NE(run("dump /dev/zero").err.find("/dev/zero: is larger than 1 MiB"), std::string::npos);
    // No folder is made on the way, and a key given twice is not quietly resolved.
    ToolRun noFolder = run("write '" + file("missing/x.kelm") + "'", kOneBall);
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("no folder " + file("missing") + " to write"), std::string::npos)
        << noFolder.err;
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // Inserted just after the opening brace, this gives the key the value 2 and then 1.
    std::string twice = std::string(kOneBall).replace(1, 0, "\"currentWeaponID\": 2, ");
    ToolRun dup = run("write '" + file("dup.kelm") + "'", twice);
    EXPECT_EQ(dup.status, 2);
    EXPECT_NE(dup.err.find("\"currentWeaponID\" appears twice"), std::string::npos) << dup.err;
    EXPECT_FALSE(fs::exists(dir_ / "dup.kelm"));
}

} // namespace
} // namespace ebtest
