// Setting the account up, and setting it up again after "Sign in again".

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/STSClient.h"
#include "ZephaltServices/RealStorageService.h"
#include "ZephaltServices/ServiceErrors.h"

namespace zephalt {

namespace {

/// Each step the engine reports, as the step of the same name in the wizard's list.
AccountSetup::Progress reportingSteps(const SetupProgress& progress) {
  return [&progress](SetupStep step, bool done) {
    if (!progress) return;
    if (const auto shown = setupStepUIFromString(rawValue(step))) progress(*shown, done);
  };
}

}  // namespace

SetupInfoUI RealStorageService::runSetup(const std::string& budgetEmail, const SetupProgress& progress,
                                         std::stop_token stop) {
  const auto credentials = sessionCredentials();
  if (!credentials) throw NotSignedIn();
  if (credentials->expiration && *credentials->expiration <= now()) {
    dropSessionCredentials(*credentials);
    throw SignInExpired();
  }

  // The e-mail goes in exactly as given, an empty one included, so the budget step always runs.
  const AccountSetup setup(client(*credentials), keychain_);
  const SetupOutcome outcome = withContractErrors(stop, [&] {
    try {
      return setup.run(budgetEmail, Decimal(setupBudgetUSD), reportingSteps(progress), stop);
    } catch (const AWSError&) {
      if (!hasAWSCode(std::current_exception(), expiredSignInCodes)) throw;
      dropSessionCredentials(*credentials);
      throw SignInExpired();
    }
  });

  // The key first: a failure between the two leaves the new key with the earlier account file,
  // never an account file whose key is missing. Either failure keeps the sign-in for a retry.
  saveLimitedKey(outcome.limitedKey);
  saveAccount(Account{outcome.result, budgetEmail});

  dropSessionCredentials(*credentials);
  forgetSignIn();
  return SetupInfoUI{outcome.result.bucket, outcome.result.region, outcome.result.cloudFrontDomain};
}

void RealStorageService::reconnect(std::stop_token stop) {
  const Account account = readAccount();
  const AWSCredentials credentials = freshSignIn(stop);
  const auto http = client(credentials);

  withContractErrors(stop, [&] {
    const CallerIdentity identity = STSClient(http).callerIdentity(stop);
    if (identity.account != account.setup.accountID) throw DifferentAccount();

    const AccountSetup setup(http, keychain_);
    const SetupOutcome outcome = setup.run(
        account.budgetEmail, Decimal(setupBudgetUSD), [](SetupStep, bool) {}, stop);
    saveLimitedKey(outcome.limitedKey);
    saveAccount(Account{outcome.result, account.budgetEmail});
  });
}

}  // namespace zephalt
