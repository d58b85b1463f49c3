/*
 * Checks the Decimal value type against fixed tables and against Python's decimal module. The
 * tables cover rounding to places with halves going away from zero, plain-text output, exact
 * results when they fit in 38 significant digits, a single rounding to 38 digits otherwise,
 * equality and order by value, range limits, refused text and JSON conversion. Each table-driven
 * test loops over a local array and streams the input into the failure message, so a failing row
 * can be found. The last test writes random operations to a Python child process on standard input
 * and compares its output with Decimal's text, line by line in the same order.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Support/ChildProcess.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/Units.h"

namespace zephalt {
namespace {

TEST(Decimal, RoundsHalvesAwayFromZero) {
  const struct {
    const char* value;
    int places;
    const char* expected;
  } cases[] = {
      {"1.005", 2, "1.01"},
      {"2.675", 2, "2.68"},
      {"-0.125", 2, "-0.13"},
      {"0.004999", 2, "0"},
      {"0.005", 2, "0.01"},
      {"-0.005", 2, "-0.01"},
      {"12.5", 0, "13"},
      {"1234.5678", 3, "1234.568"},
      {"0.0009902056884765625", 2, "0"},
      {"99.995", 2, "100"},
      {"1250", -2, "1300"},
      {"7", 5, "7"},
      {"0.5", 0, "1"},
      {"0.49999999999999999999999999999999999999", 0, "0"},
  };
  // Expected values are compared as Decimals, not as text, so "100" and "1e2" forms would both
  // match.
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.value).rounded(c.places), Decimal(c.expected)) << c.value;
}

// Text drops leading and trailing zeros, expands exponents and prints negative zero as "0":
// "007.0100" gives "7.01" and "1.2e3" gives "1200".
TEST(Decimal, PlainText) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"1e-7", "0.0000001"}, {"12.50", "12.5"}, {"5", "5"},     {"-1200", "-1200"},   {"-0", "0"},
      {"0.000", "0"},        {"1.2e3", "1200"}, {"+.5", "0.5"}, {"007.0100", "7.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.value).text(), c.text) << c.value;
  EXPECT_EQ(Decimal(0).text(), "0");
  // The int64 minimum has no positive int64 counterpart, so this case checks that the conversion
  // from an integer still gets every digit.
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).text(), "-9223372036854775808");
}

// Each result here terminates within 38 significant digits, so no rounding happens. For example, 1
// / 2^30 is exactly 0.000000000931322574615478515625, and multiplying 0.00099 / 2^30 back by 2^30
// restores 0.00099.
TEST(Decimal, ResultsTerminatingWithin38DigitsAreExact) {
  EXPECT_EQ(Decimal("0.1") + Decimal("0.2"), Decimal("0.3"));
  EXPECT_EQ(Decimal("0.00099") / 30 * 30, Decimal("0.00099"));
  EXPECT_EQ(Decimal("0.00099") / 30, Decimal("0.000033"));
  EXPECT_EQ(Decimal("0.00099") / Decimal(1073741824) * Decimal(1073741824), Decimal("0.00099"));
  EXPECT_EQ(Decimal("0.0023") * 3 / 30 * 10, Decimal("0.0023"));
  EXPECT_EQ(Decimal(1) / Decimal(1073741824), Decimal("0.000000000931322574615478515625"));
}

// Integers with up to 38 digits convert exactly. A 39-digit integer keeps 38 significant digits:
// 38 nines + 6 is 1000…0005, whose final 5 is a half, so it rounds up to …010. The largest Int128
// ends in …727 and rounds to …730, and the smallest ends in …728 and also goes away from zero to
// …730.
TEST(Decimal, WideIntegersAreExactUpTo38DigitsAndRoundedBeyond) {
  using Int128 = Decimal::Int128;
  Int128 thirtyEightNines = 0;
  for (int i = 0; i < 38; ++i) thirtyEightNines = thirtyEightNines * 10 + 9;
  // Clearing only the top bit of an all-ones value gives the largest positive Int128.
  const Int128 largest = ~(Int128(1) << 127);
  const struct {
    Int128 integer;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-7, "-7"},
      {Int128(1) << 100, "1267650600228229401496703205376"},
      {thirtyEightNines, "99999999999999999999999999999999999999"},
      {-thirtyEightNines, "-99999999999999999999999999999999999999"},
      // 39 digits: the last is rounded away, a half away from zero.
      {thirtyEightNines + 6, "100000000000000000000000000000000000010"},
      {largest, "170141183460469231731687303715884105730"},        // …105727
      {-largest - 1, "-170141183460469231731687303715884105730"},  // …105728
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal::fromInt128(c.integer).text(), c.text) << c.text;
}

TEST(Decimal, WholeGibibytesComeBackWhole) {
  // ASSERT stops at the first failure, so a systematic error does not flood the log with 5001
  // messages. The extra values include (2^33 - 1) units, the largest k here.
  for (std::int64_t k = 0; k <= 5000; ++k) ASSERT_EQ(Units::gb(k * Units::GiB), Decimal(k)) << k;
  for (std::int64_t k : {std::int64_t{999'999}, std::int64_t{123'456'789}, (std::int64_t{1} << 33) - 1})
    EXPECT_EQ(Units::gb(k * Units::GiB), Decimal(k)) << k;
}

TEST(Decimal, OtherResultsAreRoundedOnceTo38Digits) {
  const struct {
    Decimal value;
    const char* expected;
  } cases[] = {
      {Decimal(1) / 3, "0.33333333333333333333333333333333333333"},
      {Decimal(2) / 3, "0.66666666666666666666666666666666666667"},
      {Decimal(-2) / 3, "-0.66666666666666666666666666666666666667"},
      {Decimal(1) / 7, "0.14285714285714285714285714285714285714"},
      {Decimal(1) / 3 * 3, "0.99999999999999999999999999999999999999"},
      {Decimal(std::numeric_limits<std::int64_t>::max()) / Decimal(1073741824),
       "8589934591.9999999990686774253845214844"},
      {Decimal("1.000000000000000000000000000000000000050"), "1.0000000000000000000000000000000000001"},
      {Decimal("1.000000000000000000000000000000000000049"), "1"},
      {Decimal("-99999999999999999999999999999999999999.5"), "-100000000000000000000000000000000000000"},
      {Decimal("1e38") - Decimal("0.4"), "100000000000000000000000000000000000000"},
      {Decimal(1) - Decimal("1e-100"), "1"},
      {Decimal("1e-100") - Decimal(1), "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.text(), c.expected);
  // Equality sees the rounded value only.
  EXPECT_NE(Decimal(1) / 3 * 3, Decimal(1));
  // Equality compares the stored rounded value, so the 38 nines equal their own text form but not
  // 1.
  EXPECT_EQ(Decimal(1) / 3 * 3, Decimal("0.99999999999999999999999999999999999999"));
}

TEST(Decimal, EqualityAndOrderAreByValue) {
  EXPECT_EQ(Decimal("1.50"), Decimal("1.5"));
  EXPECT_EQ(Decimal("-0"), Decimal(0));
  EXPECT_EQ(Decimal("100"), Decimal("1e2"));
  // The list must be strictly ascending with no two equal values, because the double loop expects
  // the order of every pair of Decimals to match the order of their positions i and j. This
  // includes each value compared with itself.
  const std::vector<const char*> ascending = {"-1e10",
                                              "-12.5",
                                              "-1",
                                              "-0.001",
                                              "0",
                                              "1e-128",
                                              "0.1",
                                              "0.10001",
                                              "0.2",
                                              "1",
                                              "1.0000000000000000000000000000000000001",
                                              "9.9",
                                              "10",
                                              "1e100"};
  for (std::size_t i = 0; i < ascending.size(); ++i)
    for (std::size_t j = 0; j < ascending.size(); ++j)
      EXPECT_EQ(Decimal(ascending[i]) <=> Decimal(ascending[j]), i <=> j) << ascending[i] << " " << ascending[j];
  EXPECT_EQ(Decimal(5).sign(), 1);
  EXPECT_EQ(Decimal(-5).sign(), -1);
  EXPECT_EQ(Decimal(0).sign(), 0);
  EXPECT_EQ(-Decimal("2.5"), Decimal("-2.5"));
}

// Division by zero and results that are too large throw. Results smaller than the finest unit
// round to zero instead of throwing. That unit is the 128th decimal place: 1.5e-128 has a half
// just past it and rounds up to a 2 in the 128th place.
TEST(Decimal, RangeLimits) {
  EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
  EXPECT_THROW(Decimal("1e100") * Decimal("1e100"), std::overflow_error);
  EXPECT_EQ(Decimal("1e-100") * Decimal("1e-100"), Decimal(0));  // below 10^-128: rounds to zero
  EXPECT_EQ(Decimal("1.5e-128").text(), "0." + std::string(127, '0') + "2");
  // parse returns an empty result, not an exception, when an exponent is out of range or too long
  // to fit an integer. A huge negative exponent or a zero mantissa still gives zero.
  EXPECT_FALSE(Decimal::parse("1e200"));
  EXPECT_FALSE(Decimal::parse("1e99999999999999999999"));
  EXPECT_EQ(Decimal::parse("1e-99999999999999999999"), Decimal(0));
  EXPECT_EQ(Decimal::parse("0e99999999999999999999"), Decimal(0));
}

TEST(Decimal, RefusesTextThatIsNotANumber) {
  // Leading whitespace, a bare point, an exponent without digits, hexadecimal and the nan and inf
  // spellings are all refused. The constructor throws invalid_argument for text that parse
  // refuses.
  for (const char* text : {"", "abc", "1.2.3", "1e", "--1", "nan", "inf", " 1", ".", "1e+", "0x10"})
    EXPECT_FALSE(Decimal::parse(text)) << text;
  EXPECT_THROW(Decimal("x"), std::invalid_argument);
}

// JSON conversion keeps the shortest decimal text with no binary noise: 0.1 stays 0.1, and the
// largest uint64 survives whole. A JSON string is refused with a library exception rather than
// parsed as a number.
TEST(Decimal, JsonKeepsTheShortestText) {
  EXPECT_EQ(nlohmann::json(Decimal("0.1")).dump(), "0.1");
  EXPECT_EQ(nlohmann::json(Decimal("5")).dump(), "5");
  EXPECT_EQ(nlohmann::json::parse("0.1").get<Decimal>().text(), "0.1");
  EXPECT_EQ(nlohmann::json::parse("12").get<Decimal>().text(), "12");
  EXPECT_EQ(nlohmann::json::parse("18446744073709551615").get<Decimal>().text(), "18446744073709551615");
  EXPECT_THROW(nlohmann::json::parse("\"1\"").get<Decimal>(), nlohmann::json::exception);
}

// Python's decimal module with 38 digits and halves rounded up (away from zero) is the reference
// for thousands of random operands: sums, differences, products, quotients, order and rounding to
// places.
TEST(Decimal, AgreesWithAnIndependentDecimalImplementation) {
  // The fixed seed makes the same 4000 cases on every run.
  std::mt19937_64 random(38);
  const auto operand = [&] {
    // Operands have 1 to 42 digits, so some exceed 38 and are rounded on entry. Their exponents
    // run from -30 to 30.
    const int digits = 1 + static_cast<int>(random() % 42);
    std::string text = random() % 2 ? "-" : "";
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
    return text + "e" + std::to_string(static_cast<int>(random() % 61) - 30);
  };
  struct Case {
    std::string a, b;
    char op;
  };
  std::vector<Case> cases;
  std::ostringstream input;
  for (int i = 0; i < 4000; ++i) {
    // The operation cycles through the six characters by i % 6: add, subtract, multiply, divide,
    // compare and round to places.
    Case c{operand(), operand(), "+-*/<r"[i % 6]};
    // Nearby exponents and equal magnitudes make cancellation and ties likely.
    if (i % 7 == 0) c.b = (c.a.front() == '-' ? c.a.substr(1) : "-" + c.a);
    // Every 11th case gives b the digits of a with a trailing 5 at a's exponent, so b ends in a
    // half digit when it is rounded. On multiples of 77 this overrides the negation set for every
    // 7th case.
    if (i % 11 == 0) c.b = c.a.substr(0, c.a.find('e')) + "5e" + c.a.substr(c.a.find('e') + 1);
    // For rounding, b is not a number operand but a count of places from -30 to 30.
    if (c.op == 'r') c.b = std::to_string(static_cast<int>(random() % 61) - 30);
    // A zero divisor is swapped for 7, so no case expects the domain_error that division by zero
    // throws.
    if (c.op == '/' && Decimal(c.b).isZero()) c.b = "7";
    input << c.a << ' ' << c.op << ' ' << c.b << '\n';
    cases.push_back(c);
  }
  // c.plus rounds each operand to 38 digits first, as Decimal does when it parses. quantize runs
  // in a 999-digit context so that rounding to places is not capped at 38 digits. Results are
  // normalized, printed in fixed notation, and zero is printed as "0", to match text().
  const char* script = R"(
