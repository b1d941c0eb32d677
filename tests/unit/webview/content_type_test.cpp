/*
 * Checks two content-type functions. sniff_content_type maps a body's leading bytes to a type or
 * to nothing. choose_content_type picks a type from a path together with either the bytes or a
 * type sniffed beforehand. Each test is a table of inputs and expected results run in a loop, and
 * every check streams its input into the failure message so a failing row names itself. The second
 * test calls choose_content_type both ways on every row, so the two forms must always agree.
 */
#include "webview/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// Views a string's bytes as unsigned octets without copying; the span borrows from s, so it is
// only valid while that string lives, which holds here because each call receives a named string.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using namespace std::string_literals;

// Rows with the s suffix build the string from the whole literal, so their embedded NUL bytes stay
// in; a string built from a plain literal stops at its first NUL.
TEST(SniffContentTypeTest, RecognisesTheKindsTheFrontEndShips) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"<!DOCTYPE html><html>", "text/html"},
      {"\n\t \r\f<!doctype HTML>", "text/html"},
      {"<html lang=fa>", "text/html"},
      {"<a href=x>", "text/html"},
      {"<P>", "text/html"},
      {"<!-- comment -->", "text/html"},
      {"<abbr>", std::nullopt},  // the tag name must end after the listed text
      {"<html", std::nullopt},   // and something must follow it
      {"<!--x-->", std::nullopt},
      {"\0\x01\0\0\0\x0b\0\x80"s, "application/font-sfnt"},
      {"OTTO\0\x0b"s, "application/font-sfnt"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "image/png"},
      {"\xff\xd8\xff\xe0\0\x10JFIF"s, "image/jpeg"},
      {"RIFF\x1a\0\0\0WEBPVP8 "s, "image/webp"},
      {"RIFF\x1a\0\0\0WAVEfmt "s, "audio/x-wav"},
      {"\0\0\x01\0\x01\0\x10\x10"s, "image/vnd.microsoft.icon"},
      {"\0\0\0\x18"
       "ftypisom\0\0\0\0"s,
       "video/mp4"},
      {"\0\0\0\x18"
       "ftypavif\0\0\0\0"s,
       "image/avif"},
      {"%PDF-1.7", "application/pdf"},
      {"PK\x03\x04\x14\0", "application/zip"},
      {"\x7f"
       "ELF\x02\x01",
       "application/x-executable"},
      {"<?xml version=\"1.0\"?>", "text/xml"},
      {"#!/bin/sh\n", "text/x-shellscript"},
      {"#!AMR\n", "audio/amr"},
      // Scripts, JSON and glTF carry no signature.
      {"var __BUNDLE_START_TIME__=this.nativePerformanceNow?nativePerformanceNow():Date.now()",
       std::nullopt},
      {"(function(){\"use strict\"})()", std::nullopt},
      {"{\"routes\":[]}", std::nullopt},
      {"[1,2]", std::nullopt},
      {"glTF\x02\0\0\0"s, std::nullopt},
      {"", std::nullopt},
  };
  // The structured binding gives each row's input bytes and expected type; the input is also the
  // failure message, so binary rows print raw.
  for (const auto& [bytes, type] : cases) {
    const auto sniffed = sniff_content_type(bytes_of(bytes));
    // The hit is rewrapped as optional<string> so it compares with the expected column, and two
    // empty optionals compare equal, which is how the rows with no signature pass.
    EXPECT_EQ(sniffed ? std::optional<std::string>(*sniffed) : std::nullopt, type) << bytes;
  }
}

// text/html is the result whenever neither bytes nor extension decide, as for "courses", "a.b/c"
// (the last dot lies before a slash) and "a.JS"; "a.glb" shows that the "glTF" bytes pick nothing
// either.
TEST(ChooseContentTypeTest, FallsBackToTheExtensionTable) {
  // These bytes carry no signature, so on these rows the extension alone decides.
  const std::string script = "export const x = 1;";
  // A PNG signature that sniffs as image/png and so overrides the ".js" extension, but not ".svg".
  const std::string png = "\x89PNG\r\n\x1a\n";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"a/b.js", script, "text/javascript"},
      {"a/b.mjs", script, "text/javascript"},
      {"a.css", script, "text/css"},
      {"a.styl", script, "text/css"},
      {"a.csv", script, "text/csv"},
      {"a.json", script, "application/json"},
      {"a.jsonld", script, "application/ld+json"},
      {"a.ico", script, "image/vnd.microsoft.icon"},
      {"a.mp4", script, "video/mp4"},
      {"a.bin", script, "application/octet-stream"},
      {"a.rtf", script, "application/rtf"},
      {"a.txt", script, "text/plain"},
      {"a.JS", script, "text/html"},  // extensions compare case-sensitively
      {"a.glb", "glTF", "text/html"},
      {"courses", script, "text/html"},
      {"js", script, "text/javascript"},  // no dot: the whole path is the extension
      {"a.b/c", script, "text/html"},
      // Bytes win over the extension, except for SVG.
      {"logo.js", png, "image/png"},
      {"logo.svg", png, "image/svg+xml"},
      {"page.svg", "<html>", "image/svg+xml"},
  };
  for (const auto& [path, bytes, type] : cases) {
    // The bytes are passed directly here, so the function does its own sniffing.
    EXPECT_EQ(choose_content_type(path, bytes_of(bytes)), type) << path;
    // The same choice from a type sniffed beforehand, as the build records it.
    EXPECT_EQ(choose_content_type(path, sniff_content_type(bytes_of(bytes))), type) << path;
  }
}

}  // namespace
}  // namespace shell
