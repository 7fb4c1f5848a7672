// The built-in list of the product's distribution files.
#pragma once

enum { kProductFileCount = 21 };

// The name of entry i (0 <= i < kProductFileCount).
const char* ProductFileName(int i);

// True when `name` equals one of the listed names exactly, letter case
// counting. Entries are compared in list order.
bool IsProductFile(const char* name);
