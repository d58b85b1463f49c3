#include "ZephaltAWS/AWSEndpoints.h"

#include <stdexcept>

#include "ZephaltAWS/URIEncoding.h"

namespace zephalt {

namespace {

URL parsed(const std::string& text) {
  auto url = URL::parse(text);
  if (!url) throw std::invalid_argument("not a valid endpoint URL: " + text);
  return *url;
}

}  // namespace

AWSEndpoints AWSEndpoints::aws(std::string_view region) {
  const std::string name(region);
  return AWSEndpoints{
      .region = name,
      .s3 = parsed("https://s3." + name + ".amazonaws.com"),
      .s3PathStyle = false,
      .iam = parsed("https://iam.amazonaws.com"),
      .sts = parsed("https://sts." + name + ".amazonaws.com"),
      .cloudFront = parsed("https://cloudfront.amazonaws.com"),
      .budgets = parsed("https://budgets.amazonaws.com"),
  };
}

AWSEndpoints AWSEndpoints::local(std::string_view url) {
  const URL server = parsed(std::string(url));
  return AWSEndpoints{.region = "us-east-1",
                      .s3 = server,
                      .s3PathStyle = true,
                      .iam = server,
                      .sts = server,
                      .cloudFront = server,
                      .budgets = server};
}

std::string AWSEndpoints::signingRegion(std::string_view service) const {
  if (service == "iam" || service == "cloudfront" || service == "budgets") return "us-east-1";
  return region;
}

URL AWSEndpoints::s3URL(std::string_view bucket, std::optional<std::string_view> key,
                        std::optional<std::string_view> query) const {
  URL url = s3;
  const std::string keyPath = key ? "/" + URIEncoding::encodePath(*key) : "/";
  // A dotted bucket name as the host's first labels would not match S3's one-level wildcard
  // certificate, so TLS would refuse the connection: such a bucket goes into the path instead.
  if (s3PathStyle || bucket.find('.') != std::string_view::npos) {
    url.percentEncodedPath = "/" + std::string(bucket) + (key ? keyPath : "");
  } else {
    url.host = std::string(bucket) + "." + s3.host;
    url.percentEncodedPath = keyPath;
  }
  url.percentEncodedQuery = query ? std::optional<std::string>(*query) : std::nullopt;
  url.fragment.reset();
  return url;
}

}  // namespace zephalt
