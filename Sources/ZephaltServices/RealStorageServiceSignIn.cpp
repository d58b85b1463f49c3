// Browser sign-ins: the command-line tool's pair, one sign-in at a time, and `signIn`.

#include "ZephaltAWS/AWSCLI.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/ProcessRunner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltServices/RealStorageService.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

AWSCredentials loginWith(const AWSCLI& tool, const std::string& region, std::stop_token stop) {
  if (!tool.isInstalled()) tool.install(stop);
  return tool.login(region, stop);
}

}  // namespace

// MARK: The command-line tool's pair

RealStorageService::SignIn RealStorageService::SignIn::cli(std::shared_ptr<const AWSCLI> tool) {
  return SignIn{
      .login = [tool](const std::string& region, std::stop_token stop) { return loginWith(*tool, region, stop); },
      .forget = [tool] { tool->forgetLogin(); },
  };
}

RealStorageService::SignIn RealStorageService::SignIn::cli(const fs::path& supportDirectory) {
  // The tool is made for each call rather than now: it reads the desktop session's variables,
  // and a service under construction reads nothing.
  class Tool {
   public:
    explicit Tool(fs::path folder) : folder_(std::move(folder)) {}
    AWSCLI make() { return AWSCLI(folder_, runner_, CurlHTTPTransport::shared()); }

   private:
    fs::path folder_;
    SystemProcessRunner runner_;
  };
  auto tool = std::make_shared<Tool>(supportDirectory);
  return SignIn{
      .login = [tool](const std::string& region,
                      std::stop_token stop) { return loginWith(tool->make(), region, stop); },
      .forget = [tool] { tool->make().forgetLogin(); },
  };
}

// MARK: One sign-in at a time

/// The turn of one browser sign-in, given back when it goes. The flag it sets is what other
/// sign-ins wait on, so no mutex is held while the browser sign-in runs.
class RealStorageService::SignInTurn {
 public:
  /// Waits for the running sign-in to finish; throws `OperationCancelled` when `stop` is stopped
  /// first.
  SignInTurn(RealStorageService& service, const std::stop_token& stop) : service_(service) {
    std::unique_lock guard(service_.signInLock_);
    if (!service_.signInDone_.wait(guard, stop, [this] { return !service_.signInRunning_; }))
      throw OperationCancelled();
    service_.signInRunning_ = true;
  }

  /// Takes the turn only when no sign-in runs; `held()` tells.
  struct IfFree {};
  SignInTurn(RealStorageService& service, IfFree) : service_(service) {
    std::lock_guard guard(service_.signInLock_);
    held_ = !service_.signInRunning_;
    if (held_) service_.signInRunning_ = true;
  }

  ~SignInTurn() {
    if (!held_) return;
    {
      std::lock_guard guard(service_.signInLock_);
      service_.signInRunning_ = false;
    }
    // Every waiter looks again: one whose own token was stopped has left, so waking only one
    // could wake nobody who still waits.
    service_.signInDone_.notify_all();
  }

  SignInTurn(const SignInTurn&) = delete;
  SignInTurn& operator=(const SignInTurn&) = delete;

  bool held() const { return held_; }

 private:
  RealStorageService& service_;
  bool held_ = true;
};

AWSCredentials RealStorageService::freshSignIn(std::stop_token stop) {
  SignInTurn turn(*this, stop);
  std::optional<AWSCredentials> credentials;
  std::exception_ptr failure;
  try {
    credentials = signInMethod_.login(endpoints_.region, stop);
  } catch (...) {
    failure = std::current_exception();
  }
  // Forgotten whether the login worked or not; a failure to forget changes nothing for the caller.
  try {
    signInMethod_.forget();
  } catch (...) {
  }
  if (failure) std::rethrow_exception(failure);
  return std::move(*credentials);
}

void RealStorageService::forgetSignIn() {
  // A sign-in running now forgets itself when its login ends, so there is nothing to wait for.
  SignInTurn turn(*this, SignInTurn::IfFree{});
  if (!turn.held()) return;
  try {
    signInMethod_.forget();
  } catch (...) {
  }
}

// MARK: signIn

void RealStorageService::signIn(std::stop_token stop) { setSessionCredentials(freshSignIn(stop)); }

}  // namespace zephalt
