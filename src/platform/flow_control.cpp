/*
 * Converts between flow control settings and their command-line names; parsing compares with what
 * flowControlName() returns, so each spelling stands in one place and the two directions cannot
 * differ.
 */
#include "platform/flow_control.h"

#include <strings.h>

namespace corvane {

std::optional<FlowControl> parseFlowControl(const std::string& text) {
  for (const FlowControl flow : {FlowControl::None, FlowControl::RtsCts, FlowControl::XonXoff})
    if (::strcasecmp(text.c_str(), flowControlName(flow)) == 0) return flow;
  return std::nullopt;
}

const char* flowControlName(FlowControl flow) {
  switch (flow) {
    case FlowControl::RtsCts:
      return "rtscts";
    case FlowControl::XonXoff:
      return "xonxoff";
    case FlowControl::None:
      break;
  }
  return "none";
}

}  // namespace corvane
