#include "ZephaltCore/PriceTable.h"

#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/Units.h"

namespace zephalt {

const PriceTable& PriceTable::usEast1() {
  static const PriceTable table{
      .deepArchivePerGBMonth = Decimal("0.00099"),
      .standardPerGBMonth = Decimal("0.023"),
      .deepArchivePutPer1000 = Decimal("0.05"),
      .retrievalStandardPerGB = Decimal("0.02"),
      .retrievalBulkPerGB = Decimal("0.0025"),
      .restoreRequestStandardPer1000 = Decimal("0.10"),
      .restoreRequestBulkPer1000 = Decimal("0.025"),
      .cloudFrontPerGB = Decimal("0.085"),
      .cloudFrontFreeBytesPerMonth = Units::TiB,
      .minimumStorageDays = 180,
      .perObjectStandardOverheadBytes = 8'192,
      .perObjectDeepArchiveOverheadBytes = 32'768,
  };
  return table;
}

void to_json(nlohmann::json& json, const PriceTable& table) {
  json = {
      {"deepArchivePerGBMonth", table.deepArchivePerGBMonth},
      {"standardPerGBMonth", table.standardPerGBMonth},
      {"deepArchivePutPer1000", table.deepArchivePutPer1000},
      {"retrievalStandardPerGB", table.retrievalStandardPerGB},
      {"retrievalBulkPerGB", table.retrievalBulkPerGB},
      {"restoreRequestStandardPer1000", table.restoreRequestStandardPer1000},
      {"restoreRequestBulkPer1000", table.restoreRequestBulkPer1000},
      {"cloudFrontPerGB", table.cloudFrontPerGB},
      {"cloudFrontFreeBytesPerMonth", table.cloudFrontFreeBytesPerMonth},
      {"minimumStorageDays", table.minimumStorageDays},
      {"perObjectStandardOverheadBytes", table.perObjectStandardOverheadBytes},
      {"perObjectDeepArchiveOverheadBytes", table.perObjectDeepArchiveOverheadBytes},
  };
}

namespace {

Decimal decimalMember(const nlohmann::json& json, std::string_view key) {
  const auto& value = strictjson::member(json, key);
  if (!value.is_number()) throw JsonShapeError(std::string(key), "expected a number");
  return value.get<Decimal>();
}

}  // namespace

void from_json(const nlohmann::json& json, PriceTable& table) {
  strictjson::object(json, "PriceTable");
  table = PriceTable{
      .deepArchivePerGBMonth = decimalMember(json, "deepArchivePerGBMonth"),
      .standardPerGBMonth = decimalMember(json, "standardPerGBMonth"),
      .deepArchivePutPer1000 = decimalMember(json, "deepArchivePutPer1000"),
      .retrievalStandardPerGB = decimalMember(json, "retrievalStandardPerGB"),
      .retrievalBulkPerGB = decimalMember(json, "retrievalBulkPerGB"),
      .restoreRequestStandardPer1000 = decimalMember(json, "restoreRequestStandardPer1000"),
      .restoreRequestBulkPer1000 = decimalMember(json, "restoreRequestBulkPer1000"),
      .cloudFrontPerGB = decimalMember(json, "cloudFrontPerGB"),
      .cloudFrontFreeBytesPerMonth = strictjson::int64(json, "cloudFrontFreeBytesPerMonth"),
      .minimumStorageDays = strictjson::int32(json, "minimumStorageDays"),
      .perObjectStandardOverheadBytes = strictjson::int64(json, "perObjectStandardOverheadBytes"),
      .perObjectDeepArchiveOverheadBytes = strictjson::int64(json, "perObjectDeepArchiveOverheadBytes"),
  };
}

}  // namespace zephalt
