/*
 * Checks how an input word is parsed from text and read from disk by DigitalInputFile. One decimal
 * or hex number with optional surrounding whitespace parses; anything else gives -1. A missing
 * path, or a folder where the file should be, reads as kNoInputReading.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "daq/DigitalInputFile.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

TEST(DigitalInputFile, ANumberFromAFileOrNoReading) {
  struct Case {
    const char* text;
    int word;
  } cases[] = {{"5\n", 5}, {"0x3f\r\n", 0x3F}, {" 7 ", 7}, {"", -1}, {"x", -1}, {"-1", -1},
               {"65536", -1}, {"3 4", -1}, {"99999999999999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(ParseInputWord(c.text), c.word) << c.text;
  test::TempFolder root;
  DigitalInputFile file((root.path() / "in").string());
  EXPECT_EQ(file.InputWord(), kNoInputReading);   // missing
  test::WriteBytes(root.path() / "in", "3");
  EXPECT_EQ(file.InputWord(), 3);
  test::WriteBytes(root.path() / "in", "12");     // another size: read again
  EXPECT_EQ(file.InputWord(), 12);
  std::filesystem::remove(root.path() / "in");
  std::filesystem::create_directory(root.path() / "in");
  EXPECT_EQ(file.InputWord(), kNoInputReading);
}

}  // namespace
}  // namespace kelvora::daq
