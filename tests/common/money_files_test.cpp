// Exact money: strict parsing, no digit lost by the lenient reader; files written atomically.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/files.h"
#include "common/number.h"

namespace kf {
namespace {

struct ParseCase {
  const char* text;
  bool allowSign;
  const char* value;  // nullptr: refused
};

// TryParse takes digits with at most one point, plus a leading minus only when allowSign is set.
// Exponents, commas, spaces and a lone point are refused. Up to 27 digits are kept exactly, while
// 28 are refused. Trailing zeros vanish in ToString, so "12.50" gives "12.5".
TEST(DecimalTryParse, OnlyPlainNumbers) {
  const ParseCase cases[] = {
      {"12.50", false, "12.5"},
      {"0.125", false, "0.125"},
      {".5", false, "0.5"},
      {"-5.00", true, "-5"},
      {"-5.00", false, nullptr},
      {"1E3", false, nullptr},
      {"1.2.3", false, nullptr},
      {" 7.25", false, nullptr},
      {"12,50", false, nullptr},
      {"", false, nullptr},
      {".", false, nullptr},
      {"123456789012345.67", false, "123456789012345.67"},
      {"999999999999999999999999999", false, "999999999999999999999999999"},
      {"1000000000000000000000000000", false, nullptr},
  };
  for (const ParseCase& c : cases) {
    std::optional<Decimal> d = Decimal::TryParse(c.text, c.allowSign);
    if (!c.value) {
      EXPECT_FALSE(d.has_value()) << c.text;
    } else {
      ASSERT_TRUE(d.has_value()) << c.text;
      EXPECT_EQ(d->ToString(), c.value) << c.text;
    }
  }
}

TEST(DecimalExactness, FifteenDigitAmountsAddAndRoundExactly) {
  Decimal a = *Decimal::TryParse("123456789012345.675");
  Decimal b = *Decimal::TryParse("0.01");
  EXPECT_EQ((a + b).ToFixed(2), "123456789012345.68");  // .685 -> .68 (half to even)
  EXPECT_EQ(a.ToFixed(2), "123456789012345.68");        // .675 -> .68
  EXPECT_EQ(Decimal::TryParse("2.665")->ToFixed(2), "2.66");
  EXPECT_EQ(a.Decimals(), 3);
  EXPECT_EQ(Decimal(12).Decimals(), 0);
}

// Val keeps all 27 digits of a large number. A run of 30 digits throws kOverflowError with the
// digits quoted in the description, rather than being cut short.
TEST(LenientReader, NeverDropsDigitsSilently) {
  EXPECT_EQ(Val(std::string(27, '9')).ToString(), std::string(27, '9'));
  try {
    Val("USD" + std::string(30, '1'));  // no number at the start: 0, nothing read
    Val(std::string(30, '1'));
    FAIL() << "a 30-digit number was read";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kOverflowError);
    EXPECT_NE(e.description().find("111111"), std::string::npos);
  }
  EXPECT_EQ(Val("2.675").ToFixed(2), "2.68");
}

// ParseWholeNumber fills v and returns true only for unsigned digits up to the limit, the limit
// included: 10 passes for limit 10 and 11 fails. Values past 32 bits pass when the limit allows,
// and a 20-digit number fails.
TEST(WholeNumbers, RangeChecked) {
  long long v = -1;
  EXPECT_TRUE(ParseWholeNumber("4294967297", 1LL << 40, v));
  EXPECT_EQ(v, 4294967297LL);
  EXPECT_FALSE(ParseWholeNumber("4294967297", 1000000, v));
  EXPECT_FALSE(ParseWholeNumber("99999999999999999999", 1000000, v));
  EXPECT_FALSE(ParseWholeNumber("-1", 10, v));
  EXPECT_FALSE(ParseWholeNumber("", 10, v));
  EXPECT_TRUE(ParseWholeNumber("10", 10, v));
  EXPECT_FALSE(ParseWholeNumber("11", 10, v));
}

class AtomicFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kf-files-XXXXXX";
    // mkdtemp replaces the X's with a unique suffix and creates the folder.
    dir = mkdtemp(pattern);
    file = dir + "/exchange.log";
  }
  void TearDown() override {
    // Gives write permission back before deleting, because one test leaves the folder read-only
    // and its file could not be removed otherwise.
    chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
  }
  std::string Read() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir, file;
};

TEST_F(AtomicFiles, WriteReplacesAndAppendKeeps) {
  WriteFileAtomic(file, "old");
  WriteFileAtomic(file, "new");
  EXPECT_EQ(Read(), "new");
  AppendFileAtomic(file, "+more");
  EXPECT_EQ(Read(), "new+more");
  // Only the target file remains, so neither writer leaves its temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

TEST_F(AtomicFiles, FailureKeepsTheOldFileAndNamesIt) {
  // Root is not held back by the folder's permissions, so the writes would succeed and the test
  // would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteFileAtomic(file, "kept");
  // With the folder read-only, no new file can be made beside the target. Both writers must then
  // fail with err::kFile, naming the file and the system's reason, and leave "kept" in place.
  chmod(dir.c_str(), 0500);
  for (auto write : {&WriteFileAtomic, &AppendFileAtomic}) {
    try {
      write(file, "lost");
      FAIL() << "wrote into a read-only folder";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::kFile);
      EXPECT_NE(e.description().find(file), std::string::npos) << e.description();
      EXPECT_NE(e.description().find("Permission denied"), std::string::npos) << e.description();
    }
  }
  EXPECT_EQ(Read(), "kept");
}

TEST_F(AtomicFiles, MissingFolderIsNamed) {
  const std::string target = dir + "/gone/exchange.log";
  try {
    WriteFileAtomic(target, "x");
    FAIL();
  } catch (const RuntimeError& e) {
    // The message is the target path followed by the system's reason text.
    EXPECT_EQ(e.description(), "Cannot write " + target + ": No such file or directory");
  }
}

// The durable writer says why it failed without naming the file, and leaves the old file.
TEST_F(AtomicFiles, DurableWritesReplaceWholeOrSayWhy) {
  std::string reason;
  ASSERT_TRUE(WriteFileDurably(file, "first", reason)) << reason;
  ASSERT_TRUE(WriteFileDurably(file, "second", reason)) << reason;
  EXPECT_EQ(Read(), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
  struct Case {
    std::string path;
    const char* reason;
  };
  // A missing folder gives the system's reason, and a folder as target gives "it is a folder".
  const Case cases[] = {{dir + "/gone/state.json", "No such file or directory"}, {dir, "it is a folder"}};
  for (const Case& c : cases) {
    reason.clear();
    EXPECT_FALSE(WriteFileDurably(c.path, "x", reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  EXPECT_EQ(Read(), "second");
}

// Both writers refuse a folder as target, and ReadFileText throws for a folder as well as for a
// missing file.
TEST_F(AtomicFiles, FoldersAreRefused) {
  for (auto write : {&WriteFileAtomic, &AppendFileAtomic}) {
    try {
      write(dir, "x");
      FAIL();
    } catch (const RuntimeError& e) {
      EXPECT_NE(e.description().find("folder"), std::string::npos);
    }
  }
  EXPECT_THROW(ReadFileText(dir), RuntimeError);
  EXPECT_THROW(ReadFileText(dir + "/missing"), RuntimeError);
}

}  // namespace
}  // namespace kf
