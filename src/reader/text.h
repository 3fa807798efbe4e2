#pragma once

// The reading worker's operations for the search: a PDF's text layer, its pages with filled
// form fields, and the recognition of a page's pixels.

#include <string>

// Runs the text operation named by argv[1] when it is one, answering in frames; false when it
// is none. Throws the program's error when the operation fails.
bool RunTextOperation(int argc, char* argv[]);
