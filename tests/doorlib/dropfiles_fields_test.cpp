// The spellings shared by the drop files: numbers, the port digit, trimming.
#include "doorlib/dropfile_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(DropFileFields, LeadingNumber) {
  struct Case {
    std::string_view line;
    std::optional<int64_t> number;
  } const cases[] = {
      {"9600", 9600},
      {"  9600 BAUD", 9600},
      {"\t-12\t", -12},
      {"+7", 7},
      {"", 0},
      {"   ", 0},
      {"2400,N,8,1", std::nullopt},
      {"-", std::nullopt},
      {"5-", std::nullopt},
      {"x1", std::nullopt},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.line), c.number) << "'" << c.line << "'";
}

TEST(DropFileFields, WholeNumber) {
  struct Case {
    std::string_view text;
    std::optional<int64_t> number;
  } const cases[] = {
      {"3", 3}, {"  3", 3}, {"-3", -3}, {"3 ", std::nullopt}, {"", std::nullopt}, {"3a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.text), c.number) << "'" << c.text << "'";
}

TEST(DropFileFields, PortDigit) {
  struct Case {
    std::string_view line;
    int16_t port;
  } const cases[] = {{"COM1:", 1}, {"COM9", 9}, {"COM0", 0}, {"COM", 0}, {"", 0}, {"COMA", 0}, {"LPT2", 2}};
  for (const Case& c : cases) EXPECT_EQ(PortDigit(c.line), c.port) << "'" << c.line << "'";
}

TEST(DropFileFields, TrimBlanksRemovesOnlySpacesAtTheEnds) {
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"  MARTA QUILL  ", "MARTA QUILL"},
      {"     ", ""},
      {"", ""},
      {"\tX\t", "\tX\t"},
      {std::string(" A\0 ", 4), std::string("A\0", 2)},
  };
  for (Case c : cases) {
    TrimBlanks(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

}  // namespace
