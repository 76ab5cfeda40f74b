#pragma once
// Text in another character encoding (windows-1252, latin1, UTF-16, ...) turned into UTF-8
// as it is read, through the C library's converters (iconv). An encoding of one byte per
// character is converted by a table of its 256 bytes, built once by the converter; any
// other goes through the converter itself. A byte or sequence that is no character of the
// encoding becomes U+FFFD, the replacement character, which the import then refuses.
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

struct TextDecoder {
  std::istream* In = nullptr;
  void* Converter = nullptr;  // the iconv descriptor, for an encoding of several bytes
  bool OneByte = false;
  // For one byte per character: the UTF-8 of each byte (Size 0: no character).
  struct Utf8Of {
    char Bytes[4];
    unsigned char Size;
  };
  std::vector<Utf8Of> Table;
  std::vector<char> Raw;  // bytes read, not yet converted
  size_t RawPos = 0;
  size_t RawEnd = 0;
  bool AtEnd = false;
  bool Failed = false;

  TextDecoder() = default;
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder();
};

// True when Encoding names UTF-8 itself (any case, with or without the hyphen): nothing
// to convert.
bool IsUtf8Name(std::string_view Encoding);

// Readies Decoder to read In as Encoding. False, with the reason, for an encoding the
// system's converters do not know.
bool OpenTextDecoder(TextDecoder& Decoder, std::string_view Encoding, std::istream& In,
                     std::string& Reason);

// Up to Room (at least 8) bytes of UTF-8 into Out; 0 at the end. Failed: the stream could
// not be read. Context is the TextDecoder (the CSV reader's CsvRead).
size_t ReadDecoded(void* Context, char* Out, size_t Room, bool& Failed);

// The whole of In as UTF-8 appended to Out (Decoder null: In's bytes as they are). False
// when In could not be read.
bool ReadAllDecoded(TextDecoder* Decoder, std::istream& In, std::string& Out);
