/*
 * Moves bytes from the terminal into the decoder and hands out keys one at a time. pollKey drains
 * what is decoded before it looks at the descriptor again through service. End of file or a
 * lasting read error sets ended_; reading stops then, but keys already decoded still come out.
 */
#include "platform/terminal_keyboard.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace corvane {

KeyDecoder::Encoding terminalEncoding() {
  // A separate locale object leaves the process's own locale untouched.
  if (locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0;
    freelocale(user);
    return utf8 ? KeyDecoder::Encoding::Utf8 : KeyDecoder::Encoding::EightBit;
  }
  // A locale that is not installed here still tells what the terminal sends: judge
  // by its name, as the C library would have chosen it.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  std::string lower;
  for (const char* c = name ? name : ""; *c; ++c) {
    // Lower case without hyphens lets "en_US.UTF-8" and "en_US.utf8" both match below.
    if (*c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return lower.find(".utf8") != std::string::npos ? KeyDecoder::Encoding::Utf8 : KeyDecoder::Encoding::EightBit;
}

std::optional<Key> TerminalKeyboard::pollKey() {
  if (auto key = nextKey()) return key;
  const Micros now = clock_.now();
  if (now - lastLook_ < kLookInterval) return std::nullopt;
  // Set even when the look finds nothing: after one at 5,000 microseconds, a call at 5,999 skips
  // the descriptor and one at 6,000 reads.
  lastLook_ = now;
  service();
  return nextKey();
}

std::optional<Key> TerminalKeyboard::nextKey() {
  if (decoder_.empty()) return std::nullopt;  // most of the time: no need to ask the clock
  while (auto event = decoder_.next(clock_.now())) {
    if (const Key* key = std::get_if<Key>(&*event)) return *key;
    const char32_t character = std::get<Refused>(*event).character;
    if (passCharacters_ && character != KeyDecoder::kMalformed) return Key{false, 0, character};
    bell_.ring();
  }
  return std::nullopt;
}

void TerminalKeyboard::service() {
  if (ended_) return;
  struct pollfd p {fd_, POLLIN, 0};
  // The zero timeout keeps read from blocking on a descriptor in blocking mode. A hang-up also
  // makes poll return above 0, so read gets to see it.
  if (poll(&p, 1, 0) <= 0) return;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(ByteView(buf, static_cast<std::size_t>(n)), clock_.now());
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    ended_ = true;
  }
}

}  // namespace corvane
