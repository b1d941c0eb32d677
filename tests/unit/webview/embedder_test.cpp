// Runs the embedder on small folders, the way the build runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Exit status and the captured standard output and error of one embedder run.
struct EmbedRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Reads a whole file as bytes; the tests use it for both the generated outputs and the captured
// logs.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class EmbedderTest : public testing::Test {
 protected:
  void SetUp() override {
    // Named by process id and test name, so concurrent runs and separate tests never share a
    // folder; a folder left by an earlier run is cleared first.
    m_dir =
        fs::temp_directory_path() / ("embedder_test_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "site");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void write(const std::string& relative, const std::string& content) {
    const fs::path path = m_dir / "site" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Runs the tool at SHELL_EMBED_TOOL through the shell with the site folder, an output base path
  // and the symbol name fixture_table; the tests then read the outputs at that base path with
  // ".bin", "_table.cpp" or ".cache" added.
  EmbedRun embed(const std::string& name = "table") {
    const fs::path out = m_dir / "out.txt";
    const fs::path err = m_dir / "err.txt";
    const std::string command = std::string("'") + SHELL_EMBED_TOOL + "' '" +
                                (m_dir / "site").string() + "' '" + (m_dir / name).string() +
                                "' fixture_table >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS takes the exit code out of the wait status that system returns.
    return {WEXITSTATUS(status), read(out), read(err)};
  }

  fs::path m_dir;
};

// The "single" run with one page is the reference; adding two more keys with the same page must
// report one stream and produce an identical ".bin".
TEST_F(EmbedderTest, StoresIdenticalContentsAsOneStream) {
  const std::string page = "<!DOCTYPE html><p>" + std::string(5000, 'p') + "</p>";
  write("index.html", page);
  ASSERT_EQ(embed("single").status, 0);
  write("(tabs)/index.html", page);
  write("(tabs)/courses.html", page);
  const EmbedRun run = embed("shared");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 files, 1 streams"), std::string::npos) << run.out;
  EXPECT_EQ(read(m_dir / "shared.bin"), read(m_dir / "single.bin"));
}

// Expected list: the digest of the empty a/z.js before that of b.js, so key order puts "/a/z.js"
// first; data.json and index.html get no digest.
TEST_F(EmbedderTest, WritesDigestsOfScriptsInKeyOrder) {
  write("index.html", "<!DOCTYPE html>");
  write("b.js", "abc");
  write("a/z.js", "");
  write("data.json", "abc");  // not a script
  ASSERT_EQ(embed().status, 0);
  const std::string table = read(m_dir / "table_table.cpp");
  // SHA-256 of "" and of "abc", the standard test vectors.
  const std::string empty = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  const std::string abc = "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";
  EXPECT_NE(table.find("{\"" + empty + "\", \"" + abc + "\"}"), std::string::npos) << table;
}

// Names with spaces, commas, brackets and non-ASCII letters must reach the generated table
// unchanged.
TEST_F(EmbedderTest, KeepsTheBytesOfUnusualNames) {
  write("index.html", "<!DOCTYPE html>");
  write("assets/a b, c [1] (2).png", "x");
  write("\u0646\u0642\u0634\u0647/\u00e9.txt", "y");
  const EmbedRun run = embed();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string table = read(m_dir / "table_table.cpp");
  // 26 is the key's length in bytes: 8 for "/assets/" and 18 for the file name.
  EXPECT_NE(table.find("\"/assets/a b, c [1] (2).png\", 26"), std::string::npos);
  // Non-ASCII bytes are written as octal escapes: \331\206 is the first letter.
  EXPECT_NE(table.find("\"/\\331\\206"), std::string::npos);
}

// A second run on an unchanged folder must leave both outputs with their earlier modification
// times.
TEST_F(EmbedderTest, LeavesUnchangedOutputsUntouched) {
  write("index.html", "<!DOCTYPE html>");
  write("app.js", std::string(20000, 'j'));
  ASSERT_EQ(embed().status, 0);
  const auto before = fs::last_write_time(m_dir / "table.bin");
  const auto table_before = fs::last_write_time(m_dir / "table_table.cpp");
  ASSERT_EQ(embed().status, 0);
  EXPECT_EQ(fs::last_write_time(m_dir / "table.bin"), before);
  EXPECT_EQ(fs::last_write_time(m_dir / "table_table.cpp"), table_before);
}

// The compressed-stream cache outlives builds, so a damaged entry must cost a recompression,
// never a wrong stream in the executable.
struct CacheDamage {
  const char* name;
  void (*damage)(std::vector<fs::path>& entries);
};

class EmbedderCacheTest : public EmbedderTest, public testing::WithParamInterface<CacheDamage> {};

// The "clean" run keeps its own cache under its own name, so its ".bin" is the reference; the
// second run fills "table.cache", which the damage then spoils.
TEST_P(EmbedderCacheTest, RecompressesDamagedCacheEntries) {
  write("index.html", "<!DOCTYPE html><p>" + std::string(3000, 'i') + "</p>");
  write("app.js", std::string(20000, 'j') + "k");
  ASSERT_EQ(embed("clean").status, 0);
  ASSERT_EQ(embed().status, 0);
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(m_dir / "table.cache"))
    entries.push_back(entry.path());
  // One entry per compressed stream, and the two files here differ.
  ASSERT_EQ(entries.size(), 2u);
  GetParam().damage(entries);

  const EmbedRun run = embed();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read(m_dir / "table.bin"), read(m_dir / "clean.bin"));
}

