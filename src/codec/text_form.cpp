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
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string HundredthsText(int64_t Hundredths) {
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

std::string WrapText(std::string_view Utf8, size_t Indent, size_t Width, size_t Start) {
  std::string out;
  out.reserve(Utf8.size() + 2 * Indent);
  size_t column = 0;  // of the line being filled, Indent included after the first
  size_t start = 0;
  bool first = true;
  while (start < Utf8.size()) {
    while (start < Utf8.size() && Utf8[start] == ' ') ++start;
    if (start >= Utf8.size()) break;
    size_t end = Utf8.find(' ', start);
    if (end == std::string_view::npos) end = Utf8.size();
    const std::string_view word = Utf8.substr(start, end - start);
    const size_t w = GlyphWidth(word);
    if (first) {
      out += word;
      column = Start + w;
      first = false;
    } else if (column + 1 + w <= Width) {
      out += ' ';
      out += word;
      column += 1 + w;
    } else {
      out += '\n';
      out.append(Indent, ' ');
      out += word;
      column = Indent + w;
    }
    start = end;
  }
  return out;
}

std::string CutText(std::string_view Utf8, size_t Width) {
  if (GlyphWidth(Utf8) <= Width) return std::string(Utf8);
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < Utf8.size(); ++i) {
    if ((static_cast<uint8_t>(Utf8[i]) & 0xC0) != 0x80 && ++n == Width) break;
    out += Utf8[i];
  }
  return out + "…";
}
