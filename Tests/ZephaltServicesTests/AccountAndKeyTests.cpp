// The account file, the saved limited key and what every operation does without them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltCore/Files.h"
#include "ZephaltServices/StorageServiceFactory.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::holds;
using test::thrownBy;

// A record with one 1-byte file stored as the object archives/<id>/files/a.txt, with a matching
// entry in objects.
ArchiveRecord recordWithOneFile(const std::string& id) {
  ArchiveRecord record;
  record.id = id;
  record.files.push_back({"a.txt", 1, {}, StoredLocation::object("archives/" + id + "/files/a.txt")});
  record.objects.push_back({"archives/" + id + "/files/a.txt", 1, {}, false, std::nullopt});
  return record;
}

/// Every contract operation that needs a set-up account, by name.
std::vector<std::pair<std::string, std::function<void(StorageService&)>>> operationsOnTheAccount(
    const fs::path& target) {
  // Each operation is labelled for SCOPED_TRACE. download writes into target, so a test can check
  // the folder was never created.
  return {
      {"upload", [](StorageService& s) { s.upload(UploadJob{.archiveID = "a1"}, {}, {}); }},
      {"requestRestore", [](StorageService& s) { s.requestRestore({"k"}, RestoreTierUI::standard, 3, {}); }},
      {"restoreStatus", [](StorageService& s) { s.restoreStatus({"k"}, {}); }},
      {"download", [target](StorageService& s) { s.download({"a.txt"}, recordWithOneFile("a1"), target, {}); }},
      {"deleteArchive", [](StorageService& s) { s.deleteArchive(recordWithOneFile("a1"), {}); }},
      {"updateBudget", [](StorageService& s) { s.updateBudget(Decimal(12), {}); }},
      {"reconnect", [](StorageService& s) { s.reconnect({}); }},
  };
}

using AccountAndKeyTest = test::StorageServicePeerTest;

// Constructing the service must not create the support folder, store a key, call sign-in or send
// any request.
TEST_F(AccountAndKeyTest, ConstructionReadsAndWritesNothing) {
  // Not even the default sign-in through the command-line tool looks at the folder.
  const RealStorageService service(support_, peer_->endpoints(), keychain_, std::nullopt, true, partSize);
  EXPECT_FALSE(fs::exists(support_));
  EXPECT_EQ(keychain_.get(RealStorageService::limitedKeyAccount), std::nullopt);
  EXPECT_EQ(signIn_.logins() + signIn_.forgets(), 0);
  EXPECT_TRUE(peer_->requests().empty());
}

// The factory targets us-east-1 and turns on CloudFront downloads. The part size is 64 MiB (64 ×
// 1024 × 1024). Building it still creates nothing on disk.
TEST_F(AccountAndKeyTest, TheApplicationsServiceIsBuiltForUSEast1AndReadsNothing) {
  const auto service = makeRealStorageService(support_);
  const auto* real = dynamic_cast<const RealStorageService*>(service.get());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->supportDirectory(), support_);
  EXPECT_EQ(real->endpoints(), AWSEndpoints::aws("us-east-1"));
  EXPECT_EQ(real->keychain().service(), "app.zephalt");
  EXPECT_TRUE(real->cloudFrontDownloads());
  EXPECT_EQ(real->partSize(), 67'108'864);
  EXPECT_FALSE(fs::exists(support_));
}

// Every operation fails with NotSetUp, and none of them sends a request, signs in or creates the
// restore folder.
TEST_F(AccountAndKeyTest, WithoutAnAccountFileEveryOperationIsNotSetUpAndSendsNothing) {
  auto service = makeService();
  for (const auto& [name, operation] : operationsOnTheAccount(home_ / "restored")) {
    SCOPED_TRACE(name);
    const auto error = thrownBy([&] { operation(*service); });
    EXPECT_TRUE(holds<RealStorageService::NotSetUp>(error)) << test::describe(error);
  }
  EXPECT_EQ(test::describe(thrownBy([&] { service->restoreStatus({"k"}, {}); })),
            "Zephalt isn't connected to your AWS account on this computer yet. Finish setup first.");
  EXPECT_TRUE(peer_->requests().empty());
  EXPECT_EQ(signIn_.logins(), 0);  // deletion, the budget and reconnecting read the account first
  EXPECT_FALSE(fs::exists(home_ / "restored"));
}

