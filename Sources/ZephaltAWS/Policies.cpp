#include "ZephaltAWS/Policies.h"

#include "ZephaltCore/JsonDocument.h"

namespace zephalt::Policies {

namespace {

using nlohmann::json;

std::string bucketARN(std::string_view bucket) { return "arn:aws:s3:::" + std::string(bucket); }
std::string objectsARN(std::string_view bucket) { return bucketARN(bucket) + "/*"; }

/// The document text. nlohmann's objects are ordered maps, so every level comes out with its keys
/// in ascending byte order; `dump()` without indent writes no white space and never escapes "/".
/// Invalid UTF-8 in a caller's name is replaced rather than thrown, so rendering cannot fail.
std::string render(const json& statements) {
  const json document = {{"Version", "2012-10-17"}, {"Statement", statements}};
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

/// A statement that refuses object writes under `condition` to everyone.
json denyObjectWrites(std::string_view sid, json condition, std::string_view bucket) {
  return {{"Sid", sid},
          {"Effect", "Deny"},
          {"Principal", "*"},
          {"Action", "s3:PutObject"},
          {"Resource", objectsARN(bucket)},
          {"Condition", std::move(condition)}};
}

}  // namespace

std::string bucketPolicy(std::string_view bucket, std::string_view accountID,
                         const std::optional<std::string>& distributionARN) {
  const json creates = {{"s3:ObjectCreationOperation", "true"}};
  json statements = json::array();
  // A write that creates an object without the header, or with any value but "*", is refused.
  statements.push_back(denyObjectWrites("DenyWritesWithoutIfNoneMatch",
                                        {{"Null", {{"s3:if-none-match", "true"}}}, {"Bool", creates}}, bucket));
  statements.push_back(denyObjectWrites("DenyWritesWithOtherIfNoneMatch",
                                        {{"StringNotEquals", {{"s3:if-none-match", "*"}}}, {"Bool", creates}}, bucket));
  if (distributionARN)
    statements.push_back(
        {{"Sid", "CloudFrontReads"},
         {"Effect", "Allow"},
         {"Principal", {{"Service", cloudFrontServicePrincipal}}},
         {"Action", "s3:GetObject"},
         {"Resource", objectsARN(bucket)},
         {"Condition", {{"StringEquals", {{"AWS:SourceArn", *distributionARN}, {"AWS:SourceAccount", accountID}}}}}});
  return render(statements);
}

std::string limitedUserPolicy(std::string_view bucket) {
  json statements = json::array();
  statements.push_back(
      {{"Sid", "Objects"},
       {"Effect", "Allow"},
       {"Action", json::array({"s3:PutObject", "s3:GetObject", "s3:RestoreObject", "s3:AbortMultipartUpload",
                               "s3:ListMultipartUploadParts", "s3:PutObjectTagging"})},
       {"Resource", objectsARN(bucket)}});
  statements.push_back({{"Sid", "Bucket"},
                        {"Effect", "Allow"},
                        {"Action", json::array({"s3:ListBucket", "s3:ListBucketMultipartUploads"})},
                        {"Resource", bucketARN(bucket)}});
  return render(statements);
}

}  // namespace zephalt::Policies
