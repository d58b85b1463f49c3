/*
 * Checks the UI services' small value types and their fixed texts. It covers the upload progress
 * fraction, the display order, names and titles of the setup steps, and the parsing of restore
 * tier names. It checks the equality and JSON form of RestoreStatusUI, a one-key object naming its
 * case, with dates as seconds since 2001. It also checks that each contract error's what(), static
 * message and userFacingDescription are the same text, and which errors count as NeedsSignInAgain.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Support/TestDates.h"
#include "ZephaltCore/RecordJson.h"
#include "ZephaltUI/Services/OneCaseJson.h"
#include "ZephaltUI/Services/RestoreStatusUIJson.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {
namespace {

using test::utc;

// A total of zero or below always gives 1.0. Otherwise done/total is capped at 1.0 but not raised
// to 0, so -50/200 gives -0.25. max/max still gives exactly 1.0.
TEST(UploadProgressUI, FractionFollowsTheTotal) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t done, total;
    double fraction;
  } cases[] = {
      {0, 0, 1.0},        // an empty archive is done
      {5, 0, 1.0},        //
      {3, -7, 1.0},       // a total below 1
      {0, 200, 0.0},      //
      {50, 200, 0.25},    //
      {200, 200, 1.0},    //
      {300, 200, 1.0},    // capped
      {-50, 200, -0.25},  // no lower clamp
      {max, max, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ((UploadProgressUI{c.done, c.total, "k"}.fraction()), c.fraction) << c.done << "/" << c.total;
}

// The step order is part of the contract: each step's name, title and parsed value are checked by
// position.
TEST(SetupStepUI, TenStepsInDisplayOrderWithTheirTitles) {
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"identity", "Checking your account"},
      {"bucket", "Making your private storage space"},
      {"blockPublicAccess", "Locking it so only you can see it"},
      {"encryption", "Turning on encryption"},
      {"lifecycle", "Setting up automatic cleanup of unfinished uploads"},
      {"bucketPolicy", "Making sure nothing stored can be changed or erased"},
      {"cloudFront", "Setting up free downloads"},
      {"budget", "Adding a spending alert"},
      {"limitedUser", "Creating a key just for this computer"},
      {"accessKey", "Saving that key in your computer's keyring"},
  };
  ASSERT_EQ(allSetupStepsUI.size(), std::size(expected));
  for (std::size_t i = 0; i < allSetupStepsUI.size(); ++i) {
    EXPECT_EQ(toString(allSetupStepsUI[i]), expected[i].first);
    EXPECT_EQ(title(allSetupStepsUI[i]), expected[i].second);
    EXPECT_EQ(setupStepUIFromString(expected[i].first), allSetupStepsUI[i]);
  }
  // Pins the policy step before the download setup step by index.
  EXPECT_EQ(allSetupStepsUI[5], SetupStepUI::bucketPolicy);
  EXPECT_EQ(allSetupStepsUI[6], SetupStepUI::cloudFront);
  // Parsing wants the exact name: case changes, surrounding spaces, the empty string and a title
  // all give nullopt.
  for (const auto* text : {"CloudFront", "cloudfront", " cloudFront", "cloudFront ", "", "Checking your account"})
    EXPECT_EQ(setupStepUIFromString(text), std::nullopt) << text;
}

TEST(RestoreTierUI, ParsedOnlyFromItsExactName) {
  EXPECT_EQ(allRestoreTiersUI, (std::array{RestoreTierUI::economy, RestoreTierUI::standard}));
  EXPECT_EQ(restoreTierUIFromString("economy"), RestoreTierUI::economy);
  EXPECT_EQ(restoreTierUIFromString("standard"), RestoreTierUI::standard);
  EXPECT_EQ(toString(RestoreTierUI::economy), "economy");
  EXPECT_EQ(toString(RestoreTierUI::standard), "standard");
  // Only the two exact lowercase names parse; other tier words and capitalised forms give nullopt.
  for (const auto* text : {"bulk", "Bulk", "Economy", "expedited", ""})
    EXPECT_EQ(restoreTierUIFromString(text), std::nullopt) << text;
}

// Equality compares the case and, for available, the date down to the millisecond.
TEST(RestoreStatusUI, EqualWhenSameCaseAndDate) {
  const auto day = utc(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(RestoreStatusUI::notRequested(), RestoreStatusUI::notRequested());
  EXPECT_EQ(RestoreStatusUI::available(day), RestoreStatusUI::available(day));
  EXPECT_NE(RestoreStatusUI::available(day), RestoreStatusUI::available(day + std::chrono::milliseconds{1}));
  EXPECT_NE(RestoreStatusUI::notRequested(), RestoreStatusUI::inProgress());
  // The epoch is an ordinary date: being available until then is not "not requested".
  EXPECT_NE(RestoreStatusUI::available(Date{}), RestoreStatusUI::notRequested());
  EXPECT_EQ(RestoreStatusUI::available(day).availableUntil(), day);
  EXPECT_EQ(RestoreStatusUI::inProgress().availableUntil(), std::nullopt);
}

// Compact text with dates written as seconds since 2001, the form the expected strings below use.
std::string encoded(const RestoreStatusUI& status) {
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, status, DateForm::secondsSince2001);
  return writer.takeText();
}

// expectEnd makes any text after the single value fail the decode.
RestoreStatusUI decoded(const std::string& text) {
  JsonReader reader(text);
  const auto status = readJson<RestoreStatusUI>(reader, DateForm::secondsSince2001);
  reader.expectEnd();
  return status;
}

TEST(RestoreStatusUIJson, OneKeyNamingTheCase) {
  // 2024-03-05T14:07:09.120Z is 731340429.12 s after 2001-01-01.
  const auto until = utc(2024, 3, 5, 14, 7, 9, 120000);
  const std::pair<RestoreStatusUI, std::string> cases[] = {
      {RestoreStatusUI::notRequested(), R"({"notRequested":{}})"},
      {RestoreStatusUI::inProgress(), R"({"inProgress":{}})"},
      {RestoreStatusUI::available(until), R"({"available":{"until":731340429.12}})"},
      {RestoreStatusUI::available(referenceDate2001), R"({"available":{"until":0}})"},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(encoded(status), text);
    EXPECT_EQ(decoded(text), status) << text;
  }
  // Other keys beside the case and inside its value are ignored.
  EXPECT_EQ(decoded(R"({"note":1,"inProgress":{"since":2}})"), RestoreStatusUI::inProgress());
  // -1.5 seconds decodes to 1500 ms before the reference date.
  EXPECT_EQ(decoded(R"({"available":{"x":[],"until":-1.5}})"),
            RestoreStatusUI::available(referenceDate2001 - std::chrono::milliseconds{1500}));
}

// Whether a value is malformed or not, any object without exactly one known case key throws
// CaseKeyCountError with one fixed text.
TEST(RestoreStatusUIJson, NoCaseOrTwoCasesFailWithTheFixedDescription) {
  // Two cases are refused before either value is read, a malformed one included.
  for (const auto* text :
       {R"({})", R"({"notRequested":{},"inProgress":{}})", R"({"other":{}})",
        R"({"available":{"until":1},"inProgress":{}})", R"({"available":{},"inProgress":{}})",
        R"({"inProgress":{},"available":{"until":"soon"}})", R"({"notRequested":true,"inProgress":{}})"}) {
    try {
      decoded(text);
      ADD_FAILURE() << text << " decoded";
    } catch (const CaseKeyCountError& error) {
      EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
  }
  EXPECT_EQ(CaseKeyCountError::message, "Invalid number of keys found, expected one.");
}

TEST(RestoreStatusUIJson, MalformedValuesFail) {
  // A known case with a wrong value is a shape error: until missing or given as a string, a
  // non-object case value, or an array in place of the object.
  EXPECT_THROW(decoded(R"({"available":{}})"), JsonShapeError);
  EXPECT_THROW(decoded(R"({"available":{"until":"2024-03-05T14:07:09Z"}})"), JsonShapeError);
  EXPECT_THROW(decoded(R"({"inProgress":true})"), JsonShapeError);
  EXPECT_THROW(decoded(R"(["inProgress"])"), JsonShapeError);
  // An unclosed object is a syntax error, not a shape error.
  EXPECT_THROW(decoded(R"({"inProgress":{})"), JsonSyntaxError);
}

// One error type must agree in four ways: its static message, what(), the description got through
// an exception_ptr, and being or not being a NeedsSignInAgain. Two default-made errors must also
// compare equal.
template <typename Error>
void expectFixedMessage(std::string_view expected, bool needsSignInAgain) {
  const Error error;
  EXPECT_EQ(Error::message, expected);
  EXPECT_EQ(error.what(), expected);
  EXPECT_EQ(userFacingDescription(std::make_exception_ptr(error)), std::string(expected));
  EXPECT_EQ((std::is_base_of_v<NeedsSignInAgain, Error>), needsSignInAgain);
  EXPECT_TRUE(error == Error());
}

// The true flags mark the two saved-key errors as needing a new sign-in; the other four do not.
TEST(ContractErrors, EachDescriptionIsItsMessageCharacterForCharacter) {
  expectFixedMessage<SavedKeyUnavailable>(
      "Zephalt can't read its saved key on this computer. This can happen after an update. Open Settings, then "
      "Advanced, and click Sign in again. Then try again.",
      true);
  expectFixedMessage<KeyRejected>(
      "Amazon didn't accept this computer's saved key. That happens when Zephalt is set up on another computer. Open "
      "Settings, then Advanced, and click Sign in again. Then try again.",
      true);
  expectFixedMessage<SignInExpired>(
      "Your AWS sign-in timed out before setup finished. Click Back, sign in again, then continue. Nothing is lost.",
      false);
  expectFixedMessage<DeleteIncomplete>(
      "The delete stopped partway, so some files may already be gone from storage. Try again to finish deleting.",
      false);
  expectFixedMessage<BudgetAlertOff>(
      "Your spending alert is off right now: the old one was removed but the new one didn't save. Try again to turn "
      "it back on.",
      false);
  expectFixedMessage<DifferentAccount>(
      "That's a different AWS account from the one Zephalt uses on this computer, so nothing changed. Sign out of "
      "AWS in your browser, sign in to the account you set up with, then try again.",
      false);
}

TEST(ContractErrors, ASignInErrorIsCaughtAsNeedsSignInAgain) {
  // Returns the message when the error is caught as NeedsSignInAgain, and an empty string when it
  // is only a std::exception.
  const auto caughtAsMarker = [](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const NeedsSignInAgain& marked) {
      return std::string(marked.what());
    } catch (const std::exception&) {
      return std::string();
    }
  };
  EXPECT_EQ(caughtAsMarker(std::make_exception_ptr(KeyRejected())), KeyRejected::message);
  EXPECT_EQ(caughtAsMarker(std::make_exception_ptr(SavedKeyUnavailable())), SavedKeyUnavailable::message);
  EXPECT_EQ(caughtAsMarker(std::make_exception_ptr(SignInExpired())), "");
  // An error that is not one of the contract errors has no user-facing description.
  EXPECT_EQ(userFacingDescription(std::make_exception_ptr(std::runtime_error("disk"))), std::nullopt);
}

}  // namespace
}  // namespace zephalt
