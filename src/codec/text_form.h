#pragma once
// The text forms of what the commands show: stored bytes as their code page 437 glyphs in
// UTF-8, columns and padding counted in glyphs, and numbers that never follow the locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/float48.h"

// Stored bytes as their code page 437 glyphs in UTF-8 (the exports' codec: byte 0 as ␀,
// 255 as a no-break space): no byte leaves as a control byte.
std::string Glyphs(std::string_view Cp437);
// An argument, typed in the locale's characters, in code page 437; false when a character
// has no byte there.
bool ToCp437(std::string_view Text, std::string& Out);
// Columns a Glyphs text takes on a terminal: one per character.
size_t GlyphWidth(std::string_view Utf8);
std::string PadRight(std::string_view Utf8, size_t Width);
std::string PadLeft(std::string_view Utf8, size_t Width);

std::string IntText(int64_t Value);
// Hundredths as "d.dd" ("-d.dd" below zero).
std::string HundredthsText(int64_t Hundredths);

// One RFC 4180 record with CRLF, fields quoted where they hold a comma, a quote or a line
// break.
std::string CsvLine(const std::vector<std::string>& Fields);

// Text broken at blanks into lines of at most Width columns (a longer word stands alone);
// the first line goes on from column Start, every later one begins with Indent blanks.
// No line end after the last line.
std::string WrapText(std::string_view Utf8, size_t Indent, size_t Width, size_t Start = 0);
// The same appended to Out, for a writer of many lines that keeps one buffer.
void AppendWrapped(std::string& Out, std::string_view Utf8, size_t Indent, size_t Width,
                   size_t Start = 0);
// The text cut to Width columns, its last one an ellipsis, when it is wider.
std::string CutText(std::string_view Utf8, size_t Width);
void AppendCut(std::string& Out, std::string_view Utf8, size_t Width);
