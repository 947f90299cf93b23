#include "platform/key_decoder.h"

#include <array>
#include <vector>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace corvane {
namespace {

constexpr std::uint8_t kEsc = 27;

// The PC scan codes of one key: plain and with Shift, Ctrl, Alt (0: the PC has none).
struct Codes {
  std::uint8_t plain, shift = 0, ctrl = 0, alt = 0;
};

constexpr Codes kUp{scan::Up}, kDown{scan::Down}, kLeft{scan::Left, 0, scan::CtrlLeft},
    kRight{scan::Right, 0, scan::CtrlRight};
constexpr Codes kHome{scan::Home, 0, scan::CtrlHome}, kEnd{scan::End, 0, scan::CtrlEnd},
    kPgUp{scan::PgUp, scan::ShiftPgUp, scan::CtrlPgUp}, kPgDn{scan::PgDn, 0, scan::CtrlPgDn};
constexpr Codes kIns{scan::Ins}, kDel{scan::Del}, kBackTab{scan::ShiftTab};

constexpr Codes functionKey(int n) {  // F1-F10
  return Codes{scan::function(n), scan::shiftFunction(n), scan::ctrlFunction(n), scan::altFunction(n)};
}

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::optional<Modifiers> xtermModifiers(int m) {
  if (m < 1 || m > 16) return std::nullopt;
  int bits = m - 1;
  return Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// As the PC keyboard: Alt wins over Ctrl over Shift; a modifier the key has no code
// for is passed over.
std::uint8_t resolve(const Codes& codes, Modifiers mods) {
  if (mods.alt && codes.alt) return codes.alt;
  if (mods.ctrl && codes.ctrl) return codes.ctrl;
  if (mods.shift && codes.shift) return codes.shift;
  return codes.plain;
}

// Keys that end in a letter: ESC [ X, ESC O X, ESC [ 1 ; m X.
const Codes* letterKey(std::uint8_t final) {
  static const Codes f1 = functionKey(1), f2 = functionKey(2), f3 = functionKey(3), f4 = functionKey(4);
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': return &f1;
    case 'Q': return &f2;
    case 'R': return &f3;
    case 'S': return &f4;
    case 'Z': return &kBackTab;
    default: return nullptr;
  }
}

// Keys of the form ESC [ n ~, and whether the terminal sends the key's Shift form
// under that number (F11-F20 standing for Shift-F1 to Shift-F10).
struct TildeKey {
  Codes codes;
  bool shifted = false;
};

std::optional<TildeKey> tildeKey(int n) {
  switch (n) {
    case 1: case 7: return TildeKey{kHome};
    case 2: return TildeKey{kIns};
    case 3: return TildeKey{kDel};
    case 4: case 8: return TildeKey{kEnd};
    case 5: return TildeKey{kPgUp};
    case 6: return TildeKey{kPgDn};
    default: break;
  }
  // F1-F5 are 11-15, F6-F10 17-21; F11-F20 (23-26, 28-29, 31-34) are Shift-F1..F10.
  static constexpr std::array<int, 10> plainF = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  static constexpr std::array<int, 10> shiftF = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 10; ++i) {
    if (plainF[i] == n) return TildeKey{functionKey(i + 1)};
    if (shiftF[i] == n) return TildeKey{functionKey(i + 1), true};
  }
  return std::nullopt;
}

// The keypad in application mode: ESC O and a letter for each character.
std::optional<std::uint8_t> keypadChar(std::uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<std::uint8_t>('0' + (final - 'p'));
  switch (final) {
    case 'M': return 13;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return std::nullopt;
  }
}

// Alt and a character, as the PC's scan codes have them.
std::optional<std::uint8_t> altScan(std::uint8_t b) {
  if (scan::Code code = scan::altOf(static_cast<char>(b))) return code;
  return std::nullopt;
}

// Numeric parameters "n;m": an empty one is -1; nullopt when anything else is there
// (private markers, sub-parameters, intermediates), which no key of ours uses.
std::optional<std::vector<int>> parameters(ByteView text) {
  std::vector<int> out;
  if (text.empty()) return out;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 9999);
    } else {
      return std::nullopt;
    }
  }
  out.push_back(value);
  return out;
}

}  // namespace

void KeyDecoder::feed(ByteView bytes, Micros now) {
  if (waiting() && now >= deadline_) settle();
  for (char c : bytes) consume(static_cast<std::uint8_t>(c), now);
}

std::optional<KeyEvent> KeyDecoder::next(Micros now) {
  if (waiting() && now >= deadline_) settle();
  if (events_.empty()) return std::nullopt;
  KeyEvent e = events_.front();
  events_.pop_front();
  return e;
}

std::optional<Micros> KeyDecoder::deadline() const {
  if (!waiting()) return std::nullopt;
  return deadline_;
}

// NUL (Ctrl-@, Ctrl-Space) is the extended key 3 on the PC, never a NUL byte.
void KeyDecoder::plain(std::uint8_t b) {
  if (b == 0) {
    events_.push_back(Key::scan(scan::CtrlAt));
  } else {
    events_.push_back(Key::byte(b == 127 ? 8 : b));
  }
}

void KeyDecoder::settle() {
  if (utf8Left_ > 0) {
    events_.push_back(Refused{kMalformed});
    utf8Left_ = 0;
    return;
  }
  if (pending_ == "\x1b") {
    events_.push_back(Key::byte(kEsc));
  } else if (pending_ == "\x1bO") {
    events_.push_back(Key::scan(*altScan('O')));
  } else if (pending_ == "\x1b[") {
    events_.push_back(Key::byte(kEsc));
    events_.push_back(Key::byte('['));
  }
  pending_.clear();
  overlong_ = false;
}

