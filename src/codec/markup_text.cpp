/*
 * Copies text in runs and breaks a run only where something must be replaced. plain marks the
 * first byte not yet copied, so each replacement first appends the bytes from plain up to it, then
 * moves plain past what it stands for.
 */
#include "codec/markup_text.h"

#include "codec/text_codec.h"

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// What a byte below 0x80 becomes: itself (nullptr), a reference, or the replacement.
const char* AsciiReference(unsigned char c) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";  // &apos; is not HTML 4's
    case '\t':
    case '\n':
    case '\r':
      return nullptr;
    default:
      // The pointer is appended as a C string, which works because Replacement views a whole
      // literal with its terminating zero.
      return c < 0x20 || c == 0x7F ? Replacement.data() : nullptr;
  }
}

bool XmlHolds(char32_t c) {
  return !(c >= 0x80 && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void AppendMarkupText(std::string& Out, std::string_view s) {
  size_t plain = 0;  // the start of the run copied as it is
  for (size_t i = 0; i < s.size();) {
    const auto u = static_cast<unsigned char>(s[i]);
    if (u < 0x80) {
      const char* ref = AsciiReference(u);
      if (ref != nullptr) {
        Out.append(s, plain, i - plain);
        Out += ref;
        plain = i + 1;
      }
      ++i;
      continue;
    }
    char32_t c;
    const size_t len = DecodeUtf8(s, i, c);
    if (len != 0 && XmlHolds(c)) {
      i += len;
      continue;
    }
    Out.append(s, plain, i - plain);
    Out += Replacement;
    // An invalid sequence gives up one byte at a time: E2 82 before 'A' becomes two replacements,
    // and the 'A' is kept.
    i += len == 0 ? 1 : len;
    plain = i;
  }
  Out.append(s, plain, s.size() - plain);
}

std::string MarkupText(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  AppendMarkupText(out, Utf8);
  return out;
}
