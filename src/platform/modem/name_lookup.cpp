/*
 * Runs one getaddrinfo_a request at a time and copies its results into SocketAddress values.
 * start() hands glibc a heap-allocated Request, whose eventfd the notification makes readable;
 * answer() then collects the addresses. Both answer() and cancel() give up the program's hold and
 * null request_, and start() cancels whatever is still pending.
 */
#include "platform/modem/name_lookup.h"

#include <netdb.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace corvane {

// Shared by the program and glibc's notifying thread; whichever lets go last frees it,
// so a lookup given up while under way is never waited for.
struct NameLookup::Request {
  std::string host, port;
  addrinfo hints{};
  gaicb block{};
  int done = -1;  // eventfd
  std::atomic<int> holders{2};

  void release() {
    // fetch_sub returns the count before subtracting: the first release sees 2 and returns, the
    // second sees 1 and frees.
    if (holders.fetch_sub(1) != 1) return;
    if (block.ar_result) freeaddrinfo(block.ar_result);
    ::close(done);
    delete this;
  }
  static void notified(sigval value) {
    auto* request = static_cast<Request*>(value.sival_ptr);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(request->done, &one, sizeof one);
    // Only after the write, since letting go may close the eventfd and free the request.
    request->release();
  }
};

bool NameLookup::start(const std::string& host, const std::string& port) {
  cancel();
  auto* r = new Request;
  r->host = host;
  r->port = port;
  r->hints.ai_family = AF_UNSPEC;
  r->hints.ai_socktype = SOCK_STREAM;
  r->hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  // glibc reads these pointers while the lookup runs, so they point into the request's own
  // strings, not the caller's.
  r->block.ar_name = r->host.c_str();
  r->block.ar_service = r->port.c_str();
  r->block.ar_request = &r->hints;
  r->done = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (r->done < 0) {
    delete r;
    return false;
  }
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD;
  event.sigev_notify_function = &Request::notified;
  event.sigev_value.sival_ptr = r;
  gaicb* list[] = {&r->block};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, &event) != 0) {
    ::close(r->done);
    delete r;
    return false;
  }
  request_ = r;
  return true;
}

int NameLookup::descriptor() const { return request_ ? request_->done : -1; }

std::optional<std::vector<SocketAddress>> NameLookup::answer() {
  if (!request_) return std::vector<SocketAddress>{};
  std::uint64_t count = 0;
  // The eventfd is nonblocking: while its counter is zero the read fails, meaning no answer yet.
  if (::read(request_->done, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return std::nullopt;
  std::vector<SocketAddress> addresses;
  if (gai_error(&request_->block) == 0) {
    for (const addrinfo* a = request_->block.ar_result; a; a = a->ai_next) {
      if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
      SocketAddress s;
      std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
      s.length = a->ai_addrlen;
      s.family = a->ai_family;
      addresses.push_back(s);
    }
  }
  request_->release();
  request_ = nullptr;
  return addresses;
}

void NameLookup::cancel() {
  if (!request_) return;
  // A request taken off glibc's queue before it ran is never notified.
  if (gai_cancel(&request_->block) == EAI_CANCELED) request_->release();
  // The program's own hold: after a successful cancel this takes holders from 1 to 0 and frees the
  // request.
  request_->release();
  request_ = nullptr;
}

}  // namespace corvane
