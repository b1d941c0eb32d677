/*
 * Tests the steps that turn a suggested download name into a created file. download_folder picks
 * the folder; safe_download_name makes one harmless file name within a byte limit; numbered_name
 * inserts a counter before the extension. reserve_download_file ties these together by creating
 * the first free numbered name. The ReserveTest fixture gives each test a fresh temporary folder
 * and removes it afterwards, and its tests cover existing files, companion names, symbolic links,
 * running out of numbers, a missing folder and releasing an unused reservation.
 */
#include "webview/download_destination.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

// Suffixes added to a candidate name; a candidate counts as taken when the name plus either suffix
// exists, as "report (2).pdf.wkdownload~" shows below.
constexpr std::array<std::string_view, 2> kCompanions = {".wkdownload", ".wkdownload~"};

// An absent or empty download folder falls back to the home folder; any other value is returned as
// it is.
TEST(DownloadDestination, TheFolderIsTheDownloadFolderOrElseHome) {
  EXPECT_EQ(download_folder("/home/u/Downloads", "/home/u"), "/home/u/Downloads");
  EXPECT_EQ(download_folder(std::nullopt, "/home/u"), "/home/u");
  EXPECT_EQ(download_folder("", "/home/u"), "/home/u");
}

// Every case uses a limit of 236 bytes, longer than any name here, so only the character rules
// act: separators and controls become "_", leading dots and trailing dots and spaces go, a name
// left empty becomes "download", and an invalid UTF-8 byte becomes U+FFFD.
TEST(DownloadDestination, SuggestedNamesBecomeOneVisibleNameInsideTheFolder) {
  struct Case {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"Ünïcödé ✓.txt", "Ünïcödé ✓.txt"},
      // Separators and dot names never leave the folder.
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a\\b.txt", "a_b.txt"},
      {"dir/", "dir_"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"  . ", "download"},
      // No hidden files (a ".profile" in the home folder would run at the next login).
      {".profile", "profile"},
      {"...hidden", "hidden"},
      {"name. ", "name"},
      // NULs, controls and the marks that reorder text to disguise an extension.
      {std::string("a\0b.txt", 7), "a_b.txt"},
      {"line\nbreak\r.txt", "line_break_.txt"},
      {"bell\x07\x7F", "bell__"},
      {"\xC2\x85next", "_next"},
      {"invoice\u202Efdp.exe", "invoice_fdp.exe"},
      {"\u2066x\u2069\u200Ey", "_x__y"},
      {"a\xFF"
       "b.bin",
       "a\uFFFDb.bin"},
  };
  // The suggested name is streamed on failure; for the NUL case it prints with its NUL.
  for (const auto& c : cases)
    EXPECT_EQ(safe_download_name(c.suggested, 236), c.name) << c.suggested;
}

// Worked: 300 a's plus ".pdf" under a limit of 100 keeps the 4-byte extension and leaves 96 bytes
// for the stem.
TEST(DownloadDestination, LongNamesAreCutAtACharacterAndKeepTheirExtension) {
  EXPECT_EQ(safe_download_name(std::string(300, 'a') + ".pdf", 100), std::string(96, 'a') + ".pdf");
  std::string accents;
  for (int i = 0; i < 200; ++i)
    accents += "é";
  // 97 bytes are left for the stem: 48 two-byte letters, never half of one.
  EXPECT_EQ(safe_download_name(accents + ".txt", 101), accents.substr(0, 96) + ".txt");
  // A "extension" that long is no extension: the whole name is cut.
  EXPECT_EQ(safe_download_name("a." + std::string(300, 'x'), 50), "a." + std::string(48, 'x'));
  // With no dot at all the name is cut to exactly the limit, here 255 bytes.
  EXPECT_EQ(safe_download_name(std::string(300, 'b'), 255), std::string(255, 'b'));
}

