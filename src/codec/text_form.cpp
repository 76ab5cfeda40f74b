/*
 * Turns numbers and stored text into the strings that commands show. Padding, wrapping and cutting
 * all measure text the same way, by counting the bytes that start a UTF-8 character, so they need
 * valid UTF-8 whose characters take one column each. WrapText and CutText only call their
 * appending forms on a fresh string.
 */
#include "codec/text_form.h"

#include <charconv>

#include "codec/csv.h"
#include "codec/locale_text.h"
#include "codec/text_codec.h"
#include "domain/float48_text.h"

std::string Glyphs(std::string_view Cp437) {
  return GlyphsUtf8(Cp437);
}

bool ToCp437(std::string_view Text, std::string& Out) {
  Out.clear();
  return AppendBytesFromCharset(Out, Text);
}

size_t GlyphWidth(std::string_view Utf8) {
  size_t n = 0;
  // For é, which is C3 A9, C3 counts and the continuation byte A9 does not.
  for (char ch : Utf8)
    if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

std::string PadRight(std::string_view Utf8, size_t Width) {
  std::string out(Utf8);
  size_t w = GlyphWidth(Utf8);
  if (w < Width) out.append(Width - w, ' ');
  return out;
}

std::string PadLeft(std::string_view Utf8, size_t Width) {
  size_t w = GlyphWidth(Utf8);
  return (w < Width ? std::string(Width - w, ' ') : std::string()) + std::string(Utf8);
}

std::string IntText(int64_t Value) {
  // The longest value takes 20 characters; to_chars writes no terminating zero, so the length
  // comes from r.ptr.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string HundredthsText(int64_t Hundredths) {
  // The sign is kept apart because -5 / 100 is 0 and would lose it: -5 gives "-", 0 and "05", so
  // "-0.05".
  std::string sign = Hundredths < 0 ? "-" : "";
  if (Hundredths < 0) Hundredths = -Hundredths;
  std::string cents = IntText(Hundredths % 100);
  return sign + IntText(Hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

std::string CsvLine(const std::vector<std::string>& Fields) {
  std::vector<std::string_view> views(Fields.begin(), Fields.end());
  std::string out;
  CsvAppendRow(out, views.data(), views.size(), CsvStyle{true, false});
  return out;
}

// With Width 10, Indent 2 and Start 0, "alpha beta gamma" fills 5 columns, then 5 + 1 + 4 = 10
// still fits; gamma would reach 16, so it goes on a new line after two blanks and column becomes
// 7.
void AppendWrapped(std::string& Out, std::string_view Utf8, size_t Indent, size_t Width,
                   size_t Start) {
  const char* p = Utf8.data();
  const char* const end = p + Utf8.size();
  // Most texts are one line already: no blank at either end, none doubled, and narrow
  // enough; they are copied as they are.
  if (p < end && *p != ' ' && end[-1] != ' ') {
    size_t w = 0;
    bool doubled = false;
    for (const char* q = p; q < end; ++q) {
      w += (static_cast<uint8_t>(*q) & 0xC0) != 0x80 ? 1 : 0;
      doubled |= q[0] == ' ' && q[1] == ' ';  // end[-1] is no blank: q[1] is in the text
    }
    // The loop below would give the same text here, since it only drops surplus blanks and breaks
    // lines that are too wide.
    if (!doubled && Start + w <= Width) {
      Out.append(p, Utf8.size());
      return;
    }
  }
  // One pass over each word: its end and its width together.
  size_t column = 0;  // of the line being filled, Indent included after the first
  bool first = true;
  for (;;) {
    while (p < end && *p == ' ') ++p;
    if (p >= end) break;
    const char* const word = p;
    size_t w = 0;
    for (; p < end && *p != ' '; ++p) w += (static_cast<uint8_t>(*p) & 0xC0) != 0x80 ? 1 : 0;
    if (first) {
      // The first word never moves to a new line, even when Start leaves too little room for it.
      column = Start + w;
      first = false;
    } else if (column + 1 + w <= Width) {
      Out += ' ';
      column += 1 + w;
    } else {
      Out += '\n';
      Out.append(Indent, ' ');
      column = Indent + w;
    }
    Out.append(word, static_cast<size_t>(p - word));
  }
}

std::string WrapText(std::string_view Utf8, size_t Indent, size_t Width, size_t Start) {
  std::string out;
  out.reserve(Utf8.size() + 2 * Indent);
  AppendWrapped(out, Utf8, Indent, Width, Start);
  return out;
}

void AppendCut(std::string& Out, std::string_view Utf8, size_t Width) {
  if (GlyphWidth(Utf8) <= Width) {
    Out += Utf8;
    return;
  }
  size_t n = 0, i = 0;
  for (; i < Utf8.size(); ++i)
    if ((static_cast<uint8_t>(Utf8[i]) & 0xC0) != 0x80 && ++n == Width) break;
  // Cut to 5 columns, "abcdefg" stops at i = 4, the start of the fifth character: "abcd" stays and
  // the ellipsis takes the fifth column. Stopping at a start byte keeps characters whole.
  Out.append(Utf8.data(), i);
  Out += "…";
}

std::string CutText(std::string_view Utf8, size_t Width) {
  std::string out;
  AppendCut(out, Utf8, Width);
  return out;
}
