// DIR in the layout of DOS 5: the volume, "Directory of", one line for
// each entry (name, extension, size or <DIR>, date, time), the count and
// the bytes; /W wide, /B bare, /S every folder below, /P a screen at a
// time, /A attributes, /O order, /L small letters.
#include <string.h>

#include "platform/bulk_storage.h"
#include "platform/platform.h"
#include "platform/platform_host.h"
#include "runtime/shell/shell_internal.h"

namespace {

// The name is kept apart as an offset, so sorting moves small records of one size and leaves the
// names where they are.
struct Entry {
  uint32_t name;  // offset in g_names
  uint32_t size;
  uint8_t attributes;
  PlatDateTime stamp;
};

// A folder is cut short at 2048 entries or when the name store of 131072 bytes is full, whichever
// comes first.
constexpr int kMostEntries = 2048;
PLAT_BULK(g_entries) Entry g_entries[kMostEntries];
PLAT_BULK(g_names) char g_names[kMostEntries * 64];

// One set serves a whole DIR command: the switches stay fixed after ParseOptions, while the line
// count, the totals and `any` run on through all folders of /S.
struct Options {
  bool wide, bare, sub, page, lower;
  // Attributes an entry must have and must not have.
  uint8_t need, refuse;
  bool anyAttributes;
  char order[8];  // letters N E S D G, each after '-' for the reverse
  int lines;      // lines written since the last pause
  uint32_t files, bytes;
  bool any;
};

Options g_opt;

// A result of 0 means the letter is no attribute, which ParseOptions reports as an error.
uint8_t AttributeBit(char c) {
  switch (ShellUpper(c)) {
    case 'D':
      return kAttrDirectory;
    case 'H':
      return kAttrHidden;
    case 'S':
      return kAttrSystem;
    case 'R':
      return kAttrReadOnly;
    case 'A':
      return kAttrArchive;
    default:
      return 0;
  }
}

bool ParseOptions(const ShellArgs& a) {
  Options& o = g_opt;
  // This also clears the totals and the line count left by an earlier DIR, so it has to come
  // before any output.
  memset(&o, 0, sizeof o);
  o.wide = ShellHasSwitch(a, 'W');
  o.bare = ShellHasSwitch(a, 'B');
  o.sub = ShellHasSwitch(a, 'S');
  o.page = ShellHasSwitch(a, 'P');
  o.lower = ShellHasSwitch(a, 'L');
  const char* v = nullptr;
  if (ShellHasSwitch(a, 'A', &v)) {
    // /A with no letters lists everything, hidden and system entries included.
    if (*v == '\0') o.anyAttributes = true;
    for (bool negate = false; *v != '\0'; ++v) {
      // A '-' reaches only the next letter: "/A-DH" refuses folders and needs the hidden
      // attribute.
      if (*v == '-') {
        negate = true;
        continue;
      }
      uint8_t bit = AttributeBit(*v);
      if (bit == 0) {
        ShellMessage("Parameter format not correct");
        return false;
      }
      (negate ? o.refuse : o.need) |= bit;
      negate = false;
    }
  } else {
    o.refuse = kAttrHidden | kAttrSystem;
  }
  if (ShellHasSwitch(a, 'O', &v)) {
    // /O with no letters puts folders first and then sorts by name.
    if (*v == '\0') v = "GN";
    int k = 0;
    // At most seven characters are kept, each '-' counting as one, which leaves room for the
    // terminator; what follows is ignored without a message.
    for (; *v != '\0' && k < 7; ++v) {
      char c = ShellUpper(*v);
      if (c != '-' && strchr("NESDG", c) == nullptr) {
        ShellMessage("Parameter format not correct");
        return false;
      }
      o.order[k++] = c;
    }
    o.order[k] = '\0';
  }
  return true;
}

// A line written, with a pause after every screenful under /P.
void Line(const char* s) {
  ShellOutLine(s);
  // Lines are counted only under /P. On a screen of 25 rows the pause comes after 23 lines, which
  // leaves room for the message.
  if (!g_opt.page || ++g_opt.lines < PlatScreenHeight() - 2) return;
  ShellOut("Press any key to continue . . .");
  if (ShellReadKey() == 0) ShellReadKey();
  ShellNewLine();
  g_opt.lines = 0;
}

const char* NameOf(const Entry& e) { return g_names + e.name; }

// The name in its two fields of 8 and 3, when it has that form.
bool EightDotThree(const char* name, char* base, char* ext) {
  // These two would fail the test below, as the first dot leaves nothing in front of it.
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
    strcpy(base, name);
    ext[0] = '\0';
    return true;
  }
  const char* dot = strchr(name, '.');
  size_t bn = dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
  // README.TXT splits into README and TXT. A name that starts with a dot, has two dots, or has a
  // part that is too long is refused, and the callers then use it whole.
  if (bn == 0 || bn > 8 ||
      (dot != nullptr && (strchr(dot + 1, '.') != nullptr || strlen(dot + 1) > 3)))
    return false;
  memcpy(base, name, bn);
  base[bn] = '\0';
  strcpy(ext, dot != nullptr ? dot + 1 : "");
  return true;
}

