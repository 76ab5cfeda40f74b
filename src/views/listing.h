#pragma once
#include <cstdint>
#include <vector>

#include "domain/course_record.h"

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
// One page of the regular listing holding these classes (the first ten), from the top,
// for a choice among them; the prompt row is left to the caller.
inline constexpr int ListingPageClasses = 10;
void ShowCourseChoice(const std::vector<const CourseRecord*>& Classes);
// The key that ended the last listing, exactly as read ('Z' at the start of a browse).
uint8_t ListingKey();
void ResetListing();
