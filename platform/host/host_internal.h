// Services shared by the host implementation files of the platform layer.
// Nothing outside platform/ (and its tests) includes this header.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "platform/platform.h"

// ---------------------------------------------------------------- start

// Starts the system half of the layer: the drive map, the current drive and
// directories from the host working directory, the program's own path, and
// the own and master environment blocks. Calling it again starts afresh.
void HostSystemStart(int argc, char** argv);

// The parts of HostSystemStart, in the order it calls them.
void HostNamesStart();
void HostMemoryStart(int argc, char** argv);
void HostEnvironmentStart();

// Deletes the files given to PlatDeleteIfInterrupted (async-signal-safe):
// called on every end that is not the program's own PlatExit.
void HostDeleteUnfinishedFiles();

// ---------------------------------------------------------------- errors

// The DOS error code for a host errno. `lastComponent` tells whether a
// missing entry was the last component of the name (2) or one before (3).
int DosErrorFromErrno(int err, bool lastComponent);

// ---------------------------------------------------------------- names

// A DOS name resolved against the drive map and the current directories.
struct HostResolved {
  int drive = 0;                   // 1 = A:
  std::vector<std::string> parts;  // components from the drive root, host case where they exist
  std::string host;                // the host path they stand for
  size_t missingFrom = 0;          // first component that does not exist (parts.size(): none)
};

// Resolves a DOS name. Returns 0, 15 for a drive that is not mapped, or 3
// for an empty name or one too long for the host. Components that do not
// exist are kept as given.
int HostResolve(const char* dosName, HostResolved* out);

// The error for a resolved name that must exist: 0, 2 when only the last
// component is missing, 3 when one before it is.
int HostMissingError(const HostResolved& r);

// The host path of a drive's root ("" when the drive is not mapped).
std::string HostDriveRoot(int drive);

// The DOS form of a host path: the drive whose root is the longest prefix,
// ':', '\' and the rest with '\' between components. A relative host path
// keeps its components, joined by '\'. Empty when no drive holds it.
std::string HostDosFormOfHostPath(const std::string& hostPath);

// Joins a directory and a name with one '/'.
std::string HostJoin(const std::string& dir, const std::string& name);

// Case-blind comparison of the letters a to z; every other byte exact.
bool HostCaseBlindEqual(const char* a, const char* b);

// Whether a name matches a DOS search pattern: "*" and "*.*" match every
// name; otherwise pattern and name are split at their last '.', and each
// half matches case-blind with '*' for any run of characters and '?' for
// one character (or none at the end of the half).
bool HostNameMatches(const char* pattern, const char* name);

// ---------------------------------------------------------------- attributes

// The DOS attributes and size of the entry at a host path. `name` is its
// last component as found (for the hidden bit), `rootDevice` the device of
// its drive's root (for the system bit of a directory on another file
// system). A link is reported as its target; a broken link gives 2.
int HostAttributesOf(const std::string& hostPath, const std::string& name, uint64_t rootDevice,
                     uint8_t* attributes, uint32_t* size);

// The device number of a drive's root; false when it cannot be read.
bool HostRootDevice(int drive, uint64_t* device);

// ---------------------------------------------------------------- disk

// DOS geometry from a file system's total and available bytes: 512-byte
// sectors, sectors per cluster doubled from 1 to at most 64 while the total
// exceeds 65535 clusters, then both cluster counts clamped to 65535.
PlatDiskSpace HostDiskGeometry(uint64_t totalBytes, uint64_t freeBytes);

// ---------------------------------------------------------------- environment

// A DOS environment block built from NAME=value strings and, for an own
// block, the program's own DOS path behind the word 1 (`withOwnPath`).
// At least `minFree` bytes are free; the size is a multiple of 16 and at
// most 65520, strings that would not fit are left out.
std::vector<uint8_t> HostBuildEnvironmentBlock(const std::vector<std::string>& strings,
                                               bool withOwnPath, const std::string& ownDosPath,
                                               size_t minFree);

// The NAME=value strings of a block, up to the empty string that ends them.
std::vector<std::string> HostBlockStrings(const uint8_t* block, size_t size);

// A host PATH value in DOS form: elements split at ':', each in DOS form
// (an empty element becomes "."), joined by ';'.
std::string HostPathListToDos(const std::string& hostList);

// A DOS PATH value in host form: elements split at ';' (empty ones
// dropped), each a host path resolved case-blind where it exists (relative
// ones keep their components, joined by '/'), joined by ':'.
std::string HostPathListFromDos(const std::string& dosList);

// The strings of a block as a host environment: "PATH=" converted with
// HostPathListFromDos, every other string as it stands.
std::vector<std::string> HostEnvironmentFromBlock(const uint8_t* block, size_t size);

// The own block as the environment of a child program.
std::vector<std::string> HostChildEnvironment();

// ---------------------------------------------------------------- own file

// The program's file from argv[0], for a host without /proc: a name with a
// '/' as it stands, a bare name as the first executable along PATH; the
// result free of links, "" when there is none.
std::string HostProgramFromArgv0(const std::string& argv0);

// The host path of the program's own file found at start ("" when none).
const std::string& HostOwnPath();

// ---------------------------------------------------------------- fuzzing

// The exit hook of PlatSetExitHook (nullptr when none).
using HostExitHookFn = void (*)(int code);
HostExitHookFn HostExitHook();
// The file that stands in for the own file, placed at its start; -1 when
// the own file is to be opened.
int HostOwnFileImage();
bool HostChildrenBlocked();
