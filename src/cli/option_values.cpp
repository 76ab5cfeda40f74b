/*
 * Turns the text of option values into fields, target numbers or an output form, and reports
 * failure as false. What-if values are taken apart in stages: a leading semester is split off at
 * its NUL, then an addition is read from its right end, while the other kinds separate a grade
 * where they carry one and hand the rest to ParseCourseKey. The two number helpers return -1 for
 * malformed text, so their callers need only a range check.
 */
#include "cli/option_values.h"

#include "codec/text_form.h"
#include "domain/grading.h"

namespace {

// A grade as a class can hold it; whether the rules' scale knows it is checked once the
// rules are settled.
bool ParseGrade(std::string_view text, std::string& grade, std::string& reason) {
  // The length is measured after conversion, so a character that takes several bytes in UTF-8
  // counts once towards the limit of two.
  if (!ToCp437(text, grade) || grade.empty() || grade.size() > 2) {
    reason = "grade '" + std::string(text) + "' is not on the scale (" + ScaleText() + ")";
    return false;
  }
  return true;
}

// "3.5", "3.50", "4", ".5": hundredths, or -1. More credits than any degree needs are
// refused, since the verification of target adds one class per 9 of them.
int GpaHundredths(std::string_view text) {
  size_t i = 0;
  int whole = 0, digits = 0;
  // The digit limit keeps the sum small; a fourth digit is left unread, and the check for leftover
  // text then refuses the value.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
    whole = whole * 10 + (text[i++] - '0');
    ++digits;
  }
  int frac = 0, fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && fracDigits < 2) {
      frac = frac * 10 + (text[i++] - '0');
      ++fracDigits;
    }
  }
  // Anything unread makes the text invalid, such as the last digit of "3.505". A lone "." has no
  // digits and fails too, while "4." passes as 400.
  if (i != text.size() || digits + fracDigits == 0) return -1;
  // A single decimal stands for tenths: "3.5" gives 3 * 100 + 50 = 350, while "3.05" already has
  // two and gives 305.
  if (fracDigits == 1) frac *= 10;
  return whole * 100 + frac;
}

int64_t WholeNumber(std::string_view text) {
  // Nine digits at most, leading zeros included, so the sum cannot overflow. Signs and spaces fail
  // the digit test below.
  if (text.empty() || text.size() > 9) return -1;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Fills the change step by step, so after a false return it may be partly set and should not be
// used. Typed is set early because later messages quote it.
bool ParseWhatIfChange(WhatIfChange::Kind What, std::string_view Option, std::string_view Value,
                       WhatIfChange& c, std::string& reason) {
  const std::string option(Option);
  std::string value(Value);
  c.What = What;
  c.Typed = option + " " + value;
  // "SEMESTER\0VALUE": the semester typed as a word before the value.
  if (const size_t nul = value.find('\0'); nul != std::string::npos) {
    const std::string semester = value.substr(0, nul);
    value = value.substr(nul + 1);
    const bool blank = semester.empty() || semester.find(' ') != std::string::npos;
    // Typed is rebuilt with a space where the NUL stood. An empty semester or one with a space is
    // put in quotes, so that a message shows where it ends.
    c.Typed = option + " " + (blank ? "\"" + semester + "\"" : semester) + " " + value;
    std::string bytes;
    if (!ToCp437(semester, bytes) || bytes.empty() || bytes.size() > 11) {
      reason = c.Typed + ": the semester must be 1 to 11 characters the data file can hold";
      return false;
    }
    c.Semester = bytes;
  }
  if (What == WhatIfChange::Kind::Add) {
    // [SECTION:]CREDITS:GRADE
    const size_t colon = value.rfind(':');
    // Reading from the right lets a section contain colons. In "101:3:A" the last colon is at 5
    // and the one before at 3, so credits are "3" and the section "101". A colon at 0 is handled
    // apart, because colon - 1 would wrap around and find the same colon again.
    const size_t before =
        colon == std::string::npos || colon == 0 ? std::string::npos : value.rfind(':', colon - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    const std::string credits =
        colon == std::string::npos ? value : value.substr(start, colon - start);
    if (colon == std::string::npos || credits.size() != 1 || credits[0] < '0' || credits[0] > '9') {
      reason = option + " " + value +
               ": credits must be one digit 0-9 before the ':' ([SECTION:]CREDITS:GRADE)";
      return false;
    }
    // Kept as the digit character, not as its numeric value.
    c.Credits = credits[0];
    if (before != std::string::npos) {
      const std::string section = value.substr(0, before);
      if (!ToCp437(section, c.Section) || c.Section.empty() || c.Section.size() > 4) {
        reason = option + " " + value + ": section '" + section + "' must be 1 to 4 characters";
        return false;
      }
    }
    return ParseGrade(value.substr(colon + 1), c.NewGrade, reason);
  }
  std::string key = value;
  if (What == WhatIfChange::Kind::Grade || What == WhatIfChange::Kind::Retake) {
    size_t eq = value.rfind('=');
    if (eq == std::string::npos) {
      reason = c.Typed + ": not [SEMESTER] SECTION:NUMBER=GRADE";
      return false;
    }
    // The grade is checked before the key, so when both are wrong the message is about the grade.
    if (!ParseGrade(value.substr(eq + 1), c.NewGrade, reason)) return false;
    key = value.substr(0, eq);
  }
  if (!ParseCourseKey(key, c.Key, reason)) {
    reason = c.Typed + ": " + reason;
    return false;
  }
  return true;
}

bool ParseTargetGpa(std::string_view Text, int& Hundredths, std::string& Reason) {
  // Up to the most points a scale may give; the scale's own top is checked with the rules.
  Hundredths = GpaHundredths(Text);
  if (Hundredths >= 0 && Hundredths <= 1000) return true;
  Reason = "GPA '" + std::string(Text) + "' must lie between 0 and 4, with at most two decimals";
  return false;
}

bool ParseTargetCredits(std::string_view Option, std::string_view Text, int64_t& Credits,
                        std::string& Reason) {
  Credits = WholeNumber(Text);
  if (Credits > 0 && Credits <= MaxTargetCredits) return true;
  Reason = std::string(Option) + " '" + std::string(Text) + "' must be a whole number from 1 to " +
           IntText(MaxTargetCredits);
  return false;
}

bool ParseOutputForm(std::string_view Text, OutputForm& Form) {
  if (Text == "text")
    Form = OutputForm::Text;
  else if (Text == "csv")
    Form = OutputForm::Csv;
  else if (Text == "json")
    Form = OutputForm::Json;
  else if (Text == "svg")
    Form = OutputForm::Svg;
  else if (Text == "html")
    Form = OutputForm::Html;
  else
    return false;
  return true;
}
