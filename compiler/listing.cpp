#include "compiler/listing.h"

#include "compiler/file_names.h"
#include "compiler/temporary_file.h"
#include "compiler/text_encoding.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

// Lines gathered before a write: on DOS they take room in the data segment.
#ifdef VARNEL_DOS
static constexpr size_t kFlushThreshold = 2048;
#else
static constexpr size_t kFlushThreshold = 16384;
#endif

int ListingCreate(CompilerState& s) {
  s.listingPending.clear();
  s.listingFailed = false;
  s.listingTemporary.clear();
  int handle = -1;
  // A device the user named (/dev/stdout) is written, never deleted. Any
  // other listing is registered before it is created, so that no signal
  // can come between the two and leave it behind half written. The
  // listing under its own name is written beside it and renamed over it
  // at the end, so that two compiles in one folder never write into one
  // file; a write-protected listing is refused as creating it would be.
  s.listingDeletable = !s.listingNamed || RegularOrMissing(s.listingName);
  if (s.listingDeletable && !PlatDeleteIfInterrupted(s.listingName.c_str())) return kDosNoMemory;
  int rc = 0;
  uint8_t attributes = 0;
  if (s.listingNamed || !s.listingDeletable)
    rc = s.listingNamed ? PlatCreate(s.listingName.c_str(), &handle)
                        : PlatCreateAfresh(s.listingName.c_str(), &handle);
  else if (PlatGetAttributes(s.listingName.c_str(), &attributes) == 0 && (attributes & kAttrReadOnly) != 0)
    rc = kDosAccessDenied;
  else
    rc = CreateTemporary(s.listingName, "~", false, s.listingTemporary, handle);
  if (rc != 0) {
    PlatForgetIfInterrupted(s.listingName.c_str());
    return rc;
  }
  s.listingHandle = handle;
  return 0;
}

// Puts the written listing in place; false when it could not be.
static bool ListingRename(CompilerState& s) {
  if (s.listingTemporary.empty()) return true;
  bool ok = PlatRename(s.listingTemporary.c_str(), s.listingName.c_str()) == 0;
  if (!ok) PlatDelete(s.listingTemporary.c_str());
  PlatForgetIfInterrupted(s.listingTemporary.c_str());
  s.listingTemporary.clear();
  return ok;
}

void ListingWriteLine(CompilerState& s, const ByteText& line) {
  if (!s.listingWanted) return;
  // The listing keeps the source's own encoding.
  s.listingPending.append(s.source.utf8 ? Utf8FromCp437(line) : line);
  s.listingPending.push_back('\n');
  if (s.listingHandle >= 0 && s.listingPending.size() >= kFlushThreshold) ListingFlush(s);
}

bool ListingFlush(CompilerState& s) {
  if (s.listingHandle < 0) return !s.listingFailed;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.listingPending.data());
  uint32_t left = static_cast<uint32_t>(s.listingPending.size());
  while (left > 0 && !s.listingFailed) {
    uint32_t wrote = 0;
    if (PlatWrite(s.listingHandle, p, left, &wrote) != 0 || wrote == 0) {
      s.listingFailed = true;
      break;
    }
    p += wrote;
    left -= wrote;
  }
  s.listingPending.clear();
  return !s.listingFailed;
}

bool ListingClose(CompilerState& s) {
  if (s.listingHandle < 0) return !s.listingFailed;
  ListingFlush(s);
  if (PlatClose(s.listingHandle) != 0) s.listingFailed = true;
  s.listingHandle = -1;
  // What was written is put in place even after a write error, as a
  // listing written in place would have stood; the run says it is cut.
  if (!ListingRename(s)) s.listingFailed = true;
  PlatForgetIfInterrupted(s.listingName.c_str());
  return !s.listingFailed;
}

void ListingDiscard(CompilerState& s) {
  if (s.listingHandle < 0) return;
  PlatClose(s.listingHandle);
  s.listingHandle = -1;
  if (!s.listingTemporary.empty()) {
    PlatDelete(s.listingTemporary.c_str());
    PlatForgetIfInterrupted(s.listingTemporary.c_str());
    s.listingTemporary.clear();
  }
  if (s.listingDeletable) PlatDelete(s.listingName.c_str());
  PlatForgetIfInterrupted(s.listingName.c_str());
}
