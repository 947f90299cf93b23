#include "platform/termios_serial_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/device_claim.h"
#include "platform/device_in_use.h"
#include "platform/exact_speed.h"
#include "platform/failure.h"

namespace corvane {

namespace {

struct StandardSpeed {
  long baud;
  speed_t code;
};

constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const StandardSpeed* standardSpeed(long baud) {
  for (const auto& s : kStandardSpeeds)
    if (s.baud == baud) return &s;
  return nullptr;
}

// Drivers report the rate they can make, which may differ a little from the request;
// within 2% an asynchronous line still works.
bool closeEnough(unsigned reported, long wanted) {
  long difference = static_cast<long>(reported) - wanted;
  return std::abs(difference) * 50 <= wanted;
}

// A device without modem lines or line status (a pseudo-terminal) answers these.
bool unsupported(int error) { return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP; }

// What a device that has gone away (unplugged, its pseudo-terminal's other side closed)
// answers every request with.
bool deviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

[[noreturn]] void failDevice(int error, const std::string& detail) {
  if (deviceGone(error)) failLineLost(detail);
  fail(ErrorCondition::DeviceIoError, detail);
}

std::string errorText(int error) { return std::strerror(error); }

std::string openFailureText(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return path + ": no such device";
    case ENXIO:
    case ENODEV:
    case EIO:
      return path + ": no serial hardware behind this device";
    case EACCES:
    case EPERM:
      return path + ": Permission denied; is your user in the dialout group?";
    default:
      return path + ": " + errorText(error);
  }
}

constexpr tcflag_t kFormatFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

[[noreturn]] void refused(const LineSpec& spec, const std::string& why) {
  fail(ErrorCondition::BadFileName, spec.devicePath + " refuses the line settings: " + why);
}

}  // namespace

unsigned lineFormatFlags(const LineSpec& spec) {
  tcflag_t flags = spec.stopBits == 2 ? CSTOPB : 0;
  switch (spec.dataBits) {
    case 5:
      flags |= CS5;
      break;
    case 6:
      flags |= CS6;
      break;
    case 7:
      flags |= CS7;
      break;
    default:
      flags |= CS8;
  }
  switch (spec.parity) {
    case 'E':
      flags |= PARENB;
      break;
    case 'O':
      flags |= PARENB | PARODD;
      break;
    case 'M':  // with CMSPAR, PARODD makes the parity bit always 1
      flags |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      flags |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  return flags;
}

void TermiosSerialLine::openLine(ByteView text) {
  closeLine();
  LineSpec spec = parseLineSpec(text);
  if (spec.dataBits < 5) refused(spec, "4 data bits");
  // Taken before the device is touched, so that another program's line is left as it is.
  if (lockFile_) lockFile_->take(spec.devicePath);
  int fd = ::open(spec.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (lockFile_) lockFile_->release();
    // Held with TIOCEXCL by another program: the one that holds its flock, if one does.
    if (error == EBUSY) throw DeviceInUse(spec.devicePath, flockHolder(spec.devicePath));
    fail(ErrorCondition::DeviceUnavailable, openFailureText(spec.devicePath, error), error);
  }
  bool hasModemLines = false;
  bool claimed = false;
  try {
    if (lockFile_) {
      claimDevice(fd, spec.devicePath);
      claimed = true;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    hasModemLines = ::ioctl(fd, TIOCMBIS, &lines) == 0;
    termios probe{};
    if (::tcgetattr(fd, &probe) != 0)
      fail(ErrorCondition::DeviceUnavailable, spec.devicePath + ": not a serial device", ENOTTY);
    configure(fd, spec, hasModemLines, flow_);
  } catch (...) {
    // TIOCEXCL is the device's, not the descriptor's: only this open's own is cleared.
    if (claimed) unclaimDevice(fd);
    ::close(fd);
    if (lockFile_) lockFile_->release();
    throw;
  }
  hasModemLines_ = hasModemLines;
  serial_icounter_struct counts{};
  hasCounters_ = ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
  lostSoFar_ = hasCounters_ ? static_cast<unsigned long>(counts.overrun) + static_cast<unsigned long>(counts.buf_overrun) : 0;
  fd_ = fd;
  spec_ = spec;
  queue_.clear();
}

void TermiosSerialLine::configure(int fd, const LineSpec& spec, bool hasModemLines, FlowControl flow) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) refused(spec, errorText(errno));
  ::cfmakeraw(&t);
  // The program does its own XON/XOFF and its own CTS/DSR waits.
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK | IMAXBEL);
  // CIBAUD too: a separate input speed left by an earlier exact speed would survive.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CIBAUD);
  tcflag_t format = lineFormatFlags(spec);
  // A device without modem lines (a pseudo-terminal) holds 8 bits without parity only.
  // Asking it for more makes tcsetattr fail once the rest of the settings is already
  // in place (a second open), so it is asked for what it can hold.
  if (!hasModemLines) format = (format & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cflag |= format | CLOCAL | CREAD | HUPCL;
  // The driver's own flow control, when asked for. cfmakeraw has cleared IXON.
  if (flow == FlowControl::RtsCts) t.c_cflag |= CRTSCTS;
  if (flow == FlowControl::XonXoff) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
  }
  // VMIN 1 makes an empty non-blocking read EAGAIN, so that 0 can only mean a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const StandardSpeed* standard = standardSpeed(spec.baud);
  // An exact speed is set afterwards; B38400 only stands in until then (never B0,
  // which would drop DTR).
  ::cfsetspeed(&t, standard ? standard->code : B38400);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) refused(spec, errorText(errno));
  if (!standard && !setExactSpeed(fd, static_cast<unsigned>(spec.baud))) refused(spec, errorText(errno));

  // tcsetattr succeeds when any part took: only reading back tells.
  termios back{};
  if (::tcgetattr(fd, &back) != 0) refused(spec, errorText(errno));
  if ((back.c_cflag & kFormatFlags) != (t.c_cflag & kFormatFlags)) refused(spec, "parity, data or stop bits");
  if ((back.c_cflag & CRTSCTS) != (t.c_cflag & CRTSCTS)) refused(spec, "RTS/CTS flow control");
  const tcflag_t software = IXON | IXOFF;
  if ((back.c_iflag & software) != (t.c_iflag & software)) refused(spec, "XON/XOFF flow control");
  if (auto speeds = readExactSpeeds(fd)) {
    if (!closeEnough(speeds->output, spec.baud) || !closeEnough(speeds->input, spec.baud))
      refused(spec, std::to_string(spec.baud) + " bit/s");
  }
}

