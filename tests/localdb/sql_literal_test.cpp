/*
 * Checks that SqlLiteral wraps text in apostrophes and doubles each apostrophe inside, so ""
 * becomes '' and '' becomes six apostrophes.
 */
#include <gtest/gtest.h>

#include "localdb/SqlLiteral.h"

using casesync::localdb::SqlLiteral;

TEST(SqlLiteral, DoublesEveryApostropheAndEnclosesTheText) {
  struct Case { const char* in; const char* out; };
  for (auto [in, out] : {Case{"", "''"}, Case{"abc", "'abc'"}, Case{"O'Brien", "'O''Brien'"},
                         Case{"'; drop table Child; --", "'''; drop table Child; --'"},
                         Case{"''", "''''''"}, Case{"张三'", "'张三'''"}})
    EXPECT_EQ(SqlLiteral(in), out) << in;
}