void Pad(char* line, size_t* k, size_t to) {
  while (*k < to) line[(*k)++] = ' ';
}

void Put(char* line, size_t* k, const char* s) {
  size_t n = strlen(s);
  if (*k + n > 300) n = 300 - *k;
  memcpy(line + *k, s, n);
  *k += n;
}

void Number(char* out, uint32_t v, int width) {
  char digits[12];
  int n = 0;
  // The digits come out lowest first and are copied back in reverse. The body runs at least once,
  // so 0 gives one digit. For 405 and width 5 the result is "  405"; a number wider than the field
  // is written in full.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int k = 0;
  for (int pad = width - n; pad > 0; --pad) out[k++] = ' ';
  while (n > 0) out[k++] = digits[--n];
  out[k] = '\0';
}

void Lowered(const char* s, char* out) {
  size_t i = 0;
  // Only the letters A to Z are changed, and only under /L; other bytes pass unchanged.
  for (; s[i] != '\0'; ++i)
    out[i] = g_opt.lower && s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
  out[i] = '\0';
}

void EntryLine(const Entry& e) {
  char line[320], base[kShellName], ext[kShellName], name[kShellName];
  Lowered(NameOf(e), name);
  size_t k = 0;
  if (EightDotThree(name, base, ext)) {
    Put(line, &k, base);
    // The extension starts at column 9 and the size field at column 12. Pad does nothing when the
    // text is already past the column, so a long name pushes the rest of its line to the right.
    Pad(line, &k, 9);
    Put(line, &k, ext);
    Pad(line, &k, 12);
  } else {
    Put(line, &k, name);
    Pad(line, &k, 12);
    if (k > 12) line[k++] = ' ';
  }
  char field[16];
  if (e.attributes & kAttrDirectory) {
    // These are 11 characters, as many as the ten-column size and its blank, so the dates line up
    // for folders and files.
    Put(line, &k, " <DIR>     ");
  } else {
    Number(field, e.size, 10);
    Put(line, &k, field);
    Put(line, &k, " ");
  }
  char when[32];
  ShellFormatDate(e.stamp, false, when);
  Put(line, &k, when);
  Put(line, &k, "  ");
  ShellFormatTime(e.stamp, false, when);
  Put(line, &k, when);
  line[k] = '\0';
  Line(line);
}

// Compares two entries by the order of /O.
int Compare(const Entry& x, const Entry& y) {
  bool reverse = false;
  for (const char* o = g_opt.order; *o != '\0'; ++o) {
    if (*o == '-') {
      reverse = true;
      continue;
    }
    long d = 0;
    switch (*o) {
      case 'N': {
        char a[kShellName], b[kShellName], ea[kShellName], eb[kShellName];
        // Only the base name is compared, so A.TXT and A.DOC are equal under N and need a further
        // letter E to be put in order. A name not in 8.3 form is compared whole.
        if (!EightDotThree(NameOf(x), a, ea)) strcpy(a, NameOf(x));
        if (!EightDotThree(NameOf(y), b, eb)) strcpy(b, NameOf(y));
        d = strcmp(a, b);
        break;
      }
      case 'E': {
        const char* a = strrchr(NameOf(x), '.');
        const char* b = strrchr(NameOf(y), '.');
        d = strcmp(a != nullptr && x.name != 0 && NameOf(x)[0] != '.' ? a : "",
                   b != nullptr && NameOf(y)[0] != '.' ? b : "");
        break;
      }
      case 'S':
        d = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
        break;
      case 'D': {
        const PlatDateTime &a = x.stamp, &b = y.stamp;
        long ka = ((a.year * 13L + a.month) * 32 + a.day) * 86400L + a.hour * 3600 + a.minute * 60 +
                  a.second;
        long kb = ((b.year * 13L + b.month) * 32 + b.day) * 86400L + b.hour * 3600 + b.minute * 60 +
                  b.second;
        d = ka < kb ? -1 : ka > kb ? 1 : 0;
        break;
      }
      case 'G': {
        // Folders rank 0 and files 1, which puts folders first, or last after a '-'.
        int a = (x.attributes & kAttrDirectory) ? 0 : 1;
        int b = (y.attributes & kAttrDirectory) ? 0 : 1;
        d = a - b;
        break;
      }
      default:
        break;
    }
    if (d != 0) return reverse ? (d < 0 ? 1 : -1) : (d < 0 ? -1 : 1);
    reverse = false;
  }
  return 0;
}

