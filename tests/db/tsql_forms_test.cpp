// Every T-SQL form the exchange sends to a local or direct-mode server
// database, run on each backend and checked against what SQL Server returns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>

#include "db/backends.h"

namespace casesync::db::testing {
namespace {

using ::testing::ElementsAre;

// All rows of a query, each row's values joined by '|', sorted: SQL Server
// promises no order without ORDER BY, and a union's halves come back in any.
std::vector<std::string> rows(Connection& db, const std::string& sql) {
  auto c = db.query(sql);
  std::vector<std::string> out;
  while (c->next()) {
    std::string row;
    for (std::size_t i = 0; i < c->columnCount(); ++i) row += (i ? "|" : "") + c->text(i);
    out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class TsqlFormsTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    db_ = open();
    for (const char* ddl : {
             "create table Child(儿童内码 varchar(20) primary key, 儿童编码 varchar(20), 现位置 varchar(10), "
             "原位置 varchar(10), 上传时间 datetime, 选择 bit)",
             "create index ix_NowPos on Child(现位置)",
             "create index ix_OriginPos on Child(原位置)",
             "create table Department(基本编码 varchar(16), 传输情况 varchar(20), 状态 varchar(1))",
             "create table YMGL(疫苗编码 varchar(2), 疫苗别名 varchar(20))",
             "create table Rqbz(日期标志 varchar(20), 标志描述 varchar(20), 发生日期 varchar(20), "
             "发生时间 varchar(20), 最新下载 varchar(1))",
             "create view ChildView as select * from Child",
         })
      db_->execute(ddl);
    // Case 1 and 4 are in unit 3201010100 now, 2 and 4 came from it; 3 is elsewhere; 5 is too old.
    db_->execute(
        "insert into Child values"
        "('1','320101201001010001','3201010100','3201020100','2024-03-01 10:00:00.000',1),"
        "('2','320101201001010002','3201020100','3201010100','2024-03-02 10:00:00.000',0),"
        "('3','32010120100101000','3201020100','3201020100','2024-03-03 10:00:00.000',0),"
        "('4','320101201001010004 ','3201010100','3201010100','2024-03-04 10:00:00.000',NULL),"
        "('5','320101201001010005','3201010100','3201010100','2023-01-01 10:00:00.000',1)");
    db_->execute("insert into Department values('32010101','120','F')");
    db_->execute("insert into YMGL values('!','霍乱'),('W','伤寒'),('\\','转移因子'),('B','乙肝')");
  }

  std::unique_ptr<Connection> db_;
};

struct QueryCase {
  const char* sql;
  std::vector<std::string> expected;  // sorted rows
};

TEST_P(TsqlFormsTest, QueriesGiveSqlServersResults) {
  const QueryCase cases[] = {
      // select top N, also inside a subquery with its own ORDER BY
      {"select top 2 儿童内码 from Child order by 儿童内码", {"1", "2"}},
      {"select top (1) 儿童内码 from Child where 选择=0 order by 儿童内码 desc", {"3"}},
      {"select * from (select top 1 儿童内码 from Child order by 儿童内码 desc) a", {"5"}},
      // the upload's batch query, exactly as built
      {"select top 3 儿童内码 from Child where (儿童内码 in ('1','2','3','4'))  and 儿童内码>'1' order by 儿童内码",
       {"2", "3", "4"}},
      // top in each half of a union
      {"select top 1 儿童内码 from Child where 儿童内码='1' union select top 1 儿童内码 from Child where 儿童内码='2'",
       {"1", "2"}},
      {"select top 1 儿童内码 from Child where 儿童内码 in ('1') union all "
       "select top 2 儿童内码 from Child where 儿童内码 in ('2','3') order by 儿童内码",
       {"1", "2", "3"}},
      // the download's indexed union with table hints, exactly as built (C1, C2 of an 8-character unit code)
      {"Select  * from Child with(index(ix_NowPos)) where  (现位置='3201010100') and (上传时间>'2024-01-01 "
       "00:00:00.000')  and 儿童内码>'' union Select  * from Child with(index(ix_OriginPos)) where   "
       "(原位置='3201010100') and (上传时间>'2024-01-01 00:00:00.000')  and 儿童内码>''",
       {"1|320101201001010001|3201010100|3201020100|2024-03-01 10:00:00.000|1",
        "2|320101201001010002|3201020100|3201010100|2024-03-02 10:00:00.000|0",
        "4|320101201001010004 |3201010100|3201010100|2024-03-04 10:00:00.000|"}},
      {"select 儿童内码 from Child with (nolock) where 儿童内码='3'", {"3"}},
      // len: characters, trailing blanks ignored, leading ones counted
      {"select len('ab  '), len('  ab'), len('中文 '), len('')", {"2|4|2|0"}},
      {"select 儿童编码 from child where len(儿童编码) <> 18", {"32010120100101000"}},
      // catalogue tables; SQL Server compares names without letter case
      {"select name from sysobjects where xtype='U' and name='child'", {"Child"}},
      {"select name from sysobjects where xtype='U' and name='ChildView'", {}},
      {"select count(*) as iCount from sysindexes where name='ix_NowPos'", {"1"}},
      {"select count(*) as iCount from sysindexes where name='IX_NOWPOS'", {"1"}},
      {"select count(*) as iCount from sysindexes where name='ix_Missing'", {"0"}},
      // string + string; a number keeps arithmetic; quotes and comments stay as written
      {"select 'a'+'b'+'c', 'a+b'+'c', 1+'2', 'O''Brien'+'-'+儿童内码 from Child where 儿童内码='1'",
       {"abc|a+bc|3|O'Brien-1"}},
      {"select '-- not a comment' /* top 1 'x' */ -- getdate()\n", {"-- not a comment"}},
      {"select N'中文' + 'x'", {"中文x"}},
      // CONVERT to numbers
      {"select convert(int, '12') + 1", {"13"}},
      // the pre-flight vaccine check, backslash literal included
      {"select 疫苗编码 from YMGL where ((疫苗编码='!')and(疫苗别名='霍乱')) or ((疫苗编码='W')and(疫苗别名='伤寒')) "
       "or ((疫苗编码='\\')and(疫苗别名='转移因子'))",
       {"!", "W", "\\"}},
  };
  for (const QueryCase& c : cases) EXPECT_EQ(rows(*db_, c.sql), c.expected) << c.sql;
}

// Sets the process's time zone for one test (POSIX form, no zone database needed).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_P(TsqlFormsTest, CurrentTimeIsLocalTextToTheMillisecond) {
  // Eight hours east of UTC, so local time and UTC differ whatever the machine's zone.
  ScopedTimeZone zone("CST-8");
  const std::time_t before = std::time(nullptr);
  auto c = db_->query(
      "Select GetDate() as DownDate, CONVERT(VARCHAR(23),GETDATE(),21) as d21, "
      "CONVERT(CHAR(19),GETDATE(),120) AS sDate, convert(varchar(10),getdate(),120) as d10");
  ASSERT_TRUE(c->next());
  const std::regex ms(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
  EXPECT_TRUE(std::regex_match(c->text("DownDate"), ms)) << c->text("DownDate");
  EXPECT_TRUE(std::regex_match(c->text("d21"), ms)) << c->text("d21");
  EXPECT_TRUE(std::regex_match(c->text("sDate"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_EQ(c->text("d10"), c->text("sDate").substr(0, 10));

  // Local wall-clock time, not UTC: the text must fall between two local readings.
  auto local = [](std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(buf);
  };
  const std::string after = local(std::time(nullptr) + 1);
  EXPECT_LE(local(before), c->text("sDate"));
  EXPECT_GE(after, c->text("sDate"));
}

TEST_P(TsqlFormsTest, ConcatenationUpdatesTheTransferStatus) {
  EXPECT_EQ(db_->execute("Update Department set 传输情况=传输情况+'/118',状态='T' where 基本编码='32010101'"), 1);
  EXPECT_THAT(rows(*db_, "select 传输情况, 状态 from Department"), ElementsAre("120/118|T"));
}

TEST_P(TsqlFormsTest, CatalogueProbeThenCreate) {
  const char* probe = "select name from sysobjects where xtype='U' and name='CLIentlog'";
  EXPECT_THAT(rows(*db_, probe), ElementsAre());
  db_->execute(
      "create table CLIentlog(idNUMBER REAL,报告单位编码 nvarchar(10) not null,报告日期     nvarchar(20) not "
      "null,报告开始时间 nvarchar(10) not null,报告结束时间 nvarchar(10) null,应报告个案数 REAL,成功报告     "
      "nvarchar(1)   null,其它1        nvarchar(20)  null,其它2        nvarchar(20)  null,其它3        "
      "nvarchar(20))");
  EXPECT_THAT(rows(*db_, probe), ElementsAre("CLIentlog"));
  EXPECT_THAT(rows(*db_, "select name from sysobjects where xtype='U' and name='clientLOG'"),
              ElementsAre("CLIentlog"));
}

// The forwarding's update-or-insert, blank layout, as one statement per case.
TEST_P(TsqlFormsTest, ConditionalBatchUpdatesOrInserts) {
  auto forward = [](const std::string& id, const std::string& name) {
    return "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '" + id + "')>0  BEGIN    UPDATE Child SET 儿童编码 = '" +
           name + "',选择 = '1' WHERE 儿童内码 = '" + id + "' END ELSE  BEGIN   INSERT INTO Child VALUES('" + id +
           "','" + name + "','3201010100','3201010100','2024-05-01 00:00:00.000','0') END";
  };
  EXPECT_EQ(db_->execute(forward("9", "new O''Brien")), 1);
  EXPECT_EQ(db_->execute(forward("9", "END ELSE BEGIN")), 1);
  EXPECT_EQ(db_->execute(forward("1", "changed")), 1);
  EXPECT_THAT(rows(*db_, "select 儿童内码, 儿童编码, 选择 from Child where 儿童内码 in ('1','9')"),
              ElementsAre("1|changed|1", "9|END ELSE BEGIN|1"));
}

// The application-server download's date flag, with its blanks and the tab before INSERT.
TEST_P(TsqlFormsTest, ConditionalBatchWithTabLayout) {
  auto flag = [](const std::string& d, const std::string& t) {
    return "IF (SELECT COUNT(*) FROM  Rqbz WHERE 日期标志='ChildDown')>0  BEGIN      UPDATE Rqbz SET 发生日期='" + d +
           "',发生时间='" + t + "',最新下载='1' WHERE 日期标志='ChildDown'  END   ELSE   BEGIN  \tINSERT INTO " +
           "Rqbz(日期标志,标志描述,发生日期,发生时间,最新下载) VALUES('ChildDown','儿童个案下载时间','" + d + "','" + t +
           "','1') END ";
  };
  db_->execute(flag("2024-05-01", "10:11:12.345"));
  db_->execute(flag("2024-05-02", "13:14:15.678"));
  EXPECT_THAT(rows(*db_, "select * from Rqbz"), ElementsAre("ChildDown|儿童个案下载时间|2024-05-02|13:14:15.678|1"));
}

TEST_P(TsqlFormsTest, DownloadLogStampsLocalTimeInStyle21) {
  db_->execute("create table ChildDownLog(唯一码 varchar(40), 儿童内码 varchar(20), 下载时间 varchar(23), "
               "下载类型 varchar(1), 覆盖本地 int, 是否显示 int, 数据来源 varchar(1), 备注 varchar(50))");
  db_->execute(
      "insert into ChildDownLog(唯一码,儿童内码,下载时间,下载类型,覆盖本地,是否显示,数据来源,备注)values('U''1','1',"
      "CONVERT(VARCHAR(23),GETDATE(),21),'1',1,0,'1','')");
  auto c = db_->query("select * from ChildDownLog");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text("唯一码"), "U'1");
  EXPECT_TRUE(std::regex_match(c->text("下载时间"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
  EXPECT_EQ(c->integer("覆盖本地"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TsqlFormsTest, ::testing::ValuesIn(backends()), backendName);

}  // namespace
}  // namespace casesync::db::testing
