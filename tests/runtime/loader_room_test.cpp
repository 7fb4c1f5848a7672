// The loader with a read room as small as the DOS model's, in this
// process: on the host the whole program lies in the room after one read,
// so only a small room makes records straddle the bytes at hand. A program
// and every damage done to it must come out the same with either room.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "runtime/fuzz_entry.h"
#include "runtime/own_file_reader.h"
#include "tests/runtime/program_builder.h"

namespace {

constexpr uint8_t kWrite = 230, kCompare = 114, kLabel = 150, kHalt = 147;

struct Outcome {
  int exitCode;
  uint32_t commands;
  std::string out;
};

// Runs the image with its standard output caught, the reader using at
// most `room` bytes of its room (0: all).
Outcome RunWithRoom(const std::string& image, uint32_t room) {
  int caught = memfd_create("loader-room-out", MFD_CLOEXEC);
  EXPECT_GE(caught, 0);
  int saved = dup(1);
  dup2(caught, 1);
  ReaderLimitRoom(room);
  Outcome o{};
  o.exitCode = RunProgramImage(reinterpret_cast<const uint8_t*>(image.data()),
                               static_cast<uint32_t>(image.size()), 100000, &o.commands);
  ReaderLimitRoom(0);
  dup2(saved, 1);
  close(saved);
  off_t n = lseek(caught, 0, SEEK_END);
  o.out.resize(static_cast<size_t>(n));
  EXPECT_EQ(pread(caught, o.out.data(), o.out.size(), 0), n);
  close(caught);
  return o;
}

// Values of every length up to 255 (some longer than their room), and
// commands of 0 to 8 operands, many more bytes than the small room holds.
std::string Program() {
  ProgramBuilder p;
  for (int i = 0; i < 40; i++) {
    int length = (i * 53) % 256;
    uint8_t room = static_cast<uint8_t>(i % 7 == 0 ? length / 2 : length);
    p.Variable(static_cast<int16_t>(19 + i), room, std::string(static_cast<size_t>(length), static_cast<char>('a' + i % 26)));
  }
  for (int i = 0; i < 120; i++) {
    std::vector<int16_t> operands = {static_cast<int16_t>(19 + i % 40)};
    for (int k = 1; k < i % 9; k++) operands.push_back(p.Literal(std::to_string(k)));
    p.Command(kWrite, operands);
  }
  int16_t compare = p.Command(kCompare, {19, p.Literal("x"), 0, 0, 0});
  for (const char* taken : {"gt", "lt", "eq"}) {
    p.Command(kLabel);
    p.Command(kWrite, {p.Literal(taken)});
    p.Command(kHalt, {p.Literal("9")});
  }
  std::vector<int16_t>& labels = p.commands()[compare - 1].operands;
  for (int k = 0; k < 3; k++) labels[2 + k] = static_cast<int16_t>(compare + 1 + 3 * k);
  return p.Appendix(0);
}

class LoaderRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VARNEL_SOUND_LOG", "/dev/null", 1);
    unsetenv("VARNEL_MASTER_ENV");
    unsetenv("VARNEL_SCREEN_DUMP");
    static char name[] = "loader_room_test";
    static char* argv[] = {name, nullptr};
    PlatStart(1, argv);
  }
};

TEST_F(LoaderRoom, SmallRoomLoadsAndRefusesAsTheWholeRoom) {
  const std::string healthy = Program();
  ASSERT_GT(healthy.size(), 4 * 512u);
  Outcome whole = RunWithRoom(healthy, 0);
  ASSERT_EQ(whole.exitCode, 9) << whole.out;
  for (uint32_t room : {260u, 512u, 777u}) {
    Outcome small = RunWithRoom(healthy, room);
    EXPECT_EQ(small.exitCode, whole.exitCode) << room;
    EXPECT_EQ(small.commands, whole.commands) << room;
    EXPECT_EQ(small.out, whole.out) << room;
  }

  // Damage anywhere behind the signature: a change of a count, a length,
  // a number or an operand count, wherever it falls against the room's
  // refills, is refused (or run) alike.
  uint32_t seed = 4242;
  auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  const size_t trailer = healthy.size() - 4;
  for (int round = 0; round < 300; round++) {
    std::string damaged = healthy;
    int changes = 1 + static_cast<int>(next() % 2);
    for (int k = 0; k < changes; k++)
      damaged[7 + next() % (trailer - 7)] = static_cast<char>(next() & 0xFF);
    // Cut short now and then, so that a record meets the file's end.
    if (round % 10 == 0) damaged.erase(7 + next() % (trailer - 7), 40);
    Outcome a = RunWithRoom(damaged, 0);
    Outcome b = RunWithRoom(damaged, 512);
    ASSERT_EQ(b.exitCode, a.exitCode) << "round " << round;
    ASSERT_EQ(b.commands, a.commands) << "round " << round;
    ASSERT_EQ(b.out, a.out) << "round " << round;
  }
}

}  // namespace
