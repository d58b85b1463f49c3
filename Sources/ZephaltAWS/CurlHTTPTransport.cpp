#include "ZephaltAWS/CurlHTTPTransport.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ZephaltAWS/CurlErrors.h"
#include "ZephaltAWS/CurlTransfer.h"

namespace zephalt {

namespace {

using curl::Clock;

// Idle multi handles kept for reuse; each holds the kept-alive connections of its last transfers.
constexpr std::size_t maxIdleHandles = 16;
// Longest sleep between two checks of the idle time-out while nothing happens on the sockets.
constexpr auto longestPoll = std::chrono::milliseconds(250);

void initialiseLibcurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  });
}


// Keeps an easy handle in a multi handle for one transfer.
class Attachment {
 public:
  Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) throw std::runtime_error("libcurl refused a transfer");
  }
  ~Attachment() { curl_multi_remove_handle(multi_, easy_); }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

 private:
  CURLM* multi_;
  CURL* easy_;
};

// The result of a finished transfer, once libcurl reports it.
std::optional<CURLcode> finishedResult(CURLM* multi) {
  int pending = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return std::nullopt;
}

// Runs the transfer until libcurl finishes it, the token is stopped, or no byte moved for the idle
// time-out. Returns libcurl's result; throws `TransportError` for a stop or an idle time-out.
CURLcode drive(CURLM* multi, curl::Transfer& transfer, std::chrono::milliseconds idleTimeout,
               const std::stop_token& stop) {
  std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) throw std::runtime_error("libcurl transfer failed");
    if (auto result = finishedResult(multi)) return *result;
    if (transfer.callbackError()) return CURLE_WRITE_ERROR;
    if (stop.stop_requested()) throw TransportError(TransportError::Code::cancelled, "cancelled");
    const auto idleFor = Clock::now() - transfer.lastActivity();
    if (idleFor >= idleTimeout)
      throw TransportError(TransportError::Code::timedOut, "no data moved within the time-out");
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(idleTimeout - idleFor);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(remaining, longestPoll).count()), nullptr);
  }
}

}  // namespace

class CurlHTTPTransport::Pool {
 public:
  // Nested rather than file-local: a member of the transport's class must not have a type of
  // internal linkage.
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

  MultiHandle acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        MultiHandle handle = std::move(idle_.back());
        idle_.pop_back();
        return handle;
      }
    }
    MultiHandle handle(curl_multi_init());
    if (!handle) throw std::bad_alloc();
    return handle;
  }

  void release(MultiHandle handle) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < maxIdleHandles) idle_.push_back(std::move(handle));
  }

 private:
  std::mutex mutex_;
  std::vector<MultiHandle> idle_;
};

CurlHTTPTransport::CurlHTTPTransport() : pool_(std::make_unique<Pool>()) { initialiseLibcurlOnce(); }

CurlHTTPTransport::~CurlHTTPTransport() = default;

CurlHTTPTransport& CurlHTTPTransport::shared() {
  static CurlHTTPTransport transport;
  return transport;
}

HTTPResponse CurlHTTPTransport::send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver,
                                     const std::function<void(const HTTPResponse& head)>& statusKnown) {
  if (stop.stop_requested()) throw TransportError(TransportError::Code::cancelled, "cancelled");
  curl::Transfer transfer(request, receiver, statusKnown);
  Pool::MultiHandle multi = pool_->acquire();
  CURLcode result;
  {
    // When `drive` throws (a stop, the idle time-out) the handle is dropped, not pooled: its
    // transfer was abandoned half-way.
    Attachment attachment(multi.get(), transfer.handle());
    result = drive(multi.get(), transfer, std::max(request.idleTimeout, std::chrono::milliseconds(1)), stop);
  }
  pool_->release(std::move(multi));
  if (auto error = transfer.callbackError()) std::rethrow_exception(error);
  if (result != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(transfer.handle(), CURLINFO_OS_ERRNO, &osErrno);
    throw curl::transportError(result, osErrno, transfer.errorText());
  }
  return transfer.takeResponse();
}

}  // namespace zephalt
