#include "platform/line_by_device.h"

#include "platform/line_spec.h"

namespace corvane {

void LineByDevice::openLine(ByteView spec) {
  // A malformed specification fails here, before either line is touched.
  SerialLine* wanted = parseLineSpec(spec).builtInModem ? &modem_ : &device_;
  if (wanted != chosen_) {
    chosen_->closeLine();
    if (watching_) {
      chosen_->watchCarrier(false);
      wanted->watchCarrier(true);
    }
  }
  chosen_ = wanted;
  chosen_->openLine(spec);
}

}  // namespace corvane
