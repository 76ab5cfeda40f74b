#include "cli/locale_streams.h"

#include <clocale>
#include <string_view>

#include "codec/locale_text.h"

namespace {

struct Converter {
  std::FILE* Under;
  std::string Pending;  // the start of a character whose other bytes are still to come
};

// The length of Text without a character cut short at its end.
size_t WholeCharacters(std::string_view Text) {
  const size_t n = Text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(Text[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

bool Emit(Converter& c, std::string_view Utf8) {
  std::string text;
  AppendInCharset(text, Utf8);
  // Flushed at once, so that a failed write shows on this stream.
  return std::fwrite(text.data(), 1, text.size(), c.Under) == text.size() &&
         std::fflush(c.Under) == 0;
}

ssize_t ConvertWrite(void* Cookie, const char* Bytes, size_t Size) {
  Converter& c = *static_cast<Converter*>(Cookie);
  c.Pending.append(Bytes, Size);
  const size_t whole = WholeCharacters(c.Pending);
  const bool written = Emit(c, std::string_view(c.Pending).substr(0, whole));
  c.Pending.erase(0, whole);
  return written ? static_cast<ssize_t>(Size) : -1;
}

int ConvertClose(void* Cookie) {
  auto* c = static_cast<Converter*>(Cookie);
  const bool written = c->Pending.empty() || Emit(*c, c->Pending);  // a cut character: '?'
  delete c;
  return written ? 0 : -1;
}

std::FILE* OpenConverter(std::FILE* Under) {
  auto* c = new Converter{Under, {}};
  std::FILE* stream = fopencookie(c, "w", {nullptr, ConvertWrite, nullptr, ConvertClose});
  if (stream == nullptr) {
    delete c;
    return Under;  // no stream to spare: the text goes as it is
  }
  return stream;
}

}  // namespace

LocaleStreams::LocaleStreams(std::FILE* OutStream, std::FILE* ErrStream)
    : Out(OutStream),
      Err(ErrStream),
      rawErr_(ErrStream),
      oldCtype_(std::setlocale(LC_CTYPE, nullptr)) {
  Utf8 = TakeEnvironmentCharset();
  if (!Utf8) Err = OpenConverter(ErrStream);
}

LocaleStreams::~LocaleStreams() {
  if (textOut_ != nullptr && textOut_ != Out) std::fclose(textOut_);
  if (Err != rawErr_) std::fclose(Err);
  std::setlocale(LC_CTYPE, oldCtype_.c_str());
}

std::FILE* LocaleStreams::TextOut() {
  if (Utf8) return Out;
  if (textOut_ == nullptr) textOut_ = OpenConverter(Out);
  return textOut_;
}
