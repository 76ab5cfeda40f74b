#pragma once
// "Did you mean": the known name nearest to a mistyped one.
#include <span>
#include <string>
#include <string_view>

// The name of Known nearest to Typed (letters swapped, missing, extra or wrong, case
// ignored), or "" when none is near enough to be what was meant.
std::string NearestName(std::string_view Typed, std::span<const std::string> Known);
