#include "ZephaltAWS/CloudFrontClient.h"

#include <algorithm>

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/CloudFrontDocuments.h"
#include "ZephaltAWS/URIEncoding.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

namespace {

constexpr std::string_view apiVersion = "2020-05-31/";

// The id of a created resource: the first "Id" of the reply, which must not be empty.
std::string createdID(const XMLTreeNode& reply) {
  std::string id = XML::textOf(reply.find("Id"));
  if (id.empty()) throw AWSError(200, "MissingId", "CloudFront returned no Id");
  return id;
}

// An id as one path segment. Ids come from CloudFront's own replies; encoding them keeps a
// stray "/", "?" or ".." from ever addressing another resource than the one meant.
std::string segment(std::string_view id) { return URIEncoding::encode(id); }

CloudFrontDistribution distributionSummary(const XMLTreeNode& summary) {
  CloudFrontDistribution distribution{.id = XML::textOf(summary.child("Id")),
                                      .arn = XML::textOf(summary.child("ARN")),
                                      .domainName = XML::textOf(summary.child("DomainName"))};
  const XMLTreeNode* origins = summary.child("Origins");
  const XMLTreeNode* items = origins ? origins->find("Items") : nullptr;
  if (items == nullptr) return distribution;
  for (const XMLTreeNode* origin : items->children("Origin")) {
    if (const XMLTreeNode* domain = origin->child("DomainName")) distribution.originDomains.push_back(domain->text());
  }
  return distribution;
}

}  // namespace

CloudFrontClient::Reply CloudFrontClient::call(std::string_view method, std::string_view path,
                                               const std::optional<std::string>& xml,
                                               const std::map<std::string, std::string>& headers,
                                               std::stop_token stop) const {
  URL url = http_->endpoints().cloudFront;
  if (!url.percentEncodedPath.ends_with('/')) url.percentEncodedPath += '/';
  url.percentEncodedPath.append(apiVersion).append(path);
  HTTPRequest request{.method = std::string(method), .url = url.string()};
  if (xml) request.headers.push_back({"Content-Type", "application/xml"});
  for (const auto& [name, value] : headers) request.setHeader(name, value);
  const HTTPResponse response = xml ? http_->send(request, "cloudfront", std::string_view(*xml), std::move(stop))
                                    : http_->send(request, "cloudfront", std::nullopt, std::move(stop));
  return Reply{.root = XML::parse(response.body), .etag = response.header("ETag").value_or("")};
}

std::string CloudFrontClient::createPublicKey(const std::string& name, const std::string& pem,
                                              std::stop_token stop) const {
  const std::string body = CloudFrontDocuments::publicKeyConfig(makeUUID(), name, pem);
  return createdID(call("POST", "public-key", body, {}, std::move(stop)).root);
}

std::optional<std::string> CloudFrontClient::keyGroupID(const std::string& name, std::stop_token stop) const {
  const Reply reply = call("GET", "key-group", std::nullopt, {}, std::move(stop));
  const XMLTreeNode* items = reply.root.find("Items");
  if (items == nullptr) return std::nullopt;
  for (const XMLTreeNode* summary : items->children("KeyGroupSummary")) {
    const XMLTreeNode* group = summary->child("KeyGroup");
    if (group == nullptr || XML::textOf(group->find("Name")) != name) continue;
    const XMLTreeNode* id = group->child("Id");
    return id ? std::optional(id->text()) : std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> CloudFrontClient::replaceKeyGroupKeys(const std::string& id, const std::string& name,
                                                               const std::vector<std::string>& publicKeyIDs,
                                                               std::stop_token stop) const {
  const Reply current = call("GET", "key-group/" + segment(id) + "/config", std::nullopt, {}, stop);
  std::vector<std::string> removed;
  if (const XMLTreeNode* items = current.root.find("Items")) {
    for (const XMLTreeNode* key : items->children("PublicKey")) {
      if (std::find(publicKeyIDs.begin(), publicKeyIDs.end(), key->text()) == publicKeyIDs.end())
        removed.push_back(key->text());
    }
  }
  call("PUT", "key-group/" + segment(id), CloudFrontDocuments::keyGroupConfig(name, publicKeyIDs),
       {{"If-Match", current.etag}}, std::move(stop));
  return removed;
}

void CloudFrontClient::deletePublicKey(const std::string& id, std::stop_token stop) const {
  const std::string path = "public-key/" + segment(id);
  const Reply current = call("GET", path, std::nullopt, {}, stop);
  call("DELETE", path, std::nullopt, {{"If-Match", current.etag}}, std::move(stop));
}

std::string CloudFrontClient::createKeyGroup(const std::string& name, const std::vector<std::string>& publicKeyIDs,
                                             std::stop_token stop) const {
  const std::string body = CloudFrontDocuments::keyGroupConfig(name, publicKeyIDs);
  return createdID(call("POST", "key-group", body, {}, std::move(stop)).root);
}

std::vector<CloudFrontDistribution> CloudFrontClient::distributions(std::stop_token stop) const {
  const Reply reply = call("GET", "distribution", std::nullopt, {}, std::move(stop));
  std::vector<CloudFrontDistribution> result;
  const XMLTreeNode* items = reply.root.find("Items");
  if (items == nullptr) return result;
  for (const XMLTreeNode* summary : items->children("DistributionSummary"))
    result.push_back(distributionSummary(*summary));
  return result;
}

std::vector<std::string> CloudFrontClient::originAccessControlIDs(const std::string& name, std::stop_token stop) const {
  const Reply reply = call("GET", "origin-access-control", std::nullopt, {}, std::move(stop));
  std::vector<std::string> ids;
  const XMLTreeNode* items = reply.root.find("Items");
  if (items == nullptr) return ids;
  for (const XMLTreeNode* summary : items->children("OriginAccessControlSummary")) {
    if (XML::textOf(summary->child("Name")) != name) continue;
    if (const XMLTreeNode* id = summary->child("Id")) ids.push_back(id->text());
  }
  return ids;
}

std::string CloudFrontClient::createOriginAccessControl(const std::string& name, std::stop_token stop) const {
  const std::string body = CloudFrontDocuments::originAccessControlConfig(name);
  return createdID(call("POST", "origin-access-control", body, {}, std::move(stop)).root);
}

CloudFrontDistribution CloudFrontClient::createDistribution(const std::string& bucketDomain, const std::string& oacID,
                                                            const std::string& keyGroupID, std::stop_token stop) const {
  const std::string body = CloudFrontDocuments::distributionConfig(makeUUID(), bucketDomain, oacID, keyGroupID);
  const Reply reply = call("POST", "distribution", body, {}, std::move(stop));
  return CloudFrontDistribution{.id = createdID(reply.root),
                                .arn = XML::textOf(reply.root.find("ARN")),
                                .domainName = XML::textOf(reply.root.find("DomainName")),
                                .originDomains = {bucketDomain}};
}

}  // namespace zephalt
