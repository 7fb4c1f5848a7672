#include "remover/remover.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/platform_host.h"
#include "remover/path_buffer.h"
#include "remover/product_check.h"
#include "remover/product_files.h"

namespace {

// Directory search mask: every entry, hidden, system, read-only, archive,
// directory and volume-label entries included.
constexpr uint8_t kSearchEverything = 63;

// A folder is searched unless it is hidden or system: the user put those
// out of sight on purpose. The read-only and archive bits say nothing about
// a folder (DOS lets its files be erased all the same, and copying and
// backup tools set them on folders as a matter of course), so a folder that
// carries them is searched like any other.
bool IsSearchedFolder(uint8_t attributes) {
  return (attributes & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolume)) == kAttrDirectory;
}

constexpr char kVersion[] = "WENTRAX (Varnel Ver 1.4b)\r\n";
constexpr char kUsage[] =
    "Usage: WENTRAX.EXE [--help | --version]\r\n"
    "Removes Varnel's own files from the current drive. It asks whether to go on\r\n"
    "and whether to confirm each deletion, then searches the whole drive from its\r\n"
    "root and erases each file that is one of Varnel's own: a file with the name\r\n"
    "of a product file and its content as delivered. Files of other products and\r\n"
    "the user's own files stay, whatever their names. Folders under version\r\n"
    "control (holding .git, .hg or .svn) are left alone with all below them.\r\n";

// One folder on the way down from the root: what tells it apart, the
// length of its path, how many of its subfolders still wait (their names
// lie on top of the name stack), and its handle while it is kept open
// (-1 once closed).
struct Frame {
  PlatFolderId id;
  size_t pathLength;
  size_t waiting;
  int handle;
};

// The folders nearest the root stay open while the walk is below them, so
// that going back up costs nothing; deeper ones are opened again from
// below when the walk comes back to them.
constexpr size_t kFoldersKeptOpen = 32;

// The folders searched so far, so that none is searched twice (a folder
// mounted again below itself would otherwise make the walk endless), where
// the platform can reach one folder by several paths.
struct FolderSet {
  PlatFolderId* slots = nullptr;
  size_t capacity = 0;  // a power of two, or 0
  size_t count = 0;
};

struct RemoverState {
  uint8_t attr = 0x07;      // every write, and the cleared screen
  bool confirm = false;     // ask before each deletion
  int folder = -1;          // the folder being searched, open
  PathText path;            // its path from the root ("" = root)
  PathText name;            // a subfolder's name taken off the stack
  PathStack waiting;        // names of subfolders still to search
  PathText found;           // names of listed files found in the folder, each NUL-ended
  Frame* frames = nullptr;  // the folders from the root down to the current one
  size_t frameCount = 0;
  size_t frameCapacity = 0;
  FolderSet searched;
};

void Write(const RemoverState& st, const char* s) { PlatConsoleWriteC(s, st.attr); }
void NewLine(const RemoverState& st) { Write(st, "\r\n"); }

void WriteNumber(const RemoverState& st, int value) {
  char digits[12];
  int at = 11;
  digits[at] = '\0';
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && at > 1);
  if (value < 0) digits[--at] = '-';
  Write(st, digits + at);
}

// One key, read without echo; only Y or y counts as yes. A key without a
// character arrives as two keys (0, then its scan code), each an answer.
bool AnswerIsYes() {
  uint8_t key = PlatReadKey();
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  return key == 'Y';
}

// Memory for paths ran out: say so and stop the walk cleanly.
[[noreturn]] void OutOfMemory(RemoverState& st) {
  NewLine(st);
  Write(st, "Not enough memory to search the rest of the drive.");
  NewLine(st);
  PlatExit(0);
}

// What the line of a file that could not be erased ends with. A file
// that is no longer the one checked (replaced, changed or gone while the
// question waited) is left alone.
void ReportNotErased(const RemoverState& st, int error) {
  if (error == kDosFileNotFound) {
    Write(st, "not deleted (changed meanwhile)");
  } else if (error == kDosAccessDenied) {
    Write(st, "not deleted (access denied)");
  } else {
    Write(st, "not deleted (DOS error ");
    WriteNumber(st, error);
    Write(st, ")");
  }
  NewLine(st);
}

