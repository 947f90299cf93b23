// The XMODEM receiver and sender as the file commands call them. Until they are part
// of the program, an XMODEM transfer ends at once, as if cancelled.
#pragma once
#include "core/session.h"

#if __has_include("transfer/xmodem_receive.h") && __has_include("transfer/xmodem_send.h")
#include "transfer/xmodem_receive.h"
#include "transfer/xmodem_send.h"
#define CORVANE_HAS_XMODEM 1
#else
namespace corvane {
enum class XmodemSendEnd { Ended, Stopped };
inline void receiveXmodem(Session&) {}
inline XmodemSendEnd sendXmodem(Session&) { return XmodemSendEnd::Stopped; }
inline XmodemSendEnd cancelXmodemSend(Session&) { return XmodemSendEnd::Stopped; }
}  // namespace corvane
#endif
