#pragma once
// Stored text (code page 437 bytes) against the UTF-8 of its glyphs, for the exports and
// the import. The screens draw bytes 0 and 255 as blanks, like the space; here each of the
// three has a character of its own so that every byte value survives a round trip:
// 0x20 is the space, 0x00 is U+2400 (the symbol for null, ␀) and 0xFF is U+00A0 (the
// no-break space, the character the terminal's table already reads back as 255). Every
// other byte is its glyph from the terminal's table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends the UTF-8 of the glyphs of Bytes to Out.
void AppendGlyphsUtf8(std::string& Out, std::string_view Bytes);
// The same into a buffer with room for 3 bytes per byte of Bytes; returns the end.
inline constexpr size_t MaxGlyphBytes = 3;
char* WriteGlyphsUtf8(char* Out, std::string_view Bytes);
std::string GlyphsUtf8(std::string_view Bytes);

// The UTF-8 of one byte's glyph: Size bytes of Bytes.
struct GlyphUtf8 {
  char Bytes[3];
  uint8_t Size;
};
// The glyphs of all 256 bytes, for writers that run their own loop.
const GlyphUtf8* GlyphUtf8Table();

enum class GlyphError { None, InvalidUtf8, NoGlyph };

struct GlyphDecode {
  GlyphError Error;
  // 1-based index of the offending character, counted in characters of the text (an
  // invalid sequence counts as the character that starts there).
  size_t Position;
  char32_t Character;  // for NoGlyph: the character that has none
};

// True when every byte is printable ASCII (0x20 to 0x7E): such a text's UTF-8 is its
// stored bytes, each its own glyph.
bool IsPrintableAscii(std::string_view Text);

// Turns the UTF-8 text back into stored bytes, appended to Out. On an error Out holds the
// bytes of the characters before it.
GlyphDecode AppendBytesFromUtf8(std::string& Out, std::string_view Utf8);
// The same into a buffer: the first Room bytes go to Out, and Count says how many the whole
// text gives (the text is checked to its end however long it is).
GlyphDecode BytesFromUtf8(std::string_view Utf8, char* Out, size_t Room, size_t& Count);

// Decodes the character that starts at Utf8[At] into Out and returns its length in bytes,
// or 0 for an invalid or cut-short sequence (strict, as below).
size_t DecodeUtf8(std::string_view Utf8, size_t At, char32_t& Out);

// The stored byte whose glyph is C, or -1 when no byte has it.
int StoredByteOf(char32_t C);

// Checks strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Returns
// 0 when valid, else the 1-based character index at which the invalid sequence starts.
size_t InvalidUtf8Position(std::string_view Utf8);