// A number of 0 leaves the name unchanged. Otherwise, in these cases the counter goes before the
// last extension, or before ".tar" plus the last one in either case; "tar.gz" has no stem before
// ".tar", so only ".gz" moves. A dot followed by text with a space, as in "version 1.2 notes", is
// not treated as an extension.
TEST(DownloadDestination, NumbersGoBeforeTheExtension) {
  struct Case {
    const char* name;
    unsigned number;
    const char* numbered;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"report (1).pdf", 1, "report (1) (1).pdf"},
      {"archive.tar.gz", 2, "archive (2).tar.gz"},
      {"ARCHIVE.TAR.XZ", 2, "ARCHIVE (2).TAR.XZ"},
      {"tar.gz", 1, "tar (1).gz"},
      {"a.b.c", 1, "a.b (1).c"},
      {"README", 3, "README (3)"},
      {"version 1.2 notes", 1, "version 1.2 notes (1)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numbered_name(c.name, c.number), c.numbered) << c.name;
}

class ReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place and creates the folder, so pattern holds the
    // real path afterwards; a null result stops the test through ASSERT.
    std::string pattern = (fs::temp_directory_path() / "download-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // Reservations go into "folder" inside the root, so a test can check that nothing appeared
    // beside it.
    fs::create_directory(m_root / "folder");
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path folder() const { return m_root / "folder"; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(folder() / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Every reservation made through the fixture checks the two companion suffixes.
  Result<ReservedFile> reserve(std::string_view suggested) const {
    return reserve_download_file(folder().string(), suggested, kCompanions);
  }

  fs::path m_root;
};

// Expected order: "(1)" is free; "(2)" is blocked by its companion file; "(3)" is blocked by a
// dangling link; "(4)" and "(5)" follow on later calls because the earlier reservations now exist.
TEST_F(ReserveTest, CreatesTheFirstFreeNameAndLeavesExistingFilesAlone) {
  write("report.pdf", "the user's report");
  // A name whose engine companion is taken is not free either.
  write("report (2).pdf.wkdownload~", "someone's backup");
  // A link to a target that never exists; the checks below confirm reservation neither followed it
  // nor created its target.
  fs::create_symlink(m_root / "nowhere", folder() / "report (3).pdf");

  const char* expected[] = {"report (1).pdf", "report (4).pdf", "report (5).pdf"};
  for (const char* name : expected) {
    Result<ReservedFile> reserved = reserve("report.pdf");
    ASSERT_TRUE(reserved) << reserved.error();
    EXPECT_EQ(reserved->path(), (folder() / name).string());
    EXPECT_TRUE(fs::is_regular_file(reserved->path()));
    EXPECT_EQ(fs::file_size(reserved->path()), 0u);
  }
  EXPECT_EQ(read("report.pdf"), "the user's report");
  EXPECT_EQ(read("report (2).pdf.wkdownload~"), "someone's backup");
  EXPECT_TRUE(fs::is_symlink(folder() / "report (3).pdf"));
  EXPECT_FALSE(fs::exists(m_root / "nowhere"));
  // The companion file alone blocked "(2)", and no file was made under that name.
  EXPECT_FALSE(fs::exists(folder() / "report (2).pdf"));
}

TEST_F(ReserveTest, HostileNamesStayInTheFolder) {
  // Each name is cleaned to one name inside the folder; ".bashrc" loses its leading dot, which is
  // why "bashrc" is expected to exist.
  for (const char* suggested : {"../escape.txt", "/etc/passwd", "..", ".bashrc"}) {
    Result<ReservedFile> reserved = reserve(suggested);
    ASSERT_TRUE(reserved) << suggested << ": " << reserved.error();
    EXPECT_EQ(fs::path(reserved->path()).parent_path(), folder()) << suggested;
  }
  // The root must still hold only "folder", so nothing was created above it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), {}), 1);
  EXPECT_TRUE(fs::exists(folder() / "bashrc"));
}

// With "f.txt" and every number from 1 to 9999 taken, reservation fails, so no number above 9999
// is tried.
TEST_F(ReserveTest, FailsWhenNoNameIsFreeOrTheFolderIsMissing) {
  write("f.txt", "");
  for (int number = 1; number <= 9999; ++number)
    write("f (" + std::to_string(number) + ").txt", "");
  Result<ReservedFile> full = reserve("f.txt");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "no free name for a download in " + folder().string());

  // A missing folder makes the file creation fail, and the error names that folder.
  Result<ReservedFile> missing = reserve_download_file((m_root / "missing").string(), "f.txt", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot create a file in " + (m_root / "missing").string());
}

// release_if_unused removes a file only while it is still the untouched reservation: b.txt was
// written to, and c.txt was replaced by a different empty file, so of the three only a.txt is
// removed.
TEST_F(ReserveTest, ReleaseRemovesOnlyTheUntouchedReservation) {
  Result<ReservedFile> untouched = reserve("a.txt");
  Result<ReservedFile> written = reserve("b.txt");
  Result<ReservedFile> replaced = reserve("c.txt");
  ASSERT_TRUE(untouched && written && replaced);
  write("b.txt", "downloaded bytes");
  fs::remove(replaced->path());
  write("c.txt", "");  // someone else's file under the same name

  for (const ReservedFile* file : {&*untouched, &*written, &*replaced})
    file->release_if_unused();
  EXPECT_FALSE(fs::exists(untouched->path()));
  EXPECT_EQ(read("b.txt"), "downloaded bytes");
  EXPECT_TRUE(fs::exists(replaced->path()));
  // A second release of a file that is already gone must neither fail nor remove anything.
  untouched->release_if_unused();  // already gone: nothing happens
}

}  // namespace
}  // namespace shell
