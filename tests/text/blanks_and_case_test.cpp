/*
 * Checks the byte-string text helpers: trimming strips only space, tab, CR and LF from the ends,
 * and the case helpers fold only ASCII letters, so every other byte, GBK bytes included, compares
 * exactly.
 */
#include <gtest/gtest.h>

#include "text/AsciiCase.h"
#include "text/Blanks.h"

using namespace casesync::text;

TEST(Blanks, TrimSpacesTabsAndLineBreaksOnlyAndKeepInnerBlanks) {
  struct Case { std::string_view in, both, right; };
  // Each case is input, both-ends result, right-only result; "  X  " gives "X" and "  X", so
  // trimmedRight keeps the leading blanks.
  for (const auto& c : {Case{"", "", ""}, Case{" \t\r\n", "", ""}, Case{"  X  ", "X", "  X"},
                        Case{"\t32010201\r\n", "32010201", "\t32010201"}, Case{" a b ", "a b", " a b"},
                        // Other control bytes and GBK bytes are part of the value.
                        Case{"\v1\f", "\v1\f", "\v1\f"}, Case{"\x01 \xB6\xF9 ", "\x01 \xB6\xF9", "\x01 \xB6\xF9"}}) {
    EXPECT_EQ(trimmed(c.in), c.both) << '"' << c.in << '"';
    EXPECT_EQ(trimmedRight(c.in), c.right) << '"' << c.in << '"';
  }
}

TEST(AsciiCase, OnlyAsciiLettersFoldAndOtherBytesCompareExactly) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("Data Source", "DATA SOURCE"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("Data Source", "Data Sourc"));
  // The two strings differ in one non-letter byte, so no folding applies and they are unequal.
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xB6\xF9", "\x96\xF9")) << "a GBK byte is no letter";
  EXPECT_EQ(toUpperAscii("sqloledb.1 儿童"), "SQLOLEDB.1 儿童");
  EXPECT_EQ(toLowerAscii("NVARCHAR 儿童"), "nvarchar 儿童");

  EXPECT_TRUE(startsWithIgnoringAsciiCase("SQLite 3.40", "sqlite"));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("SQL", "sqlite"));
  EXPECT_TRUE(containsIgnoringAsciiCase("libsqlite3odbc.so", "SQLITE"));
  // An empty needle counts as found in any text.
  EXPECT_TRUE(containsIgnoringAsciiCase("anything", ""));
  EXPECT_FALSE(containsIgnoringAsciiCase("FreeTDS", "postgres"));
}
