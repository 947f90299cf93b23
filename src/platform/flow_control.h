// Flow control done by the device driver (--flow): none (the program's own XON/XOFF
// toward the sender works either way), RTS/CTS (termios CRTSCTS), or XON/XOFF by the
// kernel in both directions (IXON | IXOFF).
#pragma once
#include <optional>
#include <string>

namespace corvane {

enum class FlowControl { None, RtsCts, XonXoff };

// "none", "rtscts", "xonxoff" (any case); none for any other text.
std::optional<FlowControl> parseFlowControl(const std::string& text);
// The name the command line takes: "none", "rtscts", "xonxoff".
const char* flowControlName(FlowControl flow);

}  // namespace corvane