void Sort(int count) {
  // Insertion sort: stable, and folders are short.
  for (int i = 1; i < count; ++i) {
    Entry e = g_entries[i];
    int j = i;
    // Only a strictly greater entry is moved, which is what keeps equal ones in the order the
    // search gave them.
    while (j > 0 && Compare(g_entries[j - 1], e) > 0) {
      g_entries[j] = g_entries[j - 1];
      --j;
    }
    g_entries[j] = e;
  }
}

bool AttributesListed(uint8_t attributes) {
  if (g_opt.anyAttributes) return true;
  // An entry must have every needed attribute and none of the refused ones. With no letters given,
  // both sets but the default refusal are empty, so ordinary files and folders pass.
  return (attributes & g_opt.need) == g_opt.need && (attributes & g_opt.refuse) == 0;
}

// The entries of one folder that match the mask, in g_entries.
int Collect(const char* folder, const char* mask) {
  char pattern[kShellName];
  // Entries and names are filled from the start each time, so the result is good only until the
  // next call.
  ShellJoin(pattern, sizeof pattern, folder, mask);
  PlatFindRecord rec;
  int count = 0;
  uint32_t used = 0;
  // The search asks for folders, hidden and system entries as well, and AttributesListed then
  // decides what is shown.
  for (int err = PlatFindFirst(pattern, kAttrDirectory | kAttrHidden | kAttrSystem, &rec); err == 0;
       err = PlatFindNext(&rec)) {
    if (!AttributesListed(rec.attributes)) continue;
    if (g_opt.bare && (strcmp(rec.name, ".") == 0 || strcmp(rec.name, "..") == 0)) continue;
    size_t n = strlen(rec.name) + 1;
    // Once either store is full the rest of the folder is left out. The search is closed here
    // because it has not run to its own end.
    if (count >= kMostEntries || used + n > sizeof g_names) {
      PlatFindClose(&rec);
      break;
    }
    Entry& e = g_entries[count++];
    e.name = used;
    memcpy(g_names + used, rec.name, n);
    used += static_cast<uint32_t>(n);
    e.size = rec.size;
    e.attributes = rec.attributes;
    char full[kShellName];
    ShellJoin(full, sizeof full, folder, rec.name);
    // The stamp is cleared first, so it has a definite value even if the platform fills nothing
    // in.
    memset(&e.stamp, 0, sizeof e.stamp);
    PlatFileStamp(full, &e.stamp);
  }
  // Without /O the entries stay in the order of the search.
  if (g_opt.order[0] != '\0') Sort(count);
  return count;
}

void Summary(uint32_t files, uint32_t bytes) {
  char line[64], number[16];
  Number(line, files, 9);
  strcat(line, " file(s)");
  Number(number, bytes, 11);
  strcat(line, number);
  strcat(line, " bytes");
  Line(line);
}

void Free(int drive) {
  PlatDiskSpace space;
  // If the space cannot be read, 0 bytes are shown.
  uint32_t free = 0;
  if (PlatGetDiskSpace(drive, &space) == 0)
    free =
        static_cast<uint32_t>(space.sectorsPerCluster) * space.bytesPerSector * space.freeClusters;
  char line[64];
  // The width 28 is the 9, 8 and 11 columns of Summary's line up to its byte count, so the two
  // numbers end in the same column.
  Number(line, free, 28);
  strcat(line, " bytes free");
  Line(line);
}

void ListWide(int count) {
  char line[96];
  size_t k = 0;
  for (int i = 0; i < count; ++i) {
    const Entry& e = g_entries[i];
    char name[kShellName], shown[kShellName + 2];
    Lowered(NameOf(e), name);
    if (e.attributes & kAttrDirectory) {
      shown[0] = '[';
      strcpy(shown + 1, name);
      strcat(shown, "]");
    } else {
      strcpy(shown, name);
    }
    // Each name starts at a multiple of 16. After a name ending at 12 the next starts at 16; after
    // one ending at 70 it would start at 80, past the limit of 79, so the line is written out
    // first.
    size_t column = k / 16 * 16 + (k % 16 != 0 ? 16 : 0);
    if (k > 0 && column + strlen(shown) > 79) {
      line[k] = '\0';
      Line(line);
      k = column = 0;
    }
    Pad(line, &k, column);
    Put(line, &k, shown);
  }
  if (k > 0) {
    line[k] = '\0';
    Line(line);
  }
}

