// A host name looked up without stopping the program: getaddrinfo_a answers on a
// thread of glibc's, which only makes an eventfd readable, so the answer is seen by the
// program's own poll().
#pragma once
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct SocketAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = 0;
};

class NameLookup {
 public:
  NameLookup() = default;
  ~NameLookup() { cancel(); }
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Starts looking up host and port (digits); false when the lookup could not start.
  bool start(const std::string& host, const std::string& port);
  bool pending() const { return request_ != nullptr; }
  // Readable once the answer is in; -1 when no lookup is under way.
  int descriptor() const;
  // The addresses once the answer is in (empty: the name is unknown), and the lookup
  // is over; none while it is still under way.
  std::optional<std::vector<SocketAddress>> answer();
  // Forgets a lookup under way; its thread finishes on its own.
  void cancel();

 private:
  struct Request;
  Request* request_ = nullptr;
};

}  // namespace corvane
