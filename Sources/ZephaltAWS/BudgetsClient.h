#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/BudgetsError.h"
#include "ZephaltCore/Decimal.h"

namespace zephalt {

/// The AWS Budgets client for the application's monthly cost budget with one e-mail alert (on
/// the month's actual cost above 100 % of the limit). Speaks the Budgets JSON 1.1 API at the
/// global endpoint: a POST per action with "X-Amz-Target: AWSBudgetServiceGateway.<action>",
/// signed for "budgets" through the shared `http` (which retries and logs). No state of its own; may be used from
/// several threads at once. Unless an operation says otherwise it throws what the request path throws (`AWSError`,
/// `TransportError`, `OperationCancelled`).
///
/// The limit travels as plain decimal text: five dollars as "5", twelve and a half as "12.5"
/// (trailing fraction zeros dropped: 7.50 as "7.5").
class BudgetsClient {
 public:
  /// A client over the shared request path `http` (which must not be null).
  explicit BudgetsClient(std::shared_ptr<const AWSHTTP> http) : http_(std::move(http)) {}

  /// Replaces the budget `name` of account `accountID`: deletes it (a "NotFoundException" counts
  /// as done; any other error is thrown unchanged and nothing has changed), then creates it anew
  /// with `limitUSD` and `email`. Any failure of the create is thrown as
  /// `BudgetsError::removedButNotReplaced` wrapping it: the account may now have no such budget.
  void setMonthlyBudget(const std::string& accountID, const std::string& name, const Decimal& limitUSD,
                        const std::string& email, std::stop_token stop = {}) const;

  /// Creates the budget unless one of that name exists ("DuplicateRecordException" counts as
  /// success; the existing budget keeps its limit and subscriber).
  void ensureMonthlyBudget(const std::string& accountID, const std::string& name, const Decimal& limitUSD,
                           const std::string& email, std::stop_token stop = {}) const;

  /// The limit of the budget `name`; none when there is no such budget ("NotFoundException") or
  /// the reply lacks a readable "Budget"/"BudgetLimit"/"Amount" text.
  std::optional<Decimal> budgetLimit(const std::string& accountID, const std::string& name,
                                     std::stop_token stop = {}) const;

  /// The CreateBudget body: account, the monthly COST budget with its USD limit, and one ACTUAL
  /// GREATER_THAN 100 PERCENTAGE notification with one EMAIL subscriber.
  static nlohmann::ordered_json monthlyBudgetBody(const std::string& accountID, const std::string& name,
                                                  const Decimal& limitUSD, const std::string& email);

 private:
  nlohmann::json call(std::string_view action, const nlohmann::ordered_json& body, std::stop_token stop) const;

  std::shared_ptr<const AWSHTTP> http_;
};

}  // namespace zephalt
