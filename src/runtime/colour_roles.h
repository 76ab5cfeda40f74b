#pragma once
// The colours that carry a meaning, named once: the menus, the field editor and the
// terminal's mapping for screens without colours all read them from here.
#include <cstdint>

// Menu text and the colours every feature starts with: light red on blue.
inline constexpr uint8_t NormalForeground = 12;
inline constexpr uint8_t NormalBackground = 1;
// The hot-key letter of a menu entry: yellow on black.
inline constexpr uint8_t HotKeyForeground = 14;
inline constexpr uint8_t HotKeyBackground = 0;

// Attribute bytes (background x 16 + foreground) of the field editor's cells: the field
// in light green on blue, the edit position in yellow on black.
inline constexpr uint8_t FieldColour = 1 * 16 + 10;
inline constexpr uint8_t EditPositionColour = 0 * 16 + 14;
static_assert(FieldColour == 26 && EditPositionColour == 14);
