#pragma once
// The characters of the locale, for text that a person reads: the screens and the
// commands' text output. In a UTF-8 locale every glyph is itself; in any other a
// character the locale's character set lacks is shown by an ASCII stand-in (the table in
// the manual). Stored bytes never change: this is only how they are shown. The file
// formats (CSV, JSON, SVG) stay UTF-8 whatever the locale.
#include <cstddef>
#include <string>
#include <string_view>

// LC_CTYPE from the environment as C programs take it (LC_ALL, else LC_CTYPE, else LANG;
// none of them: the C locale). A locale the system does not have leaves the C locale, never
// UTF-8. Numbers are untouched: only the character type is taken. Returns whether the
// locale's character set is UTF-8.
bool TakeEnvironmentCharset();
// Whether the character set of the current LC_CTYPE is UTF-8.
bool CharsetIsUtf8();

// Room for the bytes of one character in any locale.
inline constexpr size_t MaxCharsetBytes = 16;
// The bytes of Ch in the current LC_CTYPE's character set, when it has Ch as one printable
// character one column wide (the C library's own conversion); 0 when it has not.
size_t CharsetBytes(char32_t Ch, char* Out);

// The printable ASCII character that stands in for Ch where it cannot be shown: '-' and
// '|' for lines, '+' for corners and crossings, '#' for blocks, arrows as '<' '>' '^' 'v',
// a letter without its accent, ...; '?' for what the table does not hold. An ASCII Ch is
// itself; a control character is '?'.
char AsciiStandIn(char32_t Ch);

// UTF-8 text in the current character set: each character as itself where the set has it,
// else its stand-in; a byte that is not UTF-8 as '?'. A UTF-8 locale takes the text as it
// is (Utf8 must then be whole characters).
void AppendInCharset(std::string& Out, std::string_view Utf8);

// Text typed in the current character set (a command's argument) as stored bytes, appended
// to Out: each character's code page 437 byte. False at the first character code page 437
// lacks, or a byte sequence that is no character of the set.
bool AppendBytesFromCharset(std::string& Out, std::string_view Text);
