/*
 * Writes text to a file with CR LF line ends and a closing 0x1a byte.
 */
#include "platform/files.h"

namespace corvane {

void TextFileWriter::writeLine(ByteView line) {
  Bytes out(line);
  out += "\r\n";
  file_->write(out);
}

void TextFileWriter::write(ByteView bytes) { file_->write(bytes); }

void TextFileWriter::close() {
  file_->write("\x1a");
  file_->close();
}

}  // namespace corvane
