/*
 * Replaces characters that have no stored byte by plain letters or signs. TransliterateUtf8 walks
 * the text and asks StoredByteOf first, then Nearest, which tries two fixed ranges, the spellings
 * and the letter runs in that order. A character with a stored byte or without a replacement is
 * copied unchanged, and the result tells whether anything was replaced.
 */
#include "codec/transliteration.h"

#include "codec/text_codec.h"

namespace {

// The plain letters of the Latin blocks, one character per code point ('?' for none).
struct LetterRun {
  // Letters[i] belongs to First + i: U+0219 is index 1 of the run at 0x0218, an 's'.
  char32_t First;
  std::string_view Letters;
};
constexpr LetterRun kRuns[] = {
    {0x00C0, "AAAAAA?CEEEEIIIIDNOOOOOxOUUUUY?saaaaaa?ceeeeiiiidnooooo?ouuuuy?y"},
    {0x0100,
     "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOo"
     "Oo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"},
    {0x01A0, "Oo?????????????Uu"},
    {0x01CD, "AaIiOoUuUuUuUuUu"},
    {0x0218, "SsTt"},
    {0x1E00,
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOo"
     "OoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZzhtwyas???d"
     "AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEeEeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUu"
     "UuYyYyYyYyLlVvYy"},
};

// Characters that become more than one letter, or a sign.
struct Spelling {
  char32_t Character;
  std::string_view Text;
};
constexpr Spelling kSpellings[] = {
    {0x0009, " "},  {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00B4, "'"},  {0x00B8, ","},
    {0x00C6, "AE"}, {0x00DE, "TH"},  {0x00E6, "ae"},  {0x00FE, "th"}, {0x0132, "IJ"},
    {0x0133, "ij"}, {0x0152, "OE"},  {0x0153, "oe"},  {0x1E9E, "SS"}, {0x02BC, "'"},
    {0x2010, "-"},  {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},
    {0x2015, "-"},  {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},  {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""}, {0x2026, "..."},
    {0x2032, "'"},  {0x2033, "\""},  {0x20AC, "EUR"}, {0x2122, "TM"}, {0x2212, "-"},
    {0x202F, " "},  {0x3000, " "},
};

// The replacement of C: empty for a mark that is dropped; false when the table has none.
bool Nearest(char32_t c, std::string& out) {
  // True with nothing appended drops the mark: 'e' followed by U+0301 leaves the 'e'.
  if (c >= 0x0300 && c <= 0x036F) return true;              // a combining mark
  if (c >= 0x2000 && c <= 0x200A) return out += ' ', true;  // the typographic spaces
  // The spellings must come before the runs: U+00C6 is a '?' in the first run, which would end the
  // search before "AE" is found.
  for (const Spelling& s : kSpellings)
    if (s.Character == c) return out += s.Text, true;
  for (const LetterRun& r : kRuns) {
    if (c < r.First || c >= r.First + r.Letters.size()) continue;
    const char letter = r.Letters[c - r.First];
    if (letter == '?') return false;
    out += letter;
    return true;
  }
  return false;
}

}  // namespace

bool TransliterateUtf8(std::string_view Utf8, std::string& Out) {
  bool changed = false;
  for (size_t i = 0; i < Utf8.size();) {
    char32_t c;
    size_t len = DecodeUtf8(Utf8, i, c);
    if (len == 0) len = 1;
    if (len > 1 || c < 0x20) {
      // A stored byte wins over the tables: é stays, although the first run has an 'e' for it.
      // Nearest leaves Out alone when it returns false, so the copy below is then the character's
      // only output.
      if (StoredByteOf(c) < 0 && Nearest(c, Out)) {
        changed = true;
        i += len;
        continue;
      }
    }
    Out.append(Utf8, i, len);
    i += len;
  }
  return changed;
}
