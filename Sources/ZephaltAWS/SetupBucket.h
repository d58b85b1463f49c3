#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt {

/// The fixed bucket configuration documents of account setup and the random part of a new
/// bucket's name. Each document is plain XML without declaration, namespace or white space, sent
/// as the S3 sub-resource named beside it.
namespace SetupBucket {

/// "publicAccessBlock": all four public-access switches on.
inline constexpr std::string_view publicAccessBlockXML =
    "<PublicAccessBlockConfiguration><BlockPublicAcls>true</BlockPublicAcls><IgnorePublicAcls>true</IgnorePublicAcls>"
    "<BlockPublicPolicy>true</BlockPublicPolicy><RestrictPublicBuckets>true</RestrictPublicBuckets>"
    "</PublicAccessBlockConfiguration>";

/// "encryption": S3-managed keys (AES256) by default.
inline constexpr std::string_view encryptionXML =
    "<ServerSideEncryptionConfiguration><Rule><ApplyServerSideEncryptionByDefault><SSEAlgorithm>AES256</SSEAlgorithm>"
    "</ApplyServerSideEncryptionByDefault></Rule></ServerSideEncryptionConfiguration>";

/// "lifecycle": one whole-bucket rule that only removes multipart uploads left unfinished for 7
/// days; nothing stored ever expires or moves.
inline constexpr std::string_view lifecycleXML =
    "<LifecycleConfiguration><Rule><ID>abort-abandoned-uploads</ID><Filter><Prefix></Prefix></Filter>"
    "<Status>Enabled</Status><AbortIncompleteMultipartUpload><DaysAfterInitiation>7</DaysAfterInitiation>"
    "</AbortIncompleteMultipartUpload></Rule></LifecycleConfiguration>";

/// "tagging": the ownership mark "zephalt" = "1" as the bucket's whole tag set.
inline constexpr std::string_view ownershipTaggingXML =
    "<Tagging><TagSet><Tag><Key>zephalt</Key><Value>1</Value></Tag></TagSet></Tagging>";

/// Gives `count` random bytes (the application uses `secureRandomBytes`).
using RandomBytes = std::function<std::vector<std::uint8_t>(std::size_t count)>;

/// Six lower-case letters a–z, each drawn uniformly and independently: a byte is used only when
/// it is below 234 (9 × 26), so every letter has exactly 9 of the accepted byte values; other
/// bytes are dropped and more are drawn.
std::string randomBucketSuffix(const RandomBytes& random);
/// The same from the kernel's cryptographic source.
std::string randomBucketSuffix();

}  // namespace SetupBucket

}  // namespace zephalt
