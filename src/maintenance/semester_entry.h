/*
 * Entry point of the dialogue that appends a semester's classes to the list.
 */
#pragma once
void EnterSemester();
