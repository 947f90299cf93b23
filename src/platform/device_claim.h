// The open descriptor of a serial device held for this process alone: flock() on it,
// which picocom and tio take and look for, and TIOCEXCL, with which the kernel refuses
// any further open (except to a privileged process).
#pragma once
#include <string>

namespace corvane {

// Throws DeviceInUse, naming the holder where /proc/locks tells it, when another
// descriptor holds the device's flock.
void claimDevice(int fd, const std::string& device);
// Before the descriptor is closed: further opens are allowed again (the flock goes
// with the descriptor).
void unclaimDevice(int fd);

}  // namespace corvane
