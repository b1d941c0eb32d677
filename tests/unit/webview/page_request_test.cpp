/*
 * Tests the page-scheme handler. serve_page_request maps a request address onto a key of an
 * AssetTable, decodes that Brotli-compressed file and answers with status, headers and body; with
 * streaming on it may instead answer with a body stream of announced size. The fixture table
 * drives the routing, content-type and path-safety cases. Two hand-made tables of Brotli streams
 * drive decode failures and the choice of what to stream. The expected results are these: unknown
 * or rejected paths fall back to /index.html, other hosts get an empty 404, and a table without a
 * start page gives 500. The helpers for limited decoding, percent escapes and lossy UTF-8 are also
 * checked on their own.
 */
#include "webview/page_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/origin.h"
#include "base/text.h"
#include "unit/webview/body_reading.h"
#include "unit/webview/handmade_table.h"

namespace shell {
// Gives the asset table of the fixture export that most tests serve from. Each test builds its own
// copy.
AssetTable fixture_asset_table();
}

namespace shell {
namespace {

// The stored key of the illustration. The percent-escaped request cases below must decode back to
// exactly these spaces, commas and parentheses.
const std::string kIllustration =
    "/assets/images/Render 2024-05-01, 10.30.00 (draft), "
    "final.d6e5a6b7a00f28e307db895761093a28.png";

// page("") is the bare origin, so page("?x") and page("#x") put the query or fragment straight
// after the host.
std::string page(std::string_view path) {
  return std::string(kPageOrigin) + std::string(path);
}

// Copies the bytes into a string so that gtest prints mismatching bodies as text.
std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct Case {
  std::string address;
  std::string content_type;
  // The table key is looked up independently, so each case checks which file was chosen rather
  // than pinning its bytes.
  std::string key;  // the file whose bytes must be the body
};

class ServePageRequest : public testing::TestWithParam<Case> {};

TEST_P(ServePageRequest, AnswersWithTheExpectedFileAndType) {
  const AssetTable table = fixture_asset_table();
  const Case& c = GetParam();
  const SchemeReply reply = serve_page_request(table, c.address);

  EXPECT_EQ(reply.status, 200);
  // A successful answer carries exactly two headers, in this order: Access-Control-Allow-Origin
  // first, then Content-Type. Error answers order them differently.
  ASSERT_EQ(reply.headers.entries().size(), 2u);
  EXPECT_EQ(reply.headers.entries()[0],
            std::pair(std::string("Access-Control-Allow-Origin"), std::string(kPageOrigin)));
  EXPECT_EQ(reply.headers.entries()[1], std::pair(std::string("Content-Type"), c.content_type));
  // An empty optional here means the fixture lacks the key, which is a broken case, not a serving
  // failure.
  const auto expected = lookup_embedded_file(table, c.key);
  ASSERT_TRUE(expected) << c.key;
  EXPECT_EQ(text_of(reply.body), text_of(*expected)) << "expected " << c.key;
}

// Every case expects status 200. A case whose key is /index.html while its path names something
// else is the fallback: an address that matches no file, or one refused as unsafe, is answered
// with the start page.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ServePageRequest,
    testing::Values(
        // The origin itself, with and without its closing slash.
        Case{page(""), "text/html", "/index.html"}, Case{page("/"), "text/html", "/index.html"},
        // Pages by their route, with ".html" or "/index.html" added.
        Case{page("/courses"), "text/html", "/courses.html"},
        Case{page("/courses/"), "text/html", "/courses.html"},
        Case{page("/teachers"), "text/html", "/teachers/index.html"},
        Case{page("/account/tickets"), "text/html", "/account/tickets/index.html"},
        Case{page("/(tabs)/courses"), "text/html", "/(tabs)/courses.html"},
        // A dynamic route finds no file of its own; its template only by its literal name.
        Case{page("/course/42"), "text/html", "/index.html"},
        Case{page("/course/%5Bid%5D"), "text/html", "/course/[id].html"},
        Case{page("/course/%5bid%5d.html"), "text/html", "/course/[id].html"},
        // Query and fragment play no part.
        Case{page("/index.html?x=1#top"), "text/html", "/index.html"},
        Case{page("/courses#/index.html?y"), "text/html", "/courses.html"},
        Case{page("?tq_course_id=7&payment_status=paid"), "text/html", "/index.html"},
        // Names with spaces, commas, parentheses and non-ASCII letters.
        Case{page("/assets/images/Render%202024-05-01,%2010.30.00%20(draft),%20final."
                  "d6e5a6b7a00f28e307db895761093a28.png"),
             "image/png", kIllustration},
        Case{page("/assets/images/Render%202024-05-01%2C%2010.30.00%20%28draft%29%2C%20final."
                  "d6e5a6b7a00f28e307db895761093a28.png"),
             "image/png", kIllustration},
        Case{page("/assets/images/%D9%86%D9%82%D8%B4%D9%87.png"), "image/png",
             "/assets/images/\u0646\u0642\u0634\u0647.png"},
        // Keys are case-sensitive; the last fallback still answers.
        Case{page("/Index.html"), "text/html", "/index.html"},
        // Types by signature, then by extension.
        Case{page("/_expo/.routes.json"), "application/json", "/_expo/.routes.json"},
        Case{page("/_expo/static/js/web/entry.js"), "text/javascript",
             "/_expo/static/js/web/entry.js"},
        Case{page("/assets/fonts/Vazir.ttf"), "application/font-sfnt", "/assets/fonts/Vazir.ttf"},
        Case{page("/assets/images/cover.jpg"), "image/jpeg", "/assets/images/cover.jpg"},
        Case{page("/assets/images/banner.webp"), "image/webp", "/assets/images/banner.webp"},
        Case{page("/assets/ecu.glb"), "text/html", "/assets/ecu.glb"},
        Case{page("/favicon.ico"), "image/vnd.microsoft.icon", "/favicon.ico"},
        Case{page("/assets/icon.svg"), "image/svg+xml", "/assets/icon.svg"},
        // Separators, dot segments and escapes collapse onto the same key.
        Case{page("//courses"), "text/html", "/courses.html"},
        Case{page("/./teachers//index.html"), "text/html", "/teachers/index.html"},
        Case{page("/teachers%5Cindex.html"), "text/html", "/teachers/index.html"},
        Case{page("/%2Fcourses"), "text/html", "/courses.html"},
        // Hostile paths never leave the table and end at the start page.
        Case{page("/../../etc/passwd"), "text/html", "/index.html"},
        Case{page("/teachers/../courses"), "text/html", "/index.html"},
        Case{page("/C:/Windows/win.ini"), "text/html", "/index.html"},
        Case{page("/C:courses"), "text/html", "/index.html"},
        Case{page("/%5C%5Cserver%5Cshare%5Ccourses.html"), "text/html", "/index.html"},
        Case{page("/courses%00.html"), "text/html", "/index.html"},
        Case{page("/%ZZ%4%"), "text/html", "/index.html"},
        Case{page("/%C3%28%FF%ED%A0%80"), "text/html", "/index.html"},
        Case{page("/" + std::string(64 * 1024, 'a')), "text/html", "/index.html"},
        Case{page("/" + std::string(64 * 1024, '/')), "text/html", "/index.html"},
        // The origin followed at once by a query or a fragment.
        Case{page("?courses"), "text/html", "/index.html"},
        Case{page("#/courses"), "text/html", "/index.html"}));

TEST(ServePageRequestTest, OtherHostsOfTheSchemeGetAnEmpty404) {
  // WebKit hands the handler every host of the scheme as written: neither case-folded nor
  // percent-decoded, user and port kept.
  const AssetTable table = fixture_asset_table();
  // Each address differs from the page origin in how the host is spelled, by a port, a user part,
  // a separator, an empty host or the scheme. Each must be refused rather than normalized onto the
  // origin.
  for (const std::string address : {
           "shell://localhostcourses",
           "shell://localhostcourses/",
           "shell://localhost.evil/index.html",
           "shell://other/x",
           "shell://LOCALHOST/",
           "shell://Localhost/courses",
           "shell://loc%61lhost/",
           "shell://localhost%2F/courses",
           "shell://localhost:80/",
           "shell://localhost:/",
           "shell://localhost./",
           "shell://user@localhost/",
           "shell://localhost\\courses",
           "shell:///index.html",
           "shell:index.html",
           "http://shell.localhost/courses",
           "ipc://localhost/",
           "",
       }) {
    const SchemeReply reply = serve_page_request(table, address);
    EXPECT_EQ(reply.status, 404) << address;
    // A refusal carries only Content-Type, with no Access-Control-Allow-Origin, unlike the 200 and
    // 500 answers.
    ASSERT_EQ(reply.headers.entries().size(), 1u) << address;
    EXPECT_EQ(reply.headers.entries()[0],
              std::pair(std::string("Content-Type"), std::string("text/plain")));
    EXPECT_TRUE(reply.body.empty()) << address;
  }
}

TEST(ServePageRequestTest, ReplacesInvalidUtf8InPagesButNotInOtherFiles) {
  const AssetTable table = fixture_asset_table();
  // The fixture's broken.html holds invalid UTF-8. As a page it comes back with each bad sequence
  // replaced by U+FFFD.
  const SchemeReply html = serve_page_request(table, page("/broken.html"));
  EXPECT_EQ(text_of(html.body), "<!DOCTYPE html>\n<p>caf\uFFFD \uFFFD</p>\n");

  // A binary file goes through byte for byte, so the replacement must be limited to pages.
  const SchemeReply png = serve_page_request(table, page(kIllustration));
  EXPECT_EQ(text_of(png.body), text_of(*lookup_embedded_file(table, kIllustration)));
}

TEST(ServePageRequestTest, NeverSendsTheStoredDigests) {
  const AssetTable table = fixture_asset_table();
  // Asserted first so that the checks below cannot pass just because the table has no digests.
  ASSERT_FALSE(table.script_digests.empty());
  // The start page, a script and a route each take a different lookup path. None may leak a digest
  // into a header or the body, and none may carry a Content-Security-Policy header.
  for (const char* path : {"", "/_expo/static/js/web/entry.js", "/courses"}) {
    const SchemeReply reply = serve_page_request(table, page(path));
    for (const auto& [name, value] : reply.headers.entries()) {
      EXPECT_NE(name, "Content-Security-Policy");
      EXPECT_EQ(value.find("sha256-"), std::string::npos);
    }
    EXPECT_EQ(text_of(reply.body).find("sha256-"), std::string::npos);
  }
}

TEST(ServePageRequestTest, AnswersAssetNotFoundOnlyWithoutAStartPage) {
  // An empty AssetTable has no /index.html to fall back on, so the answer is 500. The headers come
  // in the reverse order of a 200: Content-Type first, then Access-Control-Allow-Origin.
  const SchemeReply reply = serve_page_request(AssetTable{}, page("/courses/"));
  EXPECT_EQ(reply.status, 500);
  ASSERT_EQ(reply.headers.entries().size(), 2u);
  EXPECT_EQ(reply.headers.entries()[0].first, "Content-Type");
  EXPECT_EQ(reply.headers.entries()[0].second, "text/plain");
  EXPECT_EQ(reply.headers.entries()[1].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(reply.headers.entries()[1].second, kPageOrigin);
  // The message names the key without its leading and trailing slashes. "/courses/" reports
  // "courses", and the bare origin reports "index.html".
  EXPECT_EQ(text_of(reply.body), "asset not found: courses");

  EXPECT_EQ(text_of(serve_page_request(AssetTable{}, page("")).body),
            "asset not found: index.html");
}

// A table with one good start page and streams that are broken in the ways a bad build
// could break them.
const std::string kStart = brotli_stream("<!DOCTYPE html><p>start</p>");
// 100000 bytes of known content. Any size hint or limit below 100000 must then make the whole
// decode fail.
const std::string kGood = brotli_stream(std::string(100000, 'x'));
// The first half of a valid stream, so the decoder runs out of input before the stream ends.
const std::string kCut = kGood.substr(0, kGood.size() / 2);
// A complete stream with extra bytes after it. The test expects this to make the entry count as
// absent, not to be ignored.
const std::string kTrailing = kGood + "junk";
// Bytes that do not form a Brotli stream at all.
const std::string kGarbage = "\xff\xff\xff\xff not brotli";

// Looks a key up by linear search in a fixed array. The third field of each entry is the size hint
// handed to the decoder.
const EmbeddedAsset* find_in_handmade_table(std::string_view key) {
  // Static, because find_in returns a pointer into this array, and the pointer must stay valid
  // after the call.
  static const EmbeddedAsset assets[] = {
      {"/index.html", span_of(kStart), 0},
      {"/good.txt", span_of(kGood), 10},  // a wrong size hint must not matter
      {"/cut.txt", span_of(kCut), 100000},
      {"/trailing.txt", span_of(kTrailing), 100000},
      {"/garbage.txt", span_of(kGarbage), 0},
      // A damaged table may claim any size; only the stream may decide what is allocated.
      {"/huge-hint.txt", span_of(kGood), SIZE_MAX},
      {"/half-huge-hint.txt", span_of(kGood), SIZE_MAX / 2 + 1},
  };
  return find_in(assets, key);
}

TEST(LookupEmbeddedFileTest, TreatsStreamsThatFailToDecodeAsAbsent) {
  // A table built from only a lookup function, with the other two members left empty.
  const AssetTable table{find_in_handmade_table, {}, {}};
  ASSERT_TRUE(lookup_embedded_file(table, "/good.txt"));
  EXPECT_EQ(lookup_embedded_file(table, "/good.txt")->size(), 100000u);
  for (const char* key : {"/cut.txt", "/trailing.txt", "/garbage.txt", "/missing.txt"})
    EXPECT_FALSE(lookup_embedded_file(table, key)) << key;
  // A hint of SIZE_MAX, or just over half of it, must not be allocated up front. The decode must
  // still yield the 100000 bytes the stream actually holds.
  for (const char* key : {"/huge-hint.txt", "/half-huge-hint.txt"}) {
    const auto bytes = lookup_embedded_file(table, key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(text_of(*bytes), std::string(100000, 'x')) << key;
  }

  // A stream that fails to decode counts as a missing file. The fallback to the start page
  // therefore answers with 200 and no error.
  const SchemeReply reply = serve_page_request(table, page("/cut.txt"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(text_of(reply.body), "<!DOCTYPE html><p>start</p>");
}

// decode_embedded_stream takes the stream, a size hint and a hard limit.
TEST(DecodeEmbeddedStreamTest, NeverDecodesPastTheLimit) {
  const std::string empty = brotli_stream("");
  struct Limited {
    const std::string* stream;
    std::size_t hint;
    std::size_t limit;
    std::optional<std::size_t> size;  // nothing: refused
  };
  // It refuses as soon as the output would pass the limit, whatever the hint says. A limit of
  // 99999 for 100000 bytes fails, while exactly 100000 succeeds. An empty stream decodes to zero
  // bytes even with limit 0 and a SIZE_MAX hint.
  const Limited cases[] = {
      {&kGood, 100000, 100000, 100000},
      {&kGood, 0, 100000, 100000},
      {&kGood, 100000, 99999, std::nullopt},
      {&kGood, 0, 1000, std::nullopt},
      {&kGood, SIZE_MAX, 64, std::nullopt},
      {&empty, 0, 0, 0},
      {&empty, SIZE_MAX, 0, 0},
  };
  for (const auto& c : cases) {
    const auto bytes = decode_embedded_stream(span_of(*c.stream), c.hint, c.limit);
    ASSERT_EQ(bytes.has_value(), c.size.has_value()) << c.hint << " " << c.limit;
    if (bytes) {
      EXPECT_EQ(bytes->size(), *c.size);
    }
  }
}

TEST(ServePageRequestTest, AnswersManyRequestsAtOnceWithoutSharedState) {
  const AssetTable table = fixture_asset_table();
  // /nothing takes the fallback path, so both direct hits and the fallback run concurrently.
  const std::vector<std::string> paths = {"/courses", "/favicon.ico", "/teachers", "/nothing"};
  std::vector<std::vector<std::string>> bodies(8);
  std::vector<std::thread> threads;
  // Eight threads each serve the four paths fifty times from one shared table. Every thread's body
  // list must equal the first thread's, so results may neither mix nor depend on timing.
  for (std::size_t t = 0; t < bodies.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (const auto& path : paths)
          bodies[t].push_back(text_of(serve_page_request(table, page(path)).body));
    });
  for (auto& thread : threads)
    thread.join();
  for (const auto& one : bodies)
    EXPECT_EQ(one, bodies[0]);
}

// Every file of the fixture export, and routes that reach files by another path.
const std::vector<std::string> kFixtureAddresses = {"/(tabs)/courses.html",
                                                    "/(tabs)/index.html",
                                                    "/_expo/.routes.json",
                                                    "/_expo/static/js/web/entry.js",
                                                    "/account/tickets/index.html",
                                                    "/assets/ecu.glb",
                                                    "/assets/fonts/Vazir.ttf",
                                                    "/assets/icon.svg",
                                                    "/assets/images/banner.webp",
                                                    "/assets/images/cover.jpg",
                                                    kIllustration,
                                                    "/assets/images/\u0646\u0642\u0634\u0647.png",
                                                    "/broken.html",
                                                    "/course/[id].html",
                                                    "/courses.html",
                                                    "/favicon.ico",
                                                    "/index.html",
                                                    "/teachers/index.html",
                                                    "",
                                                    "/courses",
                                                    "/teachers",
                                                    "/course/42",
                                                    "/nothing.svg"};

TEST(StreamedPageRequestTest, StreamsTheBytesAndHeadersOfAWholeDecodeForEveryFile) {
  const AssetTable table = fixture_asset_table();
  // Streaming with both settings at zero. The test expects a stream for every address in the list
  // except the broken page.
  const Streaming everything{0, 0};
  for (const std::string& address : kFixtureAddresses) {
    const SchemeReply whole = serve_page_request(table, page(address));
    // Reads of 1, 3 and 8192 bytes cut the stream at arbitrary positions. The bytes must come out
    // the same however the reads are split.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8192}}) {
      const SchemeReply streamed = serve_page_request(table, page(address), everything);
      EXPECT_EQ(streamed.status, whole.status) << address;
      EXPECT_EQ(streamed.headers.entries(), whole.headers.entries()) << address;
      if (address == "/broken.html") {
        // Replacing its broken sequences changes its length, which a stream announces first.
        EXPECT_FALSE(streamed.body_stream);
        EXPECT_EQ(streamed.body, whole.body);
        continue;
      }
      ASSERT_TRUE(streamed.body_stream) << address;
      EXPECT_TRUE(streamed.body.empty()) << address;
      // The announced size is checked before any read, because it must already equal the whole
      // body's length.
      EXPECT_EQ(streamed.body_stream->size(), whole.body.size()) << address;
      const DrainedBody body = drain(*streamed.body_stream, piece);
      EXPECT_FALSE(body.error) << address;
      EXPECT_EQ(body.bytes, text_of(whole.body)) << address << ", pieces of " << piece;
    }
  }
}

// A hand-made table of large files, described as the embedder describes them or not.
const std::string kLargeText(1536 * 1024, 'x');
// kLargeText is 1536 * 1024 = 1572864 bytes. kStreamLargeFiles streams it, while the 27-byte start
// page stays a whole decode.
const std::string kLargeStream = brotli_stream(kLargeText);
// One invalid byte after the doctype means the lossy replacement changes the page's length, so no
// length can be announced in advance.
const std::string kLargeBrokenPage = "<!DOCTYPE html>\xff" + std::string(1536 * 1024, ' ');
const std::string kLargeBrokenPageStream = brotli_stream(kLargeBrokenPage);
// Half the stream, used to check that a damaged stream fails while streaming.
const std::string kLargeCut = kLargeStream.substr(0, kLargeStream.size() / 2);

const EmbeddedAsset* find_in_large_table(std::string_view key) {
  // The fourth field is the description the build stored: either none, or a flag with an optional
  // sniffed type. Only entries whose flag is true, and whose size is within kMaxEmbeddedFileSize,
  // are expected to stream.
  static const EmbeddedAsset assets[] = {
      {"/index.html", span_of(kStart), 27, ByteTraits{true, "text/html"}},
      {"/large.js", span_of(kLargeStream), kLargeText.size(), ByteTraits{true, {}}},
      {"/large-png.js", span_of(kLargeStream), kLargeText.size(), ByteTraits{true, "image/png"}},
      {"/large-png.svg", span_of(kLargeStream), kLargeText.size(), ByteTraits{true, "image/png"}},
      {"/large.html", span_of(kLargeStream), kLargeText.size(), ByteTraits{true, {}}},
      {"/undescribed.js", span_of(kLargeStream), kLargeText.size(), std::nullopt},
      {"/broken.html", span_of(kLargeBrokenPageStream), kLargeBrokenPage.size(),
       ByteTraits{false, "text/html"}},
      {"/cut.js", span_of(kLargeCut), kLargeText.size(), ByteTraits{true, {}}},
      {"/huge-size.js", span_of(kLargeStream), kMaxEmbeddedFileSize + 1, ByteTraits{true, {}}},
  };
  return find_in(assets, key);
}

TEST(StreamedPageRequestTest, StreamsOnlyLargeFilesWhoseLengthTheBuildVouchesFor) {
  const AssetTable table{find_in_large_table, {}, {}};
  struct Expected {
    std::string address;
    bool streamed;
    bool quick;
    std::string content_type;
  };
  // /large has no file of its own and reaches /large.html by route. /nothing falls back to the
  // small start page. The sniffed image/png overrides the .js extension but not .svg.
  const Expected cases[] = {
      {"/index.html", false, true, "text/html"},  // small
      {"/large.js", true, true, "text/javascript"},
      {"/large-png.js", true, true, "image/png"},  // the type the build sniffed
      {"/large-png.svg", true, true, "image/svg+xml"},
      {"/large", true, true, "text/html"},
      {"/undescribed.js", false, false, "text/javascript"},
      {"/broken.html", false, false, "text/html"},
      // A size no sound table gives is not announced; the whole decode goes by the stream.
      {"/huge-size.js", false, false, "text/javascript"},
      {"/nothing", false, true, "text/html"},
  };
  for (const Expected& c : cases) {
    const SchemeReply reply = serve_page_request(table, page(c.address), kStreamLargeFiles);
    EXPECT_EQ(reply.status, 200) << c.address;
    EXPECT_EQ(static_cast<bool>(reply.body_stream), c.streamed) << c.address;
    EXPECT_EQ(reply.headers.get("Content-Type"), c.content_type) << c.address;
    // Per these cases, page_request_is_quick is true exactly when the answer is small or streamed.
    // It is false whenever a large file would have to be decoded whole.
    EXPECT_EQ(page_request_is_quick(table, page(c.address), kStreamLargeFiles), c.quick)
        << c.address;
  }
  // Without streaming nothing streams, and every file is decoded whole as before.
  EXPECT_FALSE(serve_page_request(table, page("/large.js")).body_stream);
  // Without streaming the whole 1572864 bytes are decoded into the body.
  EXPECT_EQ(serve_page_request(table, page("/large.js")).body.size(), kLargeText.size());
  // With streaming on, the broken page is still decoded whole and passed through utf8_lossy, as on
  // the non-streaming path.
  EXPECT_EQ(text_of(serve_page_request(table, page("/broken.html"), kStreamLargeFiles).body),
            utf8_lossy(kLargeBrokenPage));
}

TEST(StreamedPageRequestTest, ADamagedStreamFailsItsTransferInsteadOfFallingBack) {
  const AssetTable table{find_in_large_table, {}, {}};
  const SchemeReply reply = serve_page_request(table, page("/cut.js"), kStreamLargeFiles);
  ASSERT_TRUE(reply.body_stream);
  // The length comes from the table, so the cut stream still announces the full size. The damage
  // shows only while reading.
  EXPECT_EQ(reply.body_stream->size(), kLargeText.size());
  // The transfer fails with fewer bytes than announced. It does not switch to the start page,
  // because the headers are already out.
  const DrainedBody body = drain(*reply.body_stream, 8192);
  EXPECT_TRUE(body.error);
  EXPECT_LT(body.bytes.size(), kLargeText.size());
  // Decoded whole, the same file is absent and the start page answers.
  EXPECT_EQ(text_of(serve_page_request(table, page("/cut.js")).body),
            "<!DOCTYPE html><p>start</p>");
}

TEST(RequestPathTextTest, DecodesPercentEscapesAndReplacesBrokenUtf8) {
  // Any % not followed by two hex digits stays as it is, and hex of either case is decoded. "%%41"
  // keeps the first % and still decodes %41 to A. %00 gives a real NUL, which the request path
  // then refuses, as the courses%00.html case shows.
  const std::pair<std::string, std::string> decode_cases[] = {
      {"a%20b%2c%2C", "a b,,"}, {"%", "%"},     {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},     {"%%41", "%A"}, {"%00", std::string(1, '\0')},
      {"100%", "100%"}};
  for (const auto& [in, out] : decode_cases)
    EXPECT_EQ(percent_decode(in), out) << in;

  // Replacement works by maximal prefix. A valid but unfinished start of a sequence becomes one
  // U+FFFD. Each byte that cannot continue the sequence becomes its own U+FFFD, as after ED for
  // surrogates, C0 for overlong forms and F4 90 beyond U+10FFFF.
  const std::pair<std::string, std::string> utf8_cases[] = {
      {"plain", "plain"},
      {"\u0646\u0642\u0634\u0647", "\u0646\u0642\u0634\u0647"},
      {"\xff", "\uFFFD"},
      {"a\xc3", "a\uFFFD"},                              // cut short at the end
      {"\xc3(", "\uFFFD("},                              // broken continuation
      {"\xf0\x9f\x98", "\uFFFD"},                        // one maximal prefix, one replacement
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogates are not characters
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"12345678\xe2\x82\xac", "12345678\u20AC"},
  };
  for (const auto& [in, out] : utf8_cases)
    EXPECT_EQ(utf8_lossy(in), out);
}

}  // namespace
}  // namespace shell
