/*
 * Walks text one character at a time to make it fit for a terminal message. PrintableLength
 * decides what one character is; the check for escapes, the cut and the escaping all step by its
 * answer and take a 0 as a single raw byte. Cutting comes before escaping, so the limit counts
 * source characters and no escape is split.
 */
#include "base/escaped_text.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at text[i] of a printable character, or 0
// when what starts there is a control or no UTF-8.
size_t PrintableLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b = byte(i);
  if (b >= 0x20 && b < 0x7F) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  // C0 and C1 could only begin overlong forms of ASCII, so they are refused here and two-byte
  // forms need no overlong check below.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // A value written longer than it needs is refused: E0 80 AF decodes to 0x2F, below 0x800.
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  const bool c1 = cp >= 0x80 && cp <= 0x9F;
  if (overlong || surrogate || c1 || cp > 0x10FFFF) return 0;
  return n;
}

bool NeedsEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableLength(text, i);
    if (n == 0) return true;
    i += n;
  }
  return false;
}

// The length in bytes of the first maxChars characters of text (a byte that is no UTF-8
// is one character).
size_t LengthOfChars(std::string_view text, size_t maxChars) {
  size_t i = 0;
  for (size_t shown = 0; i < text.size() && shown < maxChars; ++shown) {
    const size_t n = PrintableLength(text, i);
    i += n == 0 ? 1 : n;
  }
  return i;
}

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

std::string Escaped(std::string_view text) {
  if (!NeedsEscapes(text)) return std::string(text);
  static const char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableLength(text, i);
    if (n > 0) {
      if (text[i] == '\\') out += '\\';
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    // One byte is taken, then decoding starts afresh: the C1 control C2 9B comes out as \xc2 and
    // then \x9b.
    const auto b = static_cast<uint8_t>(text[i++]);
    if (b == 0x1B) {
      out += "\\e";
    } else {
      out += "\\x";
      out += Hex[b >> 4];
      out += Hex[b & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string CutForMessage(std::string_view text, size_t maxChars) {
  const size_t kept = LengthOfChars(text, maxChars);
  if (kept == text.size()) return std::string(text);
  std::string out(text.substr(0, kept));
  out += Ellipsis;
  return out;
}

std::string EscapeControls(std::string_view text, size_t maxChars) {
  const size_t kept = LengthOfChars(text, maxChars);
  if (kept == text.size()) return Escaped(text);
  // Only the kept part is examined, so a control beyond the cut doubles no backslash in what is
  // shown.
  std::string out = Escaped(text.substr(0, kept));
  out += Ellipsis;
  return out;
}
