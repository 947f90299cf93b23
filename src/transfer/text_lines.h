// A text file read line by line as the view and delete commands show it: a line ends
// at CR (a LF right after it is skipped), Ctrl-Z or the end of the file ends the text.
#pragma once
#include <optional>

#include "session/session.h"

namespace corvane {

class TextLines {
 public:
  TextLines(Session& session, File& file) : session_(session), file_(file) {}

  bool atEnd();
  // The next line without its end; none at the end of the text.
  std::optional<Bytes> next();

 private:
  // More bytes in the buffer; false at the end of the text (or a read the handler ended).
  bool fill();
  std::optional<char> peek();

  Session& session_;
  File& file_;
  Bytes buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace corvane
