#pragma once
// The values options take, read from their text: false with the reason, which names the
// option as typed.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_args.h"

// --add CREDITS:GRADE, --grade SECTION:NUMBER=GRADE, --drop SECTION:NUMBER, --retake
// SECTION:NUMBER=GRADE; a value may be "SEMESTER\0VALUE" (OptionRow's LeadingWord) but
// for --add.
bool ParseWhatIfChange(WhatIfChange::Kind What, std::string_view Option, std::string_view Value,
                       WhatIfChange& Change, std::string& Reason);
// A GPA such as "3.5", "3.50", "4", ".5" in hundredths, 0 to 1000 (whether the scale's top
// grade reaches it is checked with the rules).
bool ParseTargetGpa(std::string_view Text, int& Hundredths, std::string& Reason);
// A number of credits still to be taken: a whole number from 1 to MaxTargetCredits.
inline constexpr int64_t MaxTargetCredits = 100000;
bool ParseTargetCredits(std::string_view Option, std::string_view Text, int64_t& Credits,
                        std::string& Reason);
// "text", "csv", "json" or "svg".
bool ParseOutputForm(std::string_view Text, OutputForm& Form);
