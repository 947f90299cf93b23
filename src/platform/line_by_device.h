// The serial line the program gets on Linux: a tty device through termios, or the
// built-in modem for "MODEM:", chosen by the device text each time the line is opened.
#pragma once
#include "platform/serial_line.h"

namespace corvane {

class LineByDevice final : public SerialLine {
 public:
  LineByDevice(SerialLine& device, SerialLine& modem) : device_(device), modem_(modem), chosen_(&device) {}

  void openLine(ByteView spec) override;
  void closeLine() override { chosen_->closeLine(); }
  bool isOpen() const override { return chosen_->isOpen(); }
  void sendBytes(ByteView bytes) override { chosen_->sendBytes(bytes); }
  std::size_t pendingCount() override { return chosen_->pendingCount(); }
  Bytes receiveBytes(std::size_t n) override { return chosen_->receiveBytes(n); }
  std::size_t freeSpace() override { return chosen_->freeSpace(); }
  bool transmitterEmpty() override { return chosen_->transmitterEmpty(); }
  void sendBreak() override { chosen_->sendBreak(); }
  void set450() override { chosen_->set450(); }
  int descriptor() const override { return chosen_->descriptor(); }
  bool wantsInput() const override { return chosen_->wantsInput(); }
  bool wantsOutput() const override { return chosen_->wantsOutput(); }
  void service() override { chosen_->service(); }
  std::optional<Micros> serviceDeadline() const override { return chosen_->serviceDeadline(); }
  Bytes flowControlText() const override { return chosen_->flowControlText(); }
  // Kept across a change of device: the watch belongs to the line the program uses.
  void discardUnsent() override { chosen_->discardUnsent(); }
  void watchCarrier(bool on) override {
    watching_ = on;
    chosen_->watchCarrier(on);
  }

 private:
  SerialLine& device_;
  SerialLine& modem_;
  SerialLine* chosen_;
  bool watching_ = false;
};

}  // namespace corvane
