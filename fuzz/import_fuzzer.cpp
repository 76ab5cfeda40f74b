// Arbitrary bytes as an import, CSV or JSON by the first byte. Whatever happens the import
// returns (no crash, no hang, no sanitizer report). When it accepts the input, the classes
// it added export and import again to the very same classes, and that second export is
// the same text as the first: what the import takes, the export gives back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "domain/course_list.h"
#include "interchange/transfer.h"

namespace {

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "import_fuzzer: %s\n", what);
  std::abort();
}

void ToString(const char* bytes, size_t size, void* context) {
  static_cast<std::string*>(context)->append(bytes, size);
}

std::vector<CourseRecord> ListNow() {
  std::vector<CourseRecord> out;
  if (CourseListEmpty()) return out;
  for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r)) out.push_back(*r);
  return out;
}

ImportOutcome ImportText(const std::string& text, TransferFormat format) {
  CreatePlaceholderHead();
  std::istringstream in(text);
  return ImportCourses(in, format, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TransferFormat format = (data[0] & 1) ? TransferFormat::Json : TransferFormat::Csv;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  const ImportOutcome first = ImportText(input, format);
  if (first.Problems == 0) {
    const std::vector<CourseRecord> classes = ListNow();
    Expect(classes.size() == first.Classes, "the list does not hold the classes accepted");
    const ExportStyle style{format, false};
    std::string text;
    ExportCourseList(style, ToString, &text);

    const ImportOutcome second = ImportText(text, format);
    Expect(second.Problems == 0, "the export of accepted classes is refused");
    const std::vector<CourseRecord> again = ListNow();
    Expect(again.size() == classes.size(), "the round trip changes the number of classes");
    for (size_t i = 0; i < classes.size(); ++i)
      Expect(std::memcmp(&again[i], &classes[i], offsetof(CourseRecord, Next)) == 0,
             "the round trip changes a class");
    std::string text2;
    ExportCourseList(style, ToString, &text2);
    Expect(text2 == text, "the second export differs from the first");
  }
  ReleaseCourseList();
  return 0;
}
