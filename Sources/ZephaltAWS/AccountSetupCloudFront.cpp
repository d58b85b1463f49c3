/*
 * Makes a new signing key on every run and registers its public half with CloudFront. The key is
 * then placed in the key group "zephalt-<bucket>": an existing group has all of its keys replaced,
 * and otherwise a new group is created. The private key and the new key's ID are written to the
 * Keychain, overwriting any earlier ones. Finally it reuses a distribution whose origins include
 * the bucket's regional domain, or creates one behind an origin access control named like the
 * group.
 */
#include <algorithm>

#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/CloudFrontClient.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

AccountSetup::CloudFrontSetup AccountSetup::setUpCloudFront(const S3Client& s3, const std::stop_token& stop) const {
  const CloudFrontClient cloudFront(http_);
  const PrivateKey key = CloudFrontKeys::generate();
  // Eight characters of a UUID keep public key names distinct across runs.
  const std::string keyName = "zephalt-" + makeUUID().substr(0, 8);
  const std::string publicKeyID = cloudFront.createPublicKey(keyName, CloudFrontKeys::publicKeyPEM(key), stop);

  const std::string groupName = "zephalt-" + s3.bucket();
  std::string groupID;
  if (const auto existing = cloudFront.keyGroupID(groupName, stop)) {
    const auto oldIDs = cloudFront.replaceKeyGroupKeys(*existing, groupName, {publicKeyID}, stop);
    // From here the group trusts only the new key: keep it before anything else can fail.
    saveSigningKey(key, publicKeyID);
    for (const std::string& oldID : oldIDs) {
      try {
        cloudFront.deletePublicKey(oldID, stop);
      } catch (const std::exception&) {
        // An old key left behind costs nothing and signs nothing we use.
      }
    }
    groupID = *existing;
  } else {
    groupID = cloudFront.createKeyGroup(groupName, {publicKeyID}, stop);
    // Saved only after the group exists; if creating the group fails, the registered public key is
    // left unused and the Keychain is unchanged.
    saveSigningKey(key, publicKeyID);
  }

  const std::string origin = s3.regionalDomain();
  // Matched by origin domain alone, and the first match is returned.
  for (const CloudFrontDistribution& distribution : cloudFront.distributions(stop)) {
    if (std::ranges::find(distribution.originDomains, origin) != distribution.originDomains.end())
      return CloudFrontSetup{distribution.domainName, distribution.arn, publicKeyID};
  }
  const auto controls = cloudFront.originAccessControlIDs(groupName, stop);
  // The first existing control with this name is reused; a new one is made only when there is
  // none.
  const std::string controlID =
      controls.empty() ? cloudFront.createOriginAccessControl(groupName, stop) : controls.front();
  const CloudFrontDistribution created = cloudFront.createDistribution(origin, controlID, groupID, stop);
  return CloudFrontSetup{created.domainName, created.arn, publicKeyID};
}

}  // namespace zephalt
