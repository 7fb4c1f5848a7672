// The compiler's rules for the names of its files and its checks of them:
// extensions, whether a file exists, is a regular one, or is the same file
// as another. Below the phases and the writer, which all use them.
#pragma once
#include <string>

// Name rules. Only the last component of a name (after the last '\', '/' or
// ':') is searched for its '.', so a directory with a '.' in its name does
// not take the extension's place.
bool HasExtension(const std::string& name);
std::string CutAtExtension(const std::string& name);    // before the first '.'
std::string UpToExtension(const std::string& name);     // up to and with the first '.'

// Whether a file of that name exists (FileExists).
bool NameExists(const std::string& name);
// False for a name that stands for a device or a FIFO: its open could
// wait for ever, and a source is read twice.
bool RegularOrMissing(const std::string& name);
// Whether two names stand for the same host file.
bool SameFile(const std::string& a, const std::string& b);
