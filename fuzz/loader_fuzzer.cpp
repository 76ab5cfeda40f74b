// Arbitrary bytes as GRDBK2. The program loads them or ends with 100 (the file ends inside
// the list), shows whatever it loaded in every listing and the report, and saves: the
// saved file holds the loaded records byte for byte in every field, Reserved included,
// with a non-zero marker in all but the last. A file that ends inside the list stays as
// it was. Reads out of bounds are the sanitizers' to find.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "domain/course_list.h"
#include "domain/course_record.h"
#include "memory_files.h"
#include "support/scripted_console.h"

namespace {

constexpr size_t R = sizeof(CourseRecord);

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "loader_fuzzer: %s\n", what);
  std::abort();
}

void Expect(bool ok, const char* what) {
  if (!ok) Finding(what);
}

bool MarkerSet(const uint8_t* rec) {
  return rec[103] | rec[104] | rec[105] | rec[106];
}

// Screen copies are for tests; here they only cost time.
class QuickConsole : public ScriptedConsole {
 public:
  KeyEvent ReadKey() override {
    KeyEvent k = ScriptedConsole::ReadKey();
    Shots.clear();
    return k;
  }
  void WaitForKey() override {
    ScriptedConsole::WaitForKey();
    Shots.clear();
  }
};

// Every view of the list, each paged through to its end, then S. A key that a view did
// not need lands on a menu, which only draws itself again.
void Script(ScriptedConsole& sc) {
  const char* pages = "        ";  // more than the pages of the longest list taken
  sc.Keys("V").Keys(pages).Keys("E").Keys(pages).Keys("G").Keys(" ");
  sc.Keys("D").Keys(pages).Keys("C");
  for (const char* field : {"T", "A", "R", "O", "U", "G", "S", "E", "V"})
    sc.Keys(field).Keys(pages);
  sc.Keys("Q").Keys("S");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * R) return -1;  // the views page through a list of this size in time
  const std::string input(reinterpret_cast<const char*>(data), size);
  ResetMemoryFiles();
  PutMemoryFile("GRDBK2", input);

  QuickConsole sc;
  Script(sc);
  const int code = RunGrades(sc, MemorySystemCalls());
  Expect(Head() == nullptr, "the list was not released at the end");
  Expect(MemoryOpenDescriptors() == 0, "a file left open");
  const std::string* saved = MemoryFile("GRDBK2");
  Expect(saved != nullptr, "GRDBK2 is gone");
  Expect(MemoryFileCount() == 1, "a file other than GRDBK2 is left");

  // The list the file holds: its records up to the first with a zero marker.
  size_t records = 0;
  bool ended = false;
  while ((records + 1) * R <= size) {
    ++records;
    if (!MarkerSet(data + (records - 1) * R)) {
      ended = true;
      break;
    }
  }

  if (records > 0 && !ended) {
    Expect(code == CodeFileShortRead, "a list that runs past the file did not end with 100");
    Expect(*saved == input, "a file that ends inside the list was changed");
    return 0;
  }
  if (code == CodeScriptEnd) Finding("the keys ran out before S: a view took more keys");
  Expect(code == 0, "loading or saving a well-formed file failed");
  if (records == 0) {
    Expect(*saved == std::string(R, '\0'), "a file too short for a record did not save empty");
    return 0;
  }
  Expect(saved->size() == records * R, "the saved file is not the loaded list");
  for (size_t i = 0; i < records; ++i) {
    const uint8_t* was = data + i * R;
    const uint8_t* now = reinterpret_cast<const uint8_t*>(saved->data()) + i * R;
    Expect(std::memcmp(was, now, 103) == 0, "a record did not save back byte for byte");
    Expect(MarkerSet(now) == (i + 1 < records), "a saved marker is wrong");
  }
  return 0;
}
