#pragma once
// Case and blanks folded away: the one way a typed text is compared with a stored one.
// Texts are code page 437 bytes; upper case is that of the ASCII letters and of the
// accented letters the code page has in both cases (ü Ü, é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö,
// ñ Ñ). The others (â, è, ...) have no capital there and stay as they are.
#include <string>
#include <string_view>

char UpperCp437(char C);
std::string UpperCased(std::string_view Cp437);
// Upper case without blanks: what a text typed in another case or with a blank means.
std::string Folded(std::string_view Cp437);
// The text without blanks at either end.
std::string_view TrimBlanks(std::string_view Text);
