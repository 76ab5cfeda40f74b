/*
 * Builds JSON by appending to strings: member names and string values alike are escaped by
 * AppendJsonString, and every kind of member goes through Raw, which places the commas and colons.
 */
#include "codec/json_text.h"

#include "codec/text_codec.h"
#include "domain/float48_text.h"

void AppendJsonString(std::string& Out, std::string_view s) {
  static const char Hex[] = "0123456789abcdef";
  Out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const auto u = static_cast<unsigned char>(s[i]);
    if (u >= 0x80) {
      char32_t c;
      const size_t len = DecodeUtf8(s, i, c);
      // Stepping a single byte keeps the loop moving and lets decoding resume at the very next
      // byte, so two stray 0xFF bytes become two replacement characters.
      if (len == 0) {
        Out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no UTF-8
        ++i;
      } else {
        Out.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    if (u == '"' || u == '\\') {
      Out.push_back('\\');
      Out.push_back(static_cast<char>(u));
    } else if (u < 0x20) {
      Out += "\\u00";
      Out.push_back(Hex[u >> 4]);
      Out.push_back(Hex[u & 15]);
    } else {
      Out.push_back(static_cast<char>(u));
    }
    ++i;
  }
  Out.push_back('"');
}

std::string JsonString(std::string_view Utf8) {
  std::string out;
  AppendJsonString(out, Utf8);
  return out;
}

std::string JsonNumber(const Float48& Value) {
  return Float48ToShortest(Value);
}

JsonObject& JsonObject::Raw(std::string_view Name, std::string_view Json) {
  // Text starts as the lone opening brace, so a size above 1 means a member is already there. Json
  // goes in unescaped and must be a complete JSON value; repeated names are both kept.
  if (Text.size() > 1) Text.push_back(',');
  AppendJsonString(Text, Name);
  Text.push_back(':');
  Text.append(Json);
  return *this;
}