// The lead byte tells how many continuation bytes follow; C0, C1 and F5-FF never lead
// (they would give overlong forms or code points past U+10FFFF).
void KeyDecoder::startCharacter(std::uint8_t lead, Micros now) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8Left_ = 1;
    utf8Bits_ = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8Left_ = 2;
    utf8Bits_ = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8Left_ = 3;
    utf8Bits_ = lead & 0x07u;
  } else {
    events_.push_back(Refused{kMalformed});
    return;
  }
  utf8Lead_ = lead;
  deadline_ = now + kEscapePause;
}

void KeyDecoder::continueCharacter(std::uint8_t b, Micros now) {
  // After E0, F0 the shortest forms only; after ED no surrogates; after F4 nothing past U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  if (utf8Lead_ == 0xE0) low = 0xA0;
  if (utf8Lead_ == 0xED) high = 0x9F;
  if (utf8Lead_ == 0xF0) low = 0x90;
  if (utf8Lead_ == 0xF4) high = 0x8F;
  if (b < low || b > high) {
    settle();
    consume(b, now);
    return;
  }
  utf8Lead_ = 0;
  utf8Bits_ = (utf8Bits_ << 6) | (b & 0x3Fu);
  deadline_ = now + kEscapePause;
  if (--utf8Left_ == 0) character(utf8Bits_);
}

void KeyDecoder::character(char32_t c) {
  if (auto code = cp437Code(c)) {
    events_.push_back(Key::byte(*code));
  } else {
    events_.push_back(Refused{c});
  }
}

void KeyDecoder::consume(std::uint8_t b, Micros now) {
  if (utf8Left_ > 0) {
    continueCharacter(b, now);
    return;
  }
  if (pending_.empty()) {
    if (b == kEsc) {
      pending_.assign(1, static_cast<char>(kEsc));
      deadline_ = now + kEscapePause;
    } else if (b >= 0x80 && encoding_ == Encoding::Utf8) {
      startCharacter(b, now);
    } else {
      plain(b);
    }
    return;
  }
  if (pending_.size() == 1) {
    if (b == '[' || b == 'O') {
      pending_ += static_cast<char>(b);
      deadline_ = now + kEscapePause;
    } else if (auto scan = altScan(b)) {
      pending_.clear();
      events_.push_back(Key::scan(*scan));
    } else {
      settle();
      consume(b, now);
    }
    return;
  }
  const bool csi = pending_[1] == '[';
  if (pending_ == "\x1b[[") {  // the Linux console's F1-F5: ESC [ [ A..E
    if (b >= 0x40 && b <= 0x7E) {
      pending_.clear();
      if (b >= 'A' && b <= 'E') events_.push_back(Key::scan(functionKey(b - 'A' + 1).plain));
    } else {
      settle();
      consume(b, now);
    }
    return;
  }
  if (csi && pending_.size() == 2 && b == '[') {
    pending_ += '[';
    deadline_ = now + kEscapePause;
    return;
  }
  // rxvt ends its Shift forms with "$", which is otherwise an intermediate byte.
  const bool final = (b >= 0x40 && b <= 0x7E) || (csi && b == '$');
  const bool inner = (b >= 0x30 && b <= 0x3F) || (csi && b >= 0x20 && b <= 0x2F && b != '$');
  if (inner) {
    if (pending_.size() < kMaxSequence) {
      pending_ += static_cast<char>(b);
    } else {
      overlong_ = true;
    }
    deadline_ = now + kEscapePause;
  } else if (final) {
    if (!overlong_) finish(b);
    pending_.clear();
    overlong_ = false;
  } else {
    settle();
    consume(b, now);
  }
}

void KeyDecoder::finish(std::uint8_t final) {
  const bool csi = pending_[1] == '[';
  auto params = parameters(ByteView(pending_).substr(2));
  if (!params) return;
  const std::vector<int>& p = *params;

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (!csi || p.empty() || p.size() > 2) return;
    // xterm's F12 alone is the PC's F12 (with a modifier it is Shift-F2 and that one).
    if (final == '~' && p.size() == 1 && p[0] == 24) {
      events_.push_back(Key::scan(scan::F12));
      return;
    }
    auto key = tildeKey(p[0]);
    if (!key) return;
    auto mods = xtermModifiers(p.size() == 2 && p[1] >= 0 ? p[1] : 1);
    if (!mods) return;
    if (final == '^' || final == '@') mods->ctrl = true;
    if (final == '$' || final == '@' || key->shifted) mods->shift = true;
    events_.push_back(Key::scan(resolve(key->codes, *mods)));
    return;
  }

  if (!csi && p.empty()) {
    if (auto ch = keypadChar(final)) {
      events_.push_back(Key::byte(*ch));
      return;
    }
  }

  // rxvt: ESC [ a..d are Shift-arrows, ESC O a..d Ctrl-arrows.
  if (final >= 'a' && final <= 'd' && p.empty()) {
    const Codes* arrow = letterKey(static_cast<std::uint8_t>(final - 'a' + 'A'));
    events_.push_back(Key::scan(resolve(*arrow, csi ? Modifiers{true, false, false} : Modifiers{false, true, false})));
    return;
  }

  const Codes* key = letterKey(final);
  if (!key) return;
  // No parameter, the modifier alone (ESC O 5 P, as older terminals send), or 1;m.
  int m = 1;
  if (p.size() == 1) {
    m = p[0] < 0 ? 1 : p[0];
  } else if (p.size() == 2) {
    if (p[0] > 1) return;
    m = p[1] < 0 ? 1 : p[1];
  } else if (p.size() > 2) {
    return;
  }
  auto mods = xtermModifiers(m);
  if (!mods) return;
  events_.push_back(Key::scan(resolve(*key, *mods)));
}

}  // namespace corvane
