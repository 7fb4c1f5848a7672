// The own-file reader's pieces taken in place: with a small room, pieces
// that straddle the end of what was read come back whole, and nothing is
// handed out past the limit or beyond the room.
#include "runtime/own_file_reader.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A file of `size` bytes, byte i being i % 251, open for reading.
struct NumberedFile {
  std::string path;
  int fd = -1;
  explicit NumberedFile(int size) {
    char name[] = "/tmp/reader_test_XXXXXX";
    fd = mkstemp(name);
    path = name;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; i++) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(fd, 0, SEEK_SET);
  }
  ~NumberedFile() {
    close(fd);
    unlink(path.c_str());
  }
};

bool Numbered(const uint8_t* p, uint32_t from, uint32_t n) {
  for (uint32_t i = 0; i < n; i++)
    if (p[i] != static_cast<uint8_t>((from + i) % 251)) return false;
  return true;
}

TEST(OwnFileReader, PiecesStraddlingTheRoomComeBackWhole) {
  // Room of 16 bytes; the pieces walk over several refills, a peek leaves
  // its bytes for the next take, and a skip in between keeps the count.
  NumberedFile f(200);
  OwnFileReader r;
  ReaderStart(&r, f.fd, 0, 150);
  r.capacity = 16;
  struct Step {
    char kind;  // 'p' peek, 't' take, 's' skip
    uint32_t n;
  };
  const Step steps[] = {{'t', 4}, {'p', 10}, {'t', 10}, {'t', 16}, {'s', 40}, {'t', 3},
                        {'p', 16}, {'t', 15}, {'t', 1}, {'t', 16}, {'t', 0}};
  uint32_t at = 0;
  for (const Step& s : steps) {
    if (s.kind == 's') {
      ASSERT_TRUE(ReaderRead(&r, nullptr, s.n)) << at;
      at += s.n;
      continue;
    }
    const uint8_t* p = s.kind == 'p' ? ReaderPeek(&r, s.n) : ReaderTake(&r, s.n);
    ASSERT_NE(p, nullptr) << s.kind << s.n << " at " << at;
    EXPECT_TRUE(Numbered(p, at, s.n)) << s.kind << s.n << " at " << at;
    if (s.kind == 't') at += s.n;
  }
  EXPECT_EQ(ReaderPosition(&r), at);
}

TEST(OwnFileReader, NothingPastTheLimitTheRoomOrTheFile) {
  NumberedFile f(64);
  OwnFileReader r;
  ReaderStart(&r, f.fd, 0, 40);
  r.capacity = 16;
  EXPECT_EQ(ReaderTake(&r, 17), nullptr);  // larger than the room
  ASSERT_NE(ReaderTake(&r, 16), nullptr);
  ASSERT_NE(ReaderTake(&r, 16), nullptr);
  EXPECT_EQ(ReaderTake(&r, 9), nullptr);  // one byte past the limit
  EXPECT_EQ(ReaderPosition(&r), 32u);             // and nothing taken
  const uint8_t* last = ReaderTake(&r, 8);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Numbered(last, 32, 8));
  EXPECT_EQ(ReaderPeek(&r, 1), nullptr);

  // A limit beyond the file's end: the file's end refuses the piece.
  OwnFileReader s;
  lseek(f.fd, 56, SEEK_SET);
  ReaderStart(&s, f.fd, 56, 100);
  s.capacity = 16;
  EXPECT_EQ(ReaderTake(&s, 9), nullptr);
  const uint8_t* tail = ReaderTake(&s, 8);
  ASSERT_NE(tail, nullptr);
  EXPECT_TRUE(Numbered(tail, 56, 8));
}

}  // namespace
