#pragma once
// Text as the character data or attribute value of SVG and HTML, the one escaping of both:
// the markup characters (< & > " ') as references, a byte that is no UTF-8 as U+FFFD (as
// the JSON writer repairs it), and a character XML 1.0 cannot hold (a control character
// other than tab, line feed and carriage return, a C1 control, U+FFFE, U+FFFF) as U+FFFD.
// What comes out is well-formed in both, whatever comes in.
#include <string>
#include <string_view>

void AppendMarkupText(std::string& Out, std::string_view Utf8);
std::string MarkupText(std::string_view Utf8);
