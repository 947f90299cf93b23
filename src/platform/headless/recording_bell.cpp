/*
 * Notes the clock's time at each ring; nothing sounds.
 */
#include "platform/headless/recording_bell.h"

namespace corvane {

void RecordingBell::ring() { times_.push_back(clock_.now()); }

}  // namespace corvane
