#pragma once
// Text from outside (a path, a semester, TERM) on its way into a message for a terminal:
// no byte of it may reach the terminal as a control. Control bytes and bytes that are no
// UTF-8 are written as escapes the way git quotes a path: ESC as \e, the others as \xHH
// (\x07 for the bell), a C1 control's two bytes each so; a backslash is doubled when
// anything in the text is escaped, so the form reads back. Text with nothing to escape
// comes back as it is.
#include <string>
#include <string_view>

std::string EscapeControls(std::string_view text);
