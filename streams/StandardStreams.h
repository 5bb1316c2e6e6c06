#pragma once

#include <cstddef>
#include <sys/types.h>

// Standard input and output of the command-line programs, read and written directly in the
// programs' own blocks. Both carry on after a signal interrupts them.

// Writes all of AData to standard output; false on an error (errno says which).
bool WriteAll(const char* AData, size_t ASize);
// One read of standard input: the bytes read, 0 at the end, -1 on an error (errno says which).
ssize_t ReadInput(char* AData, size_t ASize);
