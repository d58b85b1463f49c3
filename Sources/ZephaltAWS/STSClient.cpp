#include "ZephaltAWS/STSClient.h"

#include "ZephaltAWS/QueryAPI.h"

namespace zephalt {

CallerIdentity STSClient::callerIdentity(std::stop_token stop) const {
  const XMLTreeNode reply =
      queryAPI(*http_, http_->endpoints().sts, "sts", "2011-06-15", {{"Action", "GetCallerIdentity"}}, std::move(stop));
  return CallerIdentity{.account = XML::textOf(reply.find("Account")), .arn = XML::textOf(reply.find("Arn"))};
}

}  // namespace zephalt
