#pragma once
// A menu entry as one string: '&' marks the hot-key letter that follows it.
#include <string_view>

inline constexpr char HotKeyMark = '&';

// Writes Row in the normal colours with each marked letter in the hot-key colours (the
// normal ones are set again after it), then two line breaks, and checks the output.
void WriteMenuRow(std::string_view Row);
