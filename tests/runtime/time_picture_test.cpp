#include "runtime/time_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Format(const std::string& picture, int h, int m, int s) {
  Text p, out;
  TextSet(&p, reinterpret_cast<const uint8_t*>(picture.data()), static_cast<int>(picture.size()));
  FormatTimePicture(&p, h * 3600 + m * 60 + s, &out);
  return std::string(reinterpret_cast<const char*>(out.ch), out.len);
}

TEST(TimePicture, FormatsFieldsAndClock) {
  struct Case {
    const char* picture;
    int h, m, s;
    const char* expected;
  };
  const Case cases[] = {
      {"hh:mm:ss te", 9, 5, 3, "09:05:03 am"},
      {"hh:mm:ss te", 0, 5, 9, "12:05:09 am"},
      {"hh:mm:ss te", 12, 0, 0, "12:00:00 pm"},
      {"hh:mm:ss te", 13, 7, 0, "01:07:00 pm"},
      {"hh:mm:ss te", 23, 59, 59, "11:59:59 pm"},
      {"hh:mm:ss te", 11, 59, 59, "11:59:59 am"},
      {"HH:mm", 9, 5, 0, " 9:05"},           // no t: 24-hour clock, capital pads with blanks
      {"HH:mm", 21, 5, 0, "21:05"},
      {"hHh", 7, 0, 0, "0 7"},               // a field runs over both cases; each letter decides its padding
      {"HhH", 7, 0, 0, "H07"},               // ... from the first small letter on
      {"HHh", 5, 0, 0, "HH5"},               // the field starts at the first small letter
      {"m", 0, 45, 0, "5"},                  // too many digits: the last ones show
      {"sss", 0, 0, 0, "000"},
      {"ss:SS", 0, 0, 7, "07:SS"},           // only the first field of a letter is filled
      {"Time hh", 9, 5, 3, "Ti5e 09"},       // letters of plain words are fields too
      {"e t", 15, 0, 0, "m p"},              // the first e anywhere takes the m
      {"t", 0, 0, 0, "a"},
      {"hh te", 12, 30, 0, "12 pm"},
      {"<>:<>", 10, 0, 0, "<>:<>"},
      {"", 10, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.picture, c.h, c.m, c.s), c.expected) << c.picture << " at " << c.h << ":" << c.m << ":" << c.s;
}

TEST(TimePicture, PictureIsCutTo40Characters) {
  std::string picture = std::string(39, '-') + "hh";
  EXPECT_EQ(Format(picture, 8, 0, 0), std::string(39, '-') + "8");
}

}  // namespace
