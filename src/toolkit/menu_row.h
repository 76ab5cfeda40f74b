#pragma once
// A menu entry as one string: '&' marks the hot-key letter that follows it.
#include <string_view>

inline constexpr char HotKeyMark = '&';

// The key of a row with one marked letter: that letter (the menus compare it with the
// upper-cased key read); 0 when the row marks none.
constexpr int HotKeyOf(std::string_view Row) {
  const size_t at = Row.find(HotKeyMark);
  return at != std::string_view::npos && at + 1 < Row.size()
             ? static_cast<unsigned char>(Row[at + 1])
             : 0;
}

// Writes Row in the normal colours with each marked letter in the hot-key colours (the
// normal ones are set again after it), then two line breaks, and checks the output.
void WriteMenuRow(std::string_view Row);
