// The VT220/xterm emulation: what Linux programs send with TERM=vt220, xterm,
// xterm-256color or linux, read as UTF-8 by libvterm's state layer and drawn straight
// into rows 1-24 of the session's screen (row 25 stays the program's). Scrolling
// regions, insert and delete, the DEC line-drawing set, the cursor-key and autowrap
// modes, SGR (bright, 256 and direct colours brought to the nearest of the PC's
// sixteen) and the answers to the host's requests all come from libvterm; the
// alternate screen is a plain clear.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulation/emulation_host.h"
#include "session/terminal_emulation.h"

struct VTerm;
struct VTermState;

namespace corvane {

class Vt220Terminal : public TerminalEmulation {
 public:
  // Shown for a character the screen cannot show in one cell (outside the Basic
  // Multilingual Plane, or two cells wide); CP437 readers see kStandIn.
  static constexpr char16_t kPlaceholder = u'\uFFFD';
  static constexpr std::uint8_t kStandIn = '?';
  // Kinds of answer one run of received bytes may draw at most (one of each).
  static constexpr std::size_t kMaxAnswerKinds = 8;

  explicit Vt220Terminal(Terminal terminal);
  ~Vt220Terminal() override;
  Vt220Terminal(const Vt220Terminal&) = delete;
  Vt220Terminal& operator=(const Vt220Terminal&) = delete;

  void receive(ByteView bytes) override;
  Bytes cursorKey(CursorKey key) const override;
  void cycleTerminalType() override {}
  void setColumns(int width) override;
  std::optional<Bytes> keyText(Key key) const override;
  Bytes functionKeyText(Key key) const override;

  // Taken over from another emulation: the cursor stays where the screen has it.
  void takeOver();

  // The pen as libvterm sets it, and the colour it is drawn in.
  struct Pen {
    int foreground = -1, background = -1;  // PC colours 0-15; -1: the settings' colour
    bool bold = false, blink = false, reverse = false;
  };

 private:
  friend struct Vt220Callbacks;
  Colour penColour() const;
  void penChanged();
  Colour blankColour() const;
  void syncCursor();
  Bytes keyOutput(int key, int modifiers) const;
  void answer(const char* bytes, std::size_t length);

  Terminal terminal_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  Pen pen_;
  Colour colour_{};  // penColour() as last worked out
  int rows_ = 24, columns_ = 80;
  int shownRow_ = 1, shownColumn_ = 1;  // where this engine last put the cursor
  bool cursorVisible_ = true;
  // The column switch (CSI ? 3 h or l), which libvterm passes over: read here as the
  // bytes go by, it clears the screen and homes the cursor as a VT100's does.
  struct ColumnSwitchScan {
    enum class At { Text, Escape, Csi, Parameters } at = At::Text;
    int parameter = 0;
    bool three = false;
    // True when `byte` ends a column switch.
    bool ends(char byte);
  } columnSwitch_;
  // libvterm keeps 16 parameters of a control sequence and overruns its memory on more:
  // the ones past the 16th are dropped here, the sequence kept otherwise.
  struct ParameterCap {
    static constexpr int kKept = 16;
    bool inParameters = false;
    int separators = 0;
    // The bytes as libvterm may take them: `bytes` itself, or `scratch` holding them
    // without the parameters past the 16th.
    ByteView filter(ByteView bytes, Bytes& scratch);
  } parameterCap_;
  Bytes capped_;
  mutable Bytes* keyOut_ = nullptr;  // set while a key's text is asked of libvterm
  Bytes answers_;                    // the run's answers, sent once it is read
  std::vector<std::string> answeredKinds_;
};

}  // namespace corvane
