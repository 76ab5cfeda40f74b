/*
 * Declares the grade average screen, which returns after a key press.
 */
#pragma once

void ShowGpaReport();
