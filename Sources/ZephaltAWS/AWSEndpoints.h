#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ZephaltAWS/URL.h"

namespace zephalt {

/// Where each AWS service lives and how S3 objects are addressed. A plain value, fixed at start-up
/// (the application uses `aws("us-east-1")`); tests point every service at one loopback peer with
/// `local(url)`.
struct AWSEndpoints {
  /// The region of S3 and STS, e.g. "us-east-1".
  std::string region;
  /// The S3 service endpoint.
  URL s3;
  /// True: the bucket is the first path segment; false: the first label of the host (virtual-hosted).
  bool s3PathStyle = false;
  URL iam;
  URL sts;
  URL cloudFront;
  URL budgets;

  /// AWS's public endpoints for `region`: regional S3 and STS ("https://s3.<region>.amazonaws.com",
  /// "https://sts.<region>.amazonaws.com"), the global IAM, CloudFront and Budgets endpoints, and
  /// virtual-hosted S3 addressing. Throws std::invalid_argument for a region that makes no valid
  /// host name (a programming error: the application passes "us-east-1").
  static AWSEndpoints aws(std::string_view region);

  /// Every service at the one URL `url` (a local test server), region "us-east-1", path-style S3.
  /// Throws std::invalid_argument when `url` does not parse.
  static AWSEndpoints local(std::string_view url);

  /// The region requests to `service` are signed for: "us-east-1" for the global services "iam",
  /// "cloudfront" and "budgets", otherwise `region`.
  std::string signingRegion(std::string_view service) const;

  /// The URL of a bucket (no key) or of an object in it. The key is percent-encoded piece by
  /// piece with `URIEncoding::encodePath` behind a "/"; `query`, already percent-encoded, is used
  /// as is. Path style gives "/<bucket>" or "/<bucket>/<key>"; virtual-hosted style puts the bucket
  /// before the endpoint's host and gives "/" or "/<key>", except for a bucket name with a "."
  /// (which the endpoint's certificate would not cover as a host name), always addressed path
  /// style. The bucket name is not encoded: callers pass names S3 accepts.
  URL s3URL(std::string_view bucket, std::optional<std::string_view> key = std::nullopt,
            std::optional<std::string_view> query = std::nullopt) const;

  bool operator==(const AWSEndpoints&) const = default;
};

}  // namespace zephalt
