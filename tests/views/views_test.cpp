// What the two views share: a failed write ends the program at once, whichever view or
// mode it comes in, before any key is read.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/program_end.h"
#include "runtime/console.h"
#include "support/fixture.h"
#include "support/view_fixture.h"
#include "views/gpa_report.h"
#include "views/listing.h"

namespace {

// Runs each view on a rebuilt list with an output fault armed, and expects the ProgramEnd code to
// equal the injected status.
TEST_F(ViewTest, AFailedWriteEndsEveryViewBeforeAKeyIsRead) {
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain pointer, so each row fixes its own mode.
    void (*show)();
    int status;
  };
  const Case cases[] = {
      {"regular listing", [] { ShowListing(ListingMode::Regular); }, 29},
      {"extended listing", [] { ShowListing(ListingMode::Extended); }, EIO},
      {"browse for deletion", [] { ShowListing(ListingMode::BrowseToDelete); }, 28},
      {"browse for a teacher or name", [] { ShowListing(ListingMode::BrowseToChangeExtended); }, 5},
      {"browse for the other fields", [] { ShowListing(ListingMode::BrowseToChangeRegular); }, 29},
      {"GPA report", [] { ShowGpaReport(); }, 28},
  };
  for (const Case& k : cases) {
    Fresh();
    // With an empty list a listing reads no key anyway, so the KeysRead check would prove nothing.
    for (int i = 0; i < 3; ++i) Add(ClassNo(i));
    // One key is enough for a one-page listing to return normally and reach ADD_FAILURE.
    sc.Keys("x");
    SetOutputFault(k.status);
    try {
      k.show();
      ADD_FAILURE() << k.what << " went on after a failed write";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.Code, k.status) << k.what;
    }
    // Outside the try, so the fault is lifted whether the view threw or returned.
    SetOutputFault(0);
    EXPECT_EQ(sc.KeysRead, 0u) << k.what;
    EXPECT_EQ(sc.Waits, 0u) << k.what;
  }
}

}  // namespace
