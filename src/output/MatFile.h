#pragma once
// Variables of a level-4 MAT file, little-endian, in the order they are added: a
// 20-byte header of five 32-bit numbers (type, rows, columns, imaginary flag, name length
// with its zero), the zero-terminated name, then the data column by column.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "output/ByteWriter.h"

namespace kelvora::output {

class MatFileWriter {
 public:
  // Type 0: one double.
  void Scalar(const std::string& name, double value);
  // Type 1: 1 row by the text's length, each byte stored as a double of its signed value.
  void Text(const std::string& name, const std::string& bytes);
  // Type 10 (single precision): rows by columns.size(), each column `rows` long.
  void SingleColumns(const std::string& name, int rows, const std::vector<std::span<const float>>& columns);

  std::vector<std::uint8_t> Take() { return out_.Take(); }

 private:
  void Header(const std::string& name, int type, int rows, int columns);

  ByteWriter out_;
};

}  // namespace kelvora::output