// A file entry (or a hidden or system folder, which is never searched):
// erased when it is one of the product's own files. The file
// that is erased is the one that was checked: after a question it is
// checked again, as the answer may have come much later, and the delete
// compares its identity once more.
void HandleFile(RemoverState& st, const char* name) {
  PlatFolderId checked;
  if (!IsProductFile(name) || !IsOurProductFile(st.folder, name, &checked)) return;
  // Names are shown as their glyphs: a folder name holding CR or LF must
  // not move the cursor or make a line of its own.
  PlatConsoleWriteGlyphs(reinterpret_cast<const uint8_t*>(st.path.data), static_cast<int>(st.path.length),
                         st.attr);
  Write(st, "\\");
  PlatConsoleWriteGlyphs(reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)), st.attr);
  Write(st, " ");
  if (st.confirm) {
    Write(st, "Delete? (Y/N) ");
    if (!AnswerIsYes()) {
      Write(st, "skipped");
      NewLine(st);
      return;
    }
    if (!IsOurProductFile(st.folder, name, &checked)) {
      ReportNotErased(st, kDosFileNotFound);
      return;
    }
  }
  const int error = PlatFolderDelete(st.folder, name, &checked);
  if (error != 0) {
    ReportNotErased(st, error);
    return;
  }
  Write(st, "deleted");
  NewLine(st);
}

bool SameFolder(const PlatFolderId& a, const PlatFolderId& b) {
  return a.device == b.device && a.node == b.node;
}

size_t Slot(const FolderSet& set, const PlatFolderId& id) {
  uint64_t h = (id.device * 0x9e3779b97f4a7c15ull) ^ (id.node * 0xc2b2ae3d27d4eb4full);
  h ^= h >> 29;
  return static_cast<size_t>(h) & (set.capacity - 1);
}

bool Contains(const FolderSet& set, const PlatFolderId& id) {
  if (set.capacity == 0) return false;
  for (size_t i = Slot(set, id);; i = (i + 1) & (set.capacity - 1)) {
    const PlatFolderId& slot = set.slots[i];
    if (slot.device == 0 && slot.node == 0) return false;
    if (SameFolder(slot, id)) return true;
  }
}

// Adds a folder (no folder has device and node both 0). False when memory
// ran out.
bool Insert(FolderSet* set, const PlatFolderId& id) {
  if ((set->count + 1) * 2 > set->capacity) {
    FolderSet grown;
    grown.capacity = set->capacity == 0 ? 256 : set->capacity * 2;
    grown.slots = static_cast<PlatFolderId*>(calloc(grown.capacity, sizeof(PlatFolderId)));
    if (grown.slots == nullptr) return false;
    for (size_t i = 0; i < set->capacity; ++i) {
      const PlatFolderId& old = set->slots[i];
      if (old.device != 0 || old.node != 0) Insert(&grown, old);
    }
    free(set->slots);
    *set = grown;
  }
  size_t i = Slot(*set, id);
  while (set->slots[i].device != 0 || set->slots[i].node != 0) i = (i + 1) & (set->capacity - 1);
  set->slots[i] = id;
  ++set->count;
  return true;
}

bool PushFrame(RemoverState& st, const Frame& f) {
  if (st.frameCount == st.frameCapacity) {
    const size_t capacity = st.frameCapacity == 0 ? 64 : st.frameCapacity * 2;
    void* grown = realloc(st.frames, capacity * sizeof(Frame));
    if (grown == nullptr) return false;
    st.frames = static_cast<Frame*>(grown);
    st.frameCapacity = capacity;
  }
  st.frames[st.frameCount++] = f;
  return true;
}

// A folder under version control: it and everything below it is its
// owner's work, whatever files it holds.
bool IsVersionControlMark(const char* name) {
  return strcmp(name, ".git") == 0 || strcmp(name, ".hg") == 0 || strcmp(name, ".svn") == 0;
}

// Searches the current folder: subfolders wait on the stack in the order
// found, so the last one found is searched next; listed files are handled
// in the order found once the search has seen every entry, so that a
// folder under version control is left alone whole. A folder that can't
// be searched yields no entries.
void SearchFolder(RemoverState& st, const PlatFolderId& id) {
  Frame frame{id, st.path.length, 0, st.folder};
  bool versioned = false;
  if (!PathClear(&st.found)) OutOfMemory(st);
  PlatFindRecord rec;
  int error = PlatFolderFindFirst(st.folder, kSearchEverything, &rec);
  while (error == 0) {
    if (IsVersionControlMark(rec.name)) {
      versioned = true;
    } else if (IsSearchedFolder(rec.attributes)) {
      if (!StackPush(&st.waiting, rec.name, strlen(rec.name), nullptr, nullptr)) OutOfMemory(st);
      ++frame.waiting;
    } else if (IsProductFile(rec.name)) {
      if (!PathAppend(&st.found, rec.name, strlen(rec.name) + 1)) OutOfMemory(st);
    }
    error = PlatFolderFindNext(&rec);
  }
  if (versioned) {
    for (; frame.waiting > 0; --frame.waiting) {
      if (!StackPop(&st.waiting, &st.name)) OutOfMemory(st);
    }
  } else {
    for (size_t at = 0; at < st.found.length; at += strlen(st.found.data + at) + 1) {
      HandleFile(st, st.found.data + at);
    }
  }
  if (!PushFrame(st, frame)) OutOfMemory(st);
}

