#include "codec/locale_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "codec/cp437.h"
#include "codec/text_codec.h"

namespace {

// Latin-1's letters and signs, U+00A0 to U+00FF, each as the ASCII character nearest to it.
constexpr char Latin1StandIns[] =
    " !cL?Y|S\"Ca<--R-o+23'uP.,1o>///?"  // A0-BF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs"   // C0-DF
    "aaaaaaaceeeeiiiidnooooo/ouuuuypy";  // E0-FF
static_assert(sizeof Latin1StandIns == 96 + 1);

struct StandIn {
  char32_t Ch;
  char Ascii;
};

// The rest of code page 437's glyphs beyond Latin-1 and the box drawing, and the few other
// characters the commands write.
// clang-format off
constexpr StandIn OtherStandIns[] = {
    // arrows and triangles
    {U'→', '>'}, {U'←', '<'}, {U'↑', '^'}, {U'↓', 'v'}, {U'↔', '-'}, {U'↕', '|'}, {U'↨', '|'},
    {U'►', '>'}, {U'◄', '<'}, {U'▲', '^'}, {U'▼', 'v'},
    // the symbols of the control bytes
    {U'☺', 'o'}, {U'☻', 'o'}, {U'♥', '*'}, {U'♦', '*'}, {U'♣', '*'}, {U'♠', '*'}, {U'•', '*'},
    {U'◘', '#'}, {U'○', 'o'}, {U'◙', '#'}, {U'♂', 'o'}, {U'♀', 'o'}, {U'♪', '*'}, {U'♫', '*'},
    {U'☼', '*'}, {U'‼', '!'}, {U'▬', '='}, {U'∟', 'L'}, {U'⌂', '^'}, {U'■', '#'},
    // letters and signs
    {U'₧', 'P'}, {U'ƒ', 'f'}, {U'⌐', '-'}, {U'α', 'a'}, {U'Γ', 'G'}, {U'π', 'p'}, {U'Σ', 'S'},
    {U'σ', 's'}, {U'τ', 't'}, {U'Φ', 'F'}, {U'Θ', 'O'}, {U'Ω', 'O'}, {U'δ', 'd'}, {U'∞', '8'},
    {U'φ', 'f'}, {U'ε', 'e'}, {U'∩', 'n'}, {U'≡', '='}, {U'≥', '>'}, {U'≤', '<'}, {U'⌠', '|'},
    {U'⌡', '|'}, {U'≈', '~'}, {U'∙', '.'}, {U'√', 'v'}, {U'ⁿ', 'n'},
    // the exports' glyph of byte 0
    {U'\u2400', ' '},
};
// clang-format on

// Box drawing, U+2500 to U+257F: its straight lines, else a corner, a tee or a crossing.
char BoxStandIn(char32_t Ch) {
  static constexpr char32_t Horizontal[] = U"─━┄┅┈┉╌╍═";
  static constexpr char32_t Vertical[] = U"│┃┆┇┊┋╎╏║";
  if (std::u32string_view(Horizontal).find(Ch) != std::u32string_view::npos) return '-';
  if (std::u32string_view(Vertical).find(Ch) != std::u32string_view::npos) return '|';
  return '+';
}

bool Utf8Codeset(const char* Codeset) {
  return Codeset != nullptr &&
         (std::strcmp(Codeset, "UTF-8") == 0 || std::strcmp(Codeset, "utf8") == 0);
}

}  // namespace

bool TakeEnvironmentCharset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) std::setlocale(LC_CTYPE, "C");
  return CharsetIsUtf8();
}

bool CharsetIsUtf8() {
  return Utf8Codeset(nl_langinfo(CODESET));
}

size_t CharsetBytes(char32_t Ch, char* Out) {
  static_assert(MaxCharsetBytes >= MB_LEN_MAX);
  const auto wide = static_cast<wchar_t>(Ch);
  if (Ch < 0x20 || (Ch >= 0x7F && Ch < 0xA0) || wcwidth(wide) != 1) return 0;
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(Out, wide, &state);
  return n == static_cast<size_t>(-1) ? 0 : n;
}

char AsciiStandIn(char32_t Ch) {
  if (Ch >= 0x20 && Ch < 0x7F) return static_cast<char>(Ch);
  if (Ch >= 0xA0 && Ch <= 0xFF) return Latin1StandIns[Ch - 0xA0];
  if (Ch >= 0x2500 && Ch <= 0x257F) return BoxStandIn(Ch);
  if (Ch >= 0x2580 && Ch <= 0x259F) return '#';  // the blocks, whole and in parts
  for (const StandIn& s : OtherStandIns)
    if (s.Ch == Ch) return s.Ascii;
  return '?';
}

void AppendInCharset(std::string& Out, std::string_view Utf8) {
  if (CharsetIsUtf8()) {
    Out.append(Utf8);
    return;
  }
  char bytes[MaxCharsetBytes];
  for (size_t i = 0; i < Utf8.size();) {
    const auto b = static_cast<unsigned char>(Utf8[i]);
    if (b < 0x80) {
      Out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t ch = 0;
    const size_t length = DecodeUtf8(Utf8, i, ch);
    if (length == 0) {
      Out += '?';
      ++i;
      continue;
    }
    i += length;
    const size_t n = CharsetBytes(ch, bytes);
    if (n > 0)
      Out.append(bytes, n);
    else
      Out += AsciiStandIn(ch);
  }
}

bool AppendBytesFromCharset(std::string& Out, std::string_view Text) {
  if (CharsetIsUtf8()) return AppendBytesFromUtf8(Out, Text).Error == GlyphError::None;
  std::mbstate_t state{};
  while (!Text.empty()) {
    wchar_t wide = 0;
    const size_t n = std::mbrtowc(&wide, Text.data(), Text.size(), &state);
    if (n == 0 || n > Text.size()) return false;  // a byte 0, or no character of the set
    const int byte = UnicodeToCp437(static_cast<char32_t>(wide));
    if (byte < 0) return false;
    Out += static_cast<char>(byte);
    Text.remove_prefix(n);
  }
  return true;
}