Bytes TermiosSerialLine::flowControlText() const {
  if (fd_ < 0) return {};
  switch (flow_) {
    case FlowControl::RtsCts:
      // A pseudo-terminal takes CRTSCTS and keeps it, but has no wires to signal on.
      return hasModemLines_ ? "RTS/CTS" : "RTS/CTS (no effect: the device has no RTS/CTS lines)";
    case FlowControl::XonXoff:
      return "XON/XOFF (by the device)";
    case FlowControl::None:
      break;
  }
  return {};
}

void TermiosSerialLine::closeLine() {
  if (fd_ < 0) return;
  if (hasModemLines_) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
  }
  // What is discarded here must not turn up after the next open, and close must not
  // wait for output nobody wants any more.
  ::tcflush(fd_, TCIOFLUSH);
  if (lockFile_) unclaimDevice(fd_);
  ::close(fd_);
  fd_ = -1;
  // Once the device is free: a program that finds no lock file can open it at once.
  if (lockFile_) lockFile_->release();
  queue_.clear();
  output_.clear();
  outputStart_ = 0;
  hasModemLines_ = hasCounters_ = false;
  readStopped_ = readFaultPending_ = false;
  readFault_.clear();
  writeFault_.clear();
}

void TermiosSerialLine::requireOpen(const char* operation) const {
  if (fd_ < 0) fail(ErrorCondition::BadFileNumber, std::string(operation) + ": the serial line is not open");
}

void TermiosSerialLine::sendBytes(ByteView bytes) {
  requireOpen("send");
  throwWriteFault();
  if (bytes.empty()) return;
  waitForSignal(TIOCM_CTS, spec_.ctsWaitMs, "Clear To Send");
  waitForSignal(TIOCM_DSR, spec_.dsrWaitMs, "Data Set Ready");
  output_.append(bytes);
  flushOutput();
  throwWriteFault();
  if (queuedOutput() > kOutputLimit) waitForOutputRoom();
}

void TermiosSerialLine::waitForSignal(int signal, int waitMs, const char* name) {
  if (waitMs <= 0 || !hasModemLines_) return;
  const Micros deadline = clock_.now() + static_cast<Micros>(waitMs) * 1000;
  for (;;) {
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) != 0) {
      if (unsupported(errno)) return;
      failDevice(errno, spec_.devicePath + ": modem status: " + errorText(errno));
    }
    if (status & signal) return;
    Micros now = clock_.now();
    if (now >= deadline)
      fail(ErrorCondition::DeviceTimeout, std::string(name) + " not raised within " + std::to_string(waitMs) + " ms");
    // A change of the modem signals wakes no poll(): look again soon.
    idleBeforeLookingAgain(idle_, clock_, deadline);
  }
}

void TermiosSerialLine::waitForOutputRoom() {
  Micros lastProgress = clock_.now();
  while (queuedOutput() > kOutputLimit) {
    std::size_t before = queuedOutput();
    // The idle wait watches the descriptor for room while output waits, and writes.
    idle_.idle(lastProgress + kStalledOutput);
    topUp();
    flushOutput();
    throwWriteFault();
    Micros now = clock_.now();
    if (queuedOutput() < before)
      lastProgress = now;
    else if (now - lastProgress >= kStalledOutput)
      fail(ErrorCondition::DeviceTimeout, spec_.devicePath + " has taken nothing for 10 seconds");
  }
}

