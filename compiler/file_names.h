// The compiler's rules for the names of its files and its checks of them:
// extensions, whether a file exists, is a regular one, or is the same file
// as another. Below the phases and the writer, which all use them.
#pragma once
#include "common/byte_text.h"

// Name rules. Only the last component of a name (after the last '\', '/' or
// ':') is searched for its '.', so a directory with a '.' in its name does
// not take the extension's place.
bool HasExtension(const ByteText& name);
// Whether the name ends in ".BAT", in any case.
bool IsBatchName(const ByteText& name);
ByteText CutAtExtension(const ByteText& name);    // before the first '.'
ByteText UpToExtension(const ByteText& name);     // up to and with the first '.'

// Whether a file of that name exists (FileExists).
bool NameExists(const ByteText& name);
// False for a name that stands for a device or a FIFO: its open could
// wait for ever, and a source is read twice.
bool RegularOrMissing(const ByteText& name);
// Whether two names stand for the same host file.
bool SameFile(const ByteText& a, const ByteText& b);
