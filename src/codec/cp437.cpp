/*
 * Converts between code page 437 bytes and Unicode with two glyph tables around the ASCII range;
 * the way back searches the same tables, so both directions follow one set of entries.
 */
#include "codec/cp437.h"

namespace {

// Bytes 0x00..0x1F and 0x7F..0xFF; 0x20..0x7E are ASCII.
constexpr char32_t Low[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

constexpr char32_t High[129] = {
    U'⌂',  // 0x7F
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',
    U' ',  // 0xFF, the PC's no-break space
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t Byte) {
  if (Byte < 0x20) return Low[Byte];
  if (Byte < 0x7F) return Byte;
  // Byte 0x80 reads High[1], 'Ç', and 0xFF reads High[128], the last entry, so no byte value runs
  // past the table.
  return High[Byte - 0x7F];
}

int UnicodeToCp437(char32_t Ch) {
  if (Ch >= 0x20 && Ch < 0x7F) return static_cast<int>(Ch);
  // Needs its own test because the search of High below stops at 0xFE.
  if (Ch == U'\u00A0') return 0xFF;
  // The blanks at 0 and 255 are left out: a typed space is ASCII.
  for (int b = 1; b < 0x20; ++b)
    if (Low[b] == Ch) return b;
  for (int b = 0x7F; b < 0xFF; ++b)
    if (High[b - 0x7F] == Ch) return b;
  // Control characters end here too, since Low holds symbols: U+000A gives -1, while U'◙' gives
  // 10.
  return -1;
}
