/*
 * Appends level-4 MAT variables to a byte buffer, each as a Header followed by its values column
 * by column.
 */
#include "output/MatFile.h"

namespace kelvora::output {

void MatFileWriter::Header(const std::string& name, int type, int rows, int columns) {
  out_.I32(type);
  out_.I32(rows);
  out_.I32(columns);
  out_.I32(0);
  // The name's length counts the zero byte written after it.
  out_.I32(static_cast<std::int32_t>(name.size() + 1));
  out_.Text(name);
  out_.U8(0);
}

void MatFileWriter::Scalar(const std::string& name, double value) {
  Header(name, 0, 1, 1);
  out_.F64(value);
}

void MatFileWriter::Text(const std::string& name, const std::string& bytes) {
  Header(name, 1, 1, static_cast<int>(bytes.size()));
  // Each byte is sign-extended, so byte values 128 to 255 are stored as -128 to -1.
  for (char c : bytes) out_.F64(static_cast<double>(static_cast<signed char>(c)));
}

void MatFileWriter::SingleColumns(const std::string& name, int rows, const std::vector<std::span<const float>>& columns) {
  Header(name, 10, rows, static_cast<int>(columns.size()));
  for (const std::span<const float>& column : columns) {
    // A column shorter than `rows` is padded with zeros; a longer one is cut at `rows`.
    for (int i = 0; i < rows; ++i) out_.F32(i < static_cast<int>(column.size()) ? column[static_cast<std::size_t>(i)] : 0.0f);
  }
}

}  // namespace kelvora::output
