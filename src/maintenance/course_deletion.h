/*
 * Entry point of the deletion dialogue, which removes at most one class per call.
 */
#pragma once
void DeleteCourse();
