#pragma once
// How deep a TOML text's keys and values go, read before the parser sees the text: the
// parser follows a dotted key, a table header and a nested value on its own stack, so a
// key of 200,000 parts would end the program. The scan knows strings and comments well
// enough not to count what is inside them.
#include <cstddef>
#include <string_view>

// Deeper than any configuration needs ([scale] points = { A = 4 } is 3 deep).
inline constexpr size_t MaxTomlDepth = 32;

// Where a text first goes deeper than MaxTomlDepth (the parts of a dotted key or header,
// with the lists and inline tables around it): Line and Column from 1, each 0 when it
// never does. Columns count characters.
struct TomlDepth {
  size_t Line = 0;
  size_t Column = 0;
};
TomlDepth TooDeepAt(std::string_view Text);
