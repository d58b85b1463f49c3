#include "ZephaltAWS/BudgetsClient.h"

#include "ZephaltAWS/AWSError.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

nlohmann::ordered_json budgetKey(const std::string& accountID, const std::string& name) {
  return {{"AccountId", accountID}, {"BudgetName", name}};
}

}  // namespace

nlohmann::json BudgetsClient::call(std::string_view action, const nlohmann::ordered_json& body,
                                   std::stop_token stop) const {
  // Serialise first: text that is not valid UTF-8 throws here, before anything is sent.
  const std::string text = body.dump();
  const HTTPRequest request{.method = "POST",
                            .url = http_->endpoints().budgets.string(),
                            .headers = {{"Content-Type", "application/x-amz-json-1.1"},
                                        {"X-Amz-Target", "AWSBudgetServiceGateway." + std::string(action)}}};
  const HTTPResponse response = http_->send(request, "budgets", std::string_view(text), std::move(stop));
  nlohmann::json reply = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  return reply.is_object() ? reply : nlohmann::json::object();
}

nlohmann::ordered_json BudgetsClient::monthlyBudgetBody(const std::string& accountID, const std::string& name,
                                                        const Decimal& limitUSD, const std::string& email) {
  using json = nlohmann::ordered_json;
  const json notification = {{"NotificationType", "ACTUAL"},
                             {"ComparisonOperator", "GREATER_THAN"},
                             {"Threshold", 100},
                             {"ThresholdType", "PERCENTAGE"}};
  const json subscriber = {{"SubscriptionType", "EMAIL"}, {"Address", email}};
  return {{"AccountId", accountID},
          {"Budget",
           {{"BudgetName", name},
            {"BudgetLimit", {{"Amount", limitUSD.text()}, {"Unit", "USD"}}},
            {"TimeUnit", "MONTHLY"},
            {"BudgetType", "COST"}}},
          {"NotificationsWithSubscribers",
           json::array({{{"Notification", notification}, {"Subscribers", json::array({subscriber})}}})}};
}

void BudgetsClient::setMonthlyBudget(const std::string& accountID, const std::string& name, const Decimal& limitUSD,
                                     const std::string& email, std::stop_token stop) const {
  try {
    call("DeleteBudget", budgetKey(accountID, name), stop);
  } catch (const AWSError& error) {
    if (error.code() != "NotFoundException") throw;
  }
  try {
    call("CreateBudget", monthlyBudgetBody(accountID, name, limitUSD, email), std::move(stop));
  } catch (...) {
    throw BudgetsError::removedButNotReplaced(std::current_exception());
  }
}

void BudgetsClient::ensureMonthlyBudget(const std::string& accountID, const std::string& name, const Decimal& limitUSD,
                                        const std::string& email, std::stop_token stop) const {
  try {
    call("CreateBudget", monthlyBudgetBody(accountID, name, limitUSD, email), std::move(stop));
  } catch (const AWSError& error) {
    if (error.code() != "DuplicateRecordException") throw;
  }
}

std::optional<Decimal> BudgetsClient::budgetLimit(const std::string& accountID, const std::string& name,
                                                  std::stop_token stop) const {
  nlohmann::json reply;
  try {
    reply = call("DescribeBudget", budgetKey(accountID, name), std::move(stop));
  } catch (const AWSError& error) {
    if (error.code() == "NotFoundException") return std::nullopt;
    throw;
  }
  const auto budget = reply.find("Budget");
  if (budget == reply.end() || !budget->is_object()) return std::nullopt;
  const auto limit = budget->find("BudgetLimit");
  if (limit == budget->end() || !limit->is_object()) return std::nullopt;
  const auto amount = limit->find("Amount");
  if (amount == limit->end() || !amount->is_string()) return std::nullopt;
  return Decimal::parse(amount->get<std::string>());
}

}  // namespace zephalt