// Three damages: halving each entry, emptying each, and swapping the two, so each holds a whole
// stream that belongs to the other file.
INSTANTIATE_TEST_SUITE_P(Damages, EmbedderCacheTest,
                         testing::Values(CacheDamage{"CutShort",
                                                     [](std::vector<fs::path>& entries) {
                                                       for (const auto& entry : entries)
                                                         fs::resize_file(entry,
                                                                         fs::file_size(entry) / 2);
                                                     }},
                                         CacheDamage{"Emptied",
                                                     [](std::vector<fs::path>& entries) {
                                                       for (const auto& entry : entries)
                                                         fs::resize_file(entry, 0);
                                                     }},
                                         CacheDamage{"AnotherFilesStream",
                                                     [](std::vector<fs::path>& entries) {
                                                       const std::string first = read(entries[0]);
                                                       const std::string second = read(entries[1]);
                                                       std::ofstream(entries[0], std::ios::binary)
                                                           << second;
                                                       std::ofstream(entries[1], std::ios::binary)
                                                           << first;
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadFolder {
  const char* name;
  void (*make)(const fs::path& site);
  const char* message;  // must appear in the error, with the file named
};

class EmbedderErrorTest : public EmbedderTest, public testing::WithParamInterface<BadFolder> {};

// A failure must exit with status 1, name the file in its message and leave no generated source
// behind.
TEST_P(EmbedderErrorTest, StopsWithAMessageNamingTheFile) {
  GetParam().make(m_dir / "site");
  const EmbedRun run = embed();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(m_dir / "table_table.cpp"));
}

// Creates the parent folders first, so cases can place files at any depth.
void put(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Cases: no index.html at the top; links leading outside, to the parent folder, or back to the
// folder itself; a dangling link; and "a/b.html" beside "a\\b.html", which the embedder reports as
// colliding keys.
INSTANTIATE_TEST_SUITE_P(
    BadFolders, EmbedderErrorTest,
    testing::Values(BadFolder{"NoStartPage",
                              [](const fs::path& s) { put(s / "teachers/index.html", "x"); },
                              "site/index.html: missing"},
                    BadFolder{"LinkLeavingTheFolder",
                              [](const fs::path& s) {
                                put(s / "index.html", "x");
                                // The target sits in the test folder beside "site", so it exists
                                // but lies outside the embedded folder.
                                put(s.parent_path() / "secret.txt", "x");
                                fs::create_symlink(s.parent_path() / "secret.txt", s / "leak.txt");
                              },
                              "site/leak.txt: symbolic link leads outside the folder"},
                    BadFolder{"LinkToAParentFolder",
                              [](const fs::path& s) {
                                put(s / "index.html", "x");
                                fs::create_directory_symlink(s.parent_path(), s / "up");
                              },
                              "site/up: symbolic link leads outside the folder"},
                    BadFolder{"LinkLoop",
                              [](const fs::path& s) {
                                put(s / "index.html", "x");
                                fs::create_directory_symlink(s, s / "again");
                              },
                              "site/again: symbolic link loops"},
                    BadFolder{"UnreadableFile",
                              [](const fs::path& s) {
                                put(s / "index.html", "x");
                                fs::create_symlink(s / "gone.png", s / "broken.png");
                              },
                              "site/broken.png: cannot read the file"},
                    BadFolder{"KeysCollide",
                              [](const fs::path& s) {
                                put(s / "index.html", "x");
                                put(s / "a/b.html", "x");
                                put(s / "a\\b.html", "y");
                              },
                              "site/a\\b.html: collides with"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
