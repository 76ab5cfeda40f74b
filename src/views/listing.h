#pragma once
#include <cstdint>

// Modes: 1 regular, 2 extended (viewers); 3 browse to delete (regular); 4 browse to
// change (extended); 5 browse to change (regular).
void ShowListing(uint8_t ListingMode);
// The key that ended the last listing, exactly as read ('Z' at the start of a browse).
uint8_t ListingKey();
void ResetListing();
