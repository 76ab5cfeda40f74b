#pragma once
// The nearest stored letters for characters that have no code page 437 glyph: a letter
// with marks the code page lacks becomes its plain letter (ø to o, ễ to e), a few signs
// become their ASCII spelling (“ to ", – to -, € to EUR), combining marks are dropped.
#include <string>
#include <string_view>

// Appends Utf8 to Out with each character that has no glyph replaced by its nearest, where
// this table has one (the others stay, for the check that refuses them). True when
// anything was replaced. Utf8 must be valid.
bool TransliterateUtf8(std::string_view Utf8, std::string& Out);
