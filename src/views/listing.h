#pragma once
#include <cstdint>

// The listing's modes: the two viewers, and the browse modes that deletion and change run
// before they ask for a course key (their numbers are the original program's).
enum class ListingMode : uint8_t {
  Regular = 1,
  Extended = 2,
  BrowseToDelete = 3,          // regular layout
  BrowseToChangeExtended = 4,  // for the teacher and the course name
  BrowseToChangeRegular = 5,   // for the other fields
};
void ShowListing(ListingMode Mode);
// The key that ended the last listing, exactly as read ('Z' at the start of a browse).
uint8_t ListingKey();
void ResetListing();