// A file counts as set up when setup has limitedUserName and budgetEmail is text. CloudFront
// fields and unknown keys are optional. Invalid JSON, an empty file or an array does not count.
TEST_F(AccountAndKeyTest, AccountFileForms) {
  const std::string setup =
      R"("setup":{"accountID":"123456789012","bucket":"b","region":"us-east-1","limitedUserName":"zephalt-b")";
  struct Case {
    std::string name;
    std::string text;
    bool setUp;
  };
  const std::vector<Case> cases{
      {"without CloudFront", "{" + setup + R"(},"budgetEmail":"")" + "}", true},
      {"with CloudFront",
       R"({"budgetEmail":"a@b.c","setup":{"accountID":"1","bucket":"b","region":"r","cloudFrontDomain":"d.net",)"
       R"("cloudFrontKeyPairID":"K","limitedUserName":"u","extra":1},"other":true})",
       true},
      {"no budgetEmail", "{" + setup + "}}", false},
      {"budgetEmail not text", "{" + setup + R"(},"budgetEmail":5})", false},
      {"no limitedUserName", R"({"setup":{"accountID":"1","bucket":"b","region":"r"},"budgetEmail":""})", false},
      {"not JSON", "{", false},
      {"empty", "", false},
      {"an array", "[]", false},
  };
  auto service = makeService();
  fs::create_directories(support_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, so the service must re-read it on every call rather than
    // keep an earlier result.
    writeFileAtomically(support_ / "account.json", c.text);
    // The route needs nothing but the account, so it shows whether the file counts as set up.
    const auto error = thrownBy([&] {
      service->downloadRoute();
      throw std::runtime_error("read");
    });
    EXPECT_EQ(holds<RealStorageService::NotSetUp>(error), !c.setUp) << test::describe(error);
  }
}

TEST_F(AccountAndKeyTest, TheAccountAndKeyEncodeInTheirStoredForms) {
  const RealStorageService::Account account{
      {.accountID = "123", .bucket = "b", .region = "us-east-1", .limitedUserName = "zephalt-b"}, ""};
  // The keys keep their declared order, setup first and budgetEmail last, with no sorting. The
  // JSON round-trips to an equal Account.
  EXPECT_EQ(account.toJSON(),
            R"({"setup":{"accountID":"123","bucket":"b","region":"us-east-1","limitedUserName":"zephalt-b"},)"
            R"("budgetEmail":""})");
  EXPECT_EQ(RealStorageService::Account::fromJSON(account.toJSON()), account);

  const RealStorageService::StoredKey key{"AKIA1", "se/cr+et"};
  EXPECT_EQ(key.toJSON(), R"({"accessKeyID":"AKIA1","secretAccessKey":"se/cr+et"})");
  EXPECT_EQ(RealStorageService::StoredKey::fromJSON(key.toJSON()), key);
}

// Whether the text is cut off, has the wrong key or is not JSON at all, the error description must
// not repeat any of the stored text.
TEST_F(AccountAndKeyTest, AStoredKeyThatDoesNotDecodeSaysNothingOfItsContent) {
  for (const char* text : {R"({"accessKeyID":"AKIA1","secretAccessKey":"hunter2)",
                           R"({"accessKeyID":"AKIA1","secret":"hunter2"})", "hunter2"}) {
    const auto error = thrownBy([&] { RealStorageService::StoredKey::fromJSON(text); });
    EXPECT_THAT(test::describe(error), testing::Not(testing::HasSubstr("hunter2")));
  }
}

// With a valid account but no usable key, each of the four limited-key operations fails with an
// error that is both SavedKeyUnavailable and NeedsSignInAgain. This must happen before any request
// is sent.
TEST_F(AccountAndKeyTest, NoUsableSavedKeyIsSavedKeyUnavailableBeforeAnyRequest) {
  installAccount();
  auto service = makeService();
  const std::vector<std::pair<std::string, std::optional<std::string>>> items{
      {"no item", std::nullopt},
      {"not JSON", "AKIA1 secret"},
      {"no secret", R"({"accessKeyID":"AKIA1"})"},
      {"secret not text", R"({"accessKeyID":"AKIA1","secretAccessKey":7})"},
      {"empty", ""},
  };
  const std::vector<std::string> limitedKeyOperations{"upload", "requestRestore", "restoreStatus", "download"};
  for (const auto& [itemName, item] : items) {
    // Either stores the broken item or removes the key entirely, so each case starts from just
    // that keychain state.
    if (item)
      storeKeyItem(*item);
    else
      keychain_.remove(RealStorageService::limitedKeyAccount);
    for (const auto& [name, operation] : operationsOnTheAccount(home_ / "restored")) {
      // deleteArchive, updateBudget and reconnect do not use the limited key, so they are left out
      // of this check.
      if (std::ranges::find(limitedKeyOperations, name) == limitedKeyOperations.end()) continue;
      SCOPED_TRACE(itemName + ", " + name);
      const auto error = thrownBy([&] { operation(*service); });
      EXPECT_TRUE(holds<SavedKeyUnavailable>(error)) << test::describe(error);
      EXPECT_TRUE(holds<NeedsSignInAgain>(error));
    }
  }
  EXPECT_TRUE(peer_->requests().empty());
}

}  // namespace
}  // namespace zephalt