// Goes back to the folder of the frame below the top one, which has been
// searched whole. False when it can no longer be reached as it was (the
// tree was changed meanwhile): the walk then ends.
bool Climb(RemoverState& st) {
  --st.frameCount;
  Frame& below = st.frames[st.frameCount - 1];
  if (below.handle < 0) {
    int parent = -1;
    PlatFolderId id;
    if (PlatFolderOpenParent(st.folder, &parent) != 0) return false;
    if (PlatFolderIdentity(parent, &id) != 0 || !SameFolder(id, below.id)) {
      PlatFolderClose(parent);
      return false;
    }
    below.handle = parent;
  }
  PlatFolderClose(st.folder);
  st.folder = below.handle;
  st.path.length = below.pathLength;
  st.path.data[st.path.length] = '\0';
  return true;
}

// Enters the subfolder that waits on top of the stack, unless it cannot be
// opened or has been searched already.
void Descend(RemoverState& st) {
  Frame& top = st.frames[st.frameCount - 1];
  --top.waiting;
  if (!StackPop(&st.waiting, &st.name)) OutOfMemory(st);
  int child = -1;
  PlatFolderId id;
  if (PlatFolderOpenChild(st.folder, st.name.data, &child) != 0) return;
  const bool mayRepeat = PlatFoldersMayRepeat();
  if (PlatFolderIdentity(child, &id) != 0 || (mayRepeat && Contains(st.searched, id))) {
    PlatFolderClose(child);
    return;
  }
  // Where every folder has one path the set is not needed, and a 16-bit
  // program's memory would not hold it for a large drive.
  if ((mayRepeat && !Insert(&st.searched, id)) || !PathAppendC(&st.path, "\\") ||
      !PathAppend(&st.path, st.name.data, st.name.length)) {
    OutOfMemory(st);
  }
  if (st.frameCount >= kFoldersKeptOpen) {
    PlatFolderClose(st.folder);
    top.handle = -1;
  }
  st.folder = child;
  SearchFolder(st, id);
}

// The walk of the whole drive, depth first: a folder's own entries, then
// the subfolder found last in it with everything below it, and so on back
// to the first. One folder is open at a time, and every step down or up
// is one call whatever the depth.
void WalkDrive(RemoverState& st) {
  PlatFolderId root;
  if (PlatFolderOpenRoot(0, &st.folder) != 0) return;
  if (PlatFolderIdentity(st.folder, &root) != 0 || !PathClear(&st.path) ||
      (PlatFoldersMayRepeat() && !Insert(&st.searched, root))) {
    OutOfMemory(st);
  }
  SearchFolder(st, root);
  while (st.frameCount > 0) {
    if (st.frames[st.frameCount - 1].waiting > 0) {
      Descend(st);
    } else if (st.frameCount == 1 || !Climb(st)) {
      break;
    }
  }
  // The current folder and the ancestors still kept open.
  for (size_t i = 0; i + 1 < st.frameCount; ++i) {
    if (st.frames[i].handle >= 0 && st.frames[i].handle != st.folder) PlatFolderClose(st.frames[i].handle);
  }
  PlatFolderClose(st.folder);
  st.folder = -1;
}

}  // namespace

int RunRemover() {
  if (PlatArgCount() >= 1 &&
      (strcmp(PlatArg(1), "--help") == 0 || strcmp(PlatArg(1), "--version") == 0)) {
    const bool help = strcmp(PlatArg(1), "--help") == 0;
    PlatConsoleWriteC(help ? kUsage : kVersion, 0x07);
    return 0;
  }
  RemoverState st;
  PlatSetBreakChecking(false);
  st.attr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  PlatClearScreen(st.attr);
  PlatGotoXY(1, 1);

  const int drive = PlatCurrentDrive();
  char question_tail[] = "?:? (Y/N) ";
  question_tail[0] = static_cast<char>('A' + drive - 1);
  Write(st, "You wish to delete ALL Varnel files on drive ");
  Write(st, question_tail);
  if (!AnswerIsYes()) return 0;

  NewLine(st);
  Write(st, "Do you wish to confirm the deletion of each file? (Y/N) ");
  st.confirm = AnswerIsYes();
  NewLine(st);

  WalkDrive(st);

  StackRelease(&st.waiting);
  PathRelease(&st.path);
  PathRelease(&st.name);
  PathRelease(&st.found);
  free(st.frames);
  free(st.searched.slots);
  return 0;
}
