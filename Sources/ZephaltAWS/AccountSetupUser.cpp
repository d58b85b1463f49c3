#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/BudgetsClient.h"
#include "ZephaltAWS/IAMClient.h"
#include "ZephaltAWS/Policies.h"
#include "ZephaltAWS/S3Client.h"

namespace zephalt {

void AccountSetup::setUpBudget(const std::string& accountID, const std::string& email, const Decimal& limitUSD,
                               const std::stop_token& stop) const {
  // A budget of this name from an earlier run is kept as it is, limit and address included.
  BudgetsClient(http_).ensureMonthlyBudget(accountID, std::string(budgetName), limitUSD, email, stop);
}

void AccountSetup::setUpLimitedUser(const std::string& user, const std::string& bucket,
                                    const std::stop_token& stop) const {
  const IAMClient iam(http_);
  iam.ensureUser(user, {{std::string(bucketTag), "1"}}, stop);
  iam.putUserPolicy(user, std::string(userPolicyName), Policies::limitedUserPolicy(bucket), stop);
}

AWSCredentials AccountSetup::replaceAccessKey(const std::string& user, const std::string& bucket,
                                              const std::stop_token& stop) const {
  const IAMClient iam(http_);
  // A user holds at most two keys, and only the one made now is kept anywhere.
  for (const std::string& id : iam.accessKeyIDs(user, stop)) iam.deleteAccessKey(user, id, stop);
  AWSCredentials key = iam.createAccessKey(user, stop);

  // IAM keys take a while to reach S3; the probe signs with the new key, through the same transport
  // and log as the rest of setup.
  const auto probePath = std::make_shared<const AWSHTTP>(key, http_->endpoints(), http_->session(), http_->log());
  const S3Client probeBucket(probePath, bucket);
  waitUntilKeyWorks(
      keyWaitAttempts, keyWaitDelay, [&] { probeBucket.probeList("", stop); }, stop);
  return key;
}

}  // namespace zephalt