void TermiosSerialLine::flushOutput() {
  if (fd_ < 0) return;
  while (queuedOutput() > 0) {
    ssize_t n = ::write(fd_, output_.data() + outputStart_, queuedOutput());
    if (n > 0) {
      outputStart_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
    // The device is gone: what waits can never be sent.
    writeFault_ = spec_.devicePath + ": write: " + errorText(errno);
    output_.clear();
    outputStart_ = 0;
    return;
  }
  if (outputStart_ == output_.size()) {
    output_.clear();
    outputStart_ = 0;
  } else if (outputStart_ >= kOutputLimit) {
    output_.erase(0, outputStart_);
    outputStart_ = 0;
  }
}

void TermiosSerialLine::discardUnsent() {
  output_.clear();
  outputStart_ = 0;
  if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

void TermiosSerialLine::throwWriteFault() {
  if (writeFault_.empty()) return;
  std::string detail = std::move(writeFault_);
  writeFault_.clear();
  // What the other side sent before it went (a cancel, say) is read first: the loss then
  // comes after those bytes, as a read's fault does.
  topUp();
  if (!queue_.empty()) {
    if (!readFaultPending_) readFault_ = std::move(detail);
    readFaultPending_ = true;
    return;
  }
  failLineLost(detail);
}

void TermiosSerialLine::topUp() {
  if (fd_ < 0 || readStopped_ || queue_.size() >= kRefillBelow) return;
  char buffer[ReceiveQueue::kCapacity];
  while (queue_.freeSpace() > 0) {
    ssize_t n = ::read(fd_, buffer, queue_.freeSpace());
    if (n > 0) {
      queue_.push(ByteView(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A hung-up tty reads as end of file, or fails, every time it is asked: stop
    // asking until the line is opened again.
    readFault_ = spec_.devicePath + (n == 0 ? ": the device hung up" : ": read: " + errorText(errno));
    readStopped_ = true;
    readFaultPending_ = true;
    return;
  }
}

void TermiosSerialLine::checkOverrun() {
  if (!hasCounters_) return;
  serial_icounter_struct counts{};
  if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return;
  unsigned long lost = static_cast<unsigned long>(counts.overrun) + static_cast<unsigned long>(counts.buf_overrun);
  if (lost == lostSoFar_) return;
  lostSoFar_ = lost;
  fail(ErrorCondition::CommBufferOverflow, spec_.devicePath + ": received bytes were lost");
}

std::size_t TermiosSerialLine::pendingCount() {
  if (fd_ < 0) return 0;
  topUp();
  checkOverrun();
  // The fault comes after every byte that arrived before it.
  if (readFaultPending_ && queue_.empty()) {
    readFaultPending_ = false;
    failLineLost(readFault_);
  }
  return queue_.size();
}

Bytes TermiosSerialLine::receiveBytes(std::size_t n) {
  topUp();
  return queue_.pop(n);
}

std::size_t TermiosSerialLine::freeSpace() {
  topUp();
  return queue_.freeSpace();
}

bool TermiosSerialLine::transmitterEmpty() {
  if (fd_ < 0) return true;
  flushOutput();
  if (queuedOutput() > 0) return false;
  int status = 0;
  if (::ioctl(fd_, TIOCSERGETLSR, &status) == 0) return (status & TIOCSER_TEMT) != 0;
  int waiting = 0;
  if (::ioctl(fd_, TIOCOUTQ, &waiting) == 0) return waiting == 0;
  return true;
}

void TermiosSerialLine::sendBreak() {
  requireOpen("break");
  flushOutput();
  if (::ioctl(fd_, TIOCSBRK) != 0) {
    if (unsupported(errno)) return;
    failDevice(errno, spec_.devicePath + ": break: " + errorText(errno));
  }
  // The break ends even when the wait is left early (the program is asked to end).
  struct EndBreak {
    int fd;
    ~EndBreak() { ::ioctl(fd, TIOCCBRK); }
  } endBreak{fd_};
  waitUntil(idle_, clock_, clock_.now() + ticksToMicros(3));
}

void TermiosSerialLine::set450() {
  requireOpen("set450");
  if (!setExactSpeed(fd_, 450)) refused(spec_, errorText(errno));
  if (auto speeds = readExactSpeeds(fd_)) {
    if (!closeEnough(speeds->output, 450) || !closeEnough(speeds->input, 450)) refused(spec_, "450 bit/s");
  }
}

bool TermiosSerialLine::wantsInput() const { return fd_ >= 0 && !readStopped_ && queue_.size() < kRefillBelow; }

void TermiosSerialLine::service() {
  topUp();
  flushOutput();
}

}  // namespace corvane
