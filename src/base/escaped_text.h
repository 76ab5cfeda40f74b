#pragma once
// Text from outside (a path, a semester, TERM, a value read from a file) on its way into a
// message for a terminal: no byte of it may reach the terminal as a control, and no value
// may fill the screen. Control bytes and bytes that are no UTF-8 are written as escapes the
// way git quotes a path: ESC as \e, the others as \xHH (\x07 for the bell), a C1 control's
// two bytes each so; a backslash is doubled when anything in the text is escaped, so the
// form reads back. Text with nothing to escape comes back as it is.
//
// A message is escaped once, where it is written: a lower layer that builds a message
// puts its values in as they are (cut to a length, below), and the one writing it to the
// terminal escapes the whole.
#include <cstddef>
#include <string>
#include <string_view>

// How much of a value a message shows, in characters (a byte that is no UTF-8 counts as
// one).
inline constexpr size_t MessageValueChars = 40;

// The text escaped; when it has more than MaxChars characters, the first MaxChars of them
// and "…".
std::string EscapeControls(std::string_view text, size_t maxChars = std::string_view::npos);
// The same cut without the escapes: a value for a message that is escaped whole later.
std::string CutForMessage(std::string_view text, size_t maxChars = MessageValueChars);
