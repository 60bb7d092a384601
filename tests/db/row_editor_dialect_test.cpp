// Row editing quotes its identifiers as the connection's database reads them
// whatever its settings: brackets on SQL Server, whose double quotes depend
// on QUOTED_IDENTIFIER, double quotes elsewhere. SQLite reads both forms, so
// the statements run for real under a wrapper that names the product.
#include <gtest/gtest.h>

#include "db/RowEditor.h"
#include "support/RecordingConnection.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::db {
namespace {

class NamedAs : public testsupport::RecordingConnection {
 public:
  NamedAs(Connection& inner, std::string product) : RecordingConnection(inner), product_(std::move(product)) {}
  std::string dbmsName() const override { return product_; }

 private:
  std::string product_;
};

TEST(RowEditorDialect, IdentifiersAreQuotedAsTheDatabaseWantsThem) {
  testsupport::TempDir dir("row-editor-dialect");
  auto real = testsupport::openSqliteFile(dir.file("db.db"));
  real->execute("create table child_jj(儿童内码 varchar(20), 剂次 int, 序号 int)");

  struct Case {
    const char* product;
    const char* insert;
    const char* update;
  };
  for (const Case& c : {Case{"Microsoft SQL Server", "INSERT INTO [child_jj]([儿童内码],[剂次],[序号]) VALUES(?,?,?)",
                             "UPDATE [child_jj] SET [剂次]=? WHERE [儿童内码]=?"},
                        Case{"SQLite", "INSERT INTO \"child_jj\"(\"儿童内码\",\"剂次\",\"序号\") VALUES(?,?,?)",
                             "UPDATE \"child_jj\" SET \"剂次\"=? WHERE \"儿童内码\"=?"}}) {
    SCOPED_TRACE(c.product);
    NamedAs connection(*real, c.product);
    insertRow(connection, "child_jj", {"儿童内码", "剂次", "序号"}, {Value("1"), Value(1), Value(2)});
    EXPECT_EQ(updateRow(connection, "child_jj", {"儿童内码"}, {Value("1")}, {"剂次"}, {Value(5)}), 1);
    EXPECT_EQ(connection.texts(), (std::vector<std::string>{c.insert, c.update}));
    real->execute("delete from child_jj");
  }
  // A closing bracket inside a name is doubled, a double quote inside one too.
  EXPECT_EQ(quoteIdentifier(NamedAs(*real, "Microsoft SQL Server"), "a]b"), "[a]]b]");
  EXPECT_EQ(quoteIdentifier(NamedAs(*real, "SQLite"), "c\"d"), "\"c\"\"d\"");
}

}  // namespace
}  // namespace casesync::db