import sys
from decimal import Decimal, Context, ROUND_HALF_UP
c = Context(prec=38, rounding=ROUND_HALF_UP, Emax=999999, Emin=-999999)
wide = Context(prec=999, rounding=ROUND_HALF_UP, Emax=999999, Emin=-999999)
for line in sys.stdin:
    a, op, b = line.split()
    x = c.plus(Decimal(a))
    if op == 'r':
        r = wide.quantize(x, Decimal(1).scaleb(-int(b)))
    elif op == '<':
        y = c.plus(Decimal(b))
        print((x > y) - (x < y)); continue
    else:
        y = c.plus(Decimal(b))
        r = {'+': c.add, '-': c.subtract, '*': c.multiply, '/': c.divide}[op](x, y)
    print('0' if r.is_zero() else format(r.normalize(wide), 'f'))
)";
  // The script prints one line per input line in the same order, so results are paired with cases
  // by position.
  const auto python = test::runProcess({"python3", "-c", script}, input.str());
  ASSERT_EQ(python.exitCode, 0) << python.standardError;
  std::istringstream results(python.standardOutput);
  for (const auto& c : cases) {
    std::string expected;
    // ASSERT stops the test if Python printed fewer lines than there are cases.
    ASSERT_TRUE(std::getline(results, expected));
    const Decimal a(c.a);
    SCOPED_TRACE(c.a + " " + c.op + " " + c.b);
    switch (c.op) {
      case '+':
        EXPECT_EQ((a + Decimal(c.b)).text(), expected);
        break;
      case '-':
        EXPECT_EQ((a - Decimal(c.b)).text(), expected);
        break;
      case '*':
        EXPECT_EQ((a * Decimal(c.b)).text(), expected);
        break;
      case '/':
        EXPECT_EQ((a / Decimal(c.b)).text(), expected);
        break;
      case 'r':
        EXPECT_EQ(a.rounded(std::stoi(c.b)).text(), expected);
        break;
      case '<': {
        const auto order = a <=> Decimal(c.b);
        // This maps the three-way result to -1, 0 or 1, as Python's (x > y) - (x < y) prints it.
        EXPECT_EQ(order < 0 ? "-1" : order > 0 ? "1" : "0", expected);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace zephalt
