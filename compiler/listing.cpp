#include "compiler/listing.h"

#include "compiler/file_names.h"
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
  int handle = -1;
  // A device the user named (/dev/stdout) is written, never deleted. Any
  // other listing is registered before it is created, so that no signal
  // can come between the two and leave it behind half written.
  s.listingDeletable = !s.listingNamed || RegularOrMissing(s.listingName);
  if (s.listingDeletable) PlatDeleteIfInterrupted(s.listingName.c_str());
  int rc = s.listingNamed ? PlatCreate(s.listingName.c_str(), &handle)
                          : PlatCreateAfresh(s.listingName.c_str(), &handle);
  if (rc != 0) {
    PlatForgetIfInterrupted(s.listingName.c_str());
    return rc;
  }
  s.listingHandle = handle;
  return 0;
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
  PlatForgetIfInterrupted(s.listingName.c_str());
  return !s.listingFailed;
}

void ListingDiscard(CompilerState& s) {
  if (s.listingHandle < 0) return;
  PlatClose(s.listingHandle);
  s.listingHandle = -1;
  if (s.listingDeletable) PlatDelete(s.listingName.c_str());
  PlatForgetIfInterrupted(s.listingName.c_str());
}