// Lists one folder, and under /S every folder below it.
void ListFolder(const char* folder, const char* mask) {
  // The folder must be printed in full before any folder below it is visited, because the nested
  // call fills g_entries anew.
  int count = Collect(folder, mask);
  char full[kShellName];
  ShellFullName(folder, full, sizeof full);
  if (g_opt.bare) {
    for (int i = 0; i < count; ++i) {
      char name[kShellName], line[kShellName * 2];
      Lowered(NameOf(g_entries[i]), name);
      if (g_opt.sub) {
        // Under /S the bare list has no headings, so each name is given with its folder.
        ShellJoin(line, sizeof line, full, name);
      } else {
        strcpy(line, name);
      }
      Line(line);
    }
  } else if (count > 0) {
    char line[kShellName + 16];
    strcpy(line, " Directory of ");
    strcat(line, full);
    Line(line);
    Line("");
    uint32_t files = 0, bytes = 0;
    if (g_opt.wide) {
      ListWide(count);
    } else {
      for (int i = 0; i < count; ++i) EntryLine(g_entries[i]);
    }
    for (int i = 0; i < count; ++i) {
      ++files;
      // Folders count as files in the total but add no bytes.
      if (!(g_entries[i].attributes & kAttrDirectory)) bytes += g_entries[i].size;
    }
    Summary(files, bytes);
    if (g_opt.sub) Line("");
    g_opt.files += files;
    g_opt.bytes += bytes;
  }
  if (count > 0) g_opt.any = true;
  if (!g_opt.sub) return;
  char pattern[kShellName];
  // The folders below are found by a second search over all names, since the mask or /A may have
  // kept them out of the list. Its record is local, so each level of the recursion keeps its own
  // place.
  ShellJoin(pattern, sizeof pattern, folder, "*.*");
  PlatFindRecord rec;
  for (int err = PlatFindFirst(pattern, kAttrDirectory | kAttrHidden | kAttrSystem, &rec); err == 0;
       err = PlatFindNext(&rec)) {
    // Folders with the system attribute are not entered, while hidden ones are.
    if (!(rec.attributes & kAttrDirectory) || (rec.attributes & kAttrSystem)) continue;
    // Following these two would lead back to the same folder or its parent, and the recursion
    // would not come to an end.
    if (strcmp(rec.name, ".") == 0 || strcmp(rec.name, "..") == 0) continue;
    char sub[kShellName];
    ShellJoin(sub, sizeof sub, folder, rec.name);
    if (sub[0] != '\0') ListFolder(sub, mask);
  }
}

}  // namespace

void ShellDir(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  // ParseOptions comes before all the other checks, as the output below depends on g_opt.
  if (ShellBadSwitch(a, "WBSPAOL") || !ParseOptions(a)) return;
  if (a.words > 1) {
    ShellMessage2("Too many parameters", a.word[1]);
    return;
  }
  char name[kShellName];
  strcpy(name, a.words == 0 ? "." : a.word[0]);
  // A is drive 1 and C is 3, while 0 means that no drive was written. A character before the colon
  // that is no letter falls outside 1 to 26 and is refused.
  int drive = name[1] == ':' ? ShellUpper(name[0]) - 'A' + 1 : 0;
  if (drive != 0 && (drive < 1 || drive > 26 || !PlatDriveMapped(drive))) {
    ShellMessage("Invalid drive specification");
    return;
  }
  // The folder and the mask: a folder lists all of it; a name without an
  // extension stands for all its extensions.
  char folder[kShellName], mask[kShellName];
  if (ShellIsDirectory(name)) {
    strcpy(folder, name);
    strcpy(mask, "*.*");
  } else {
    int cut = ShellFolderLength(name);
    memcpy(folder, name, static_cast<size_t>(cut));
    folder[cut] = '\0';
    // A name without a folder part is looked for in the current folder.
    if (cut == 0) strcpy(folder, ".");
    strcpy(mask, name + cut);
    // "README" becomes "README.*", while a name with a dot is kept as typed. The 3 counts the two
    // characters added and the terminator.
    if (strchr(mask, '.') == nullptr && strlen(mask) + 3 < sizeof mask) strcat(mask, ".*");
    if (!ShellIsDirectory(folder)) {
      if (!g_opt.bare) {
        ShellNewLine();
        ShellVolumeLines(drive);
        ShellNewLine();
      }
      ShellMessage("Path not found");
      return;
    }
  }
  if (!g_opt.bare) {
    ShellNewLine();
    ShellVolumeLines(drive);
  }
  ListFolder(folder, mask);
  // The bare form ends here, without totals or free space.
  if (g_opt.bare) {
    if (!g_opt.any) ShellMessage("File not found");
    return;
  }
  // ListFolder writes no heading for a folder without matches, so when nothing was found anywhere
  // it is written here, before the message.
  if (!g_opt.any) {
    char full[kShellName];
    ShellFullName(folder, full, sizeof full);
    ShellOut(" Directory of ");
    ShellOutLine(full);
    ShellNewLine();
    ShellMessage("File not found");
    return;
  }
  // Each folder has already had its own summary, and these are the sums over all of them.
  if (g_opt.sub) {
    Line("Total files listed:");
    Summary(g_opt.files, g_opt.bytes);
  }
  Free(drive);
}
