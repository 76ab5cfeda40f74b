#include "interchange/course_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "domain/course_number_rule.h"

namespace {

// The quick reading of a few digits gives the six bytes the rule's own reading gives.
TEST(CourseKeyTest, ShortWholeNumbersReadAsTheRuleReadsThem) {
  std::vector<std::string> texts = {"0", "00", "000000", "007", "0101", "999999", "1000000", ""};
  for (int n = 1; n <= 200000; n += (n < 5000 ? 1 : 37)) texts.push_back(std::to_string(n));
  for (const std::string& text : texts) {
    Float48 quick{};
    std::string reason;
    const bool taken = ParseCourseNumber(text, quick, reason);
    const CourseNumberReading rule = ReadCourseNumber(text);
    ASSERT_EQ(taken, rule.Fault == CourseNumberFault::None) << text;
    if (taken) {
      EXPECT_EQ(std::memcmp(quick.Bytes, rule.Value.Bytes, 6), 0) << text;
    }
  }
}

}  // namespace
