// The printer's line width: a CR LF goes in before a character that would stand past
// it, so a line of exactly that many characters and its own CR LF give no empty line.
#pragma once
#include "platform/bytes.h"

namespace corvane {

class PrintWidth {
 public:
  static constexpr int kNoLimit = 255;
  static constexpr int kDefault = 80;

  explicit PrintWidth(int width) : width_(width) {}
  // Appends the bytes to `out` with the line breaks the width asks for; CR and LF
  // start the count again.
  void apply(ByteView bytes, Bytes& out) {
    for (char c : bytes) {
      if (c == '\r' || c == '\n') {
        column_ = 0;
      } else {
        if (width_ != kNoLimit && column_ == width_) {
          out += "\r\n";
          column_ = 0;
        }
        ++column_;
      }
      out += c;
    }
  }

 private:
  int width_;
  int column_ = 0;
};

}  // namespace corvane
