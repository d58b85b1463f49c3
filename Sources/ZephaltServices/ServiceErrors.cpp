/*
 * Sorts failures of the AWS layer by rethrowing the stored exception and catching it by type. The
 * header's wrappers hand in the failure in flight and rethrow what comes back.
 */
#include "ZephaltServices/ServiceErrors.h"

#include <algorithm>

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

bool hasAWSCode(const std::exception_ptr& error, std::span<const std::string_view> codes) {
  try {
    std::rethrow_exception(error);
  } catch (const AWSError& awsError) {
    return std::ranges::find(codes, awsError.code()) != codes.end();
  } catch (...) {
    return false;
  }
}

// The cancelled transport error becomes `OperationCancelled` only when `stop` was requested. A
// cancelled transfer without a stop request, or any other failure, comes back as it was.
std::exception_ptr contractError(std::exception_ptr error, const std::stop_token& stop) {
  if (!stop.stop_requested()) return error;
  try {
    std::rethrow_exception(error);
  } catch (const TransportError& transportError) {
    if (transportError.code() == TransportError::Code::cancelled) return std::make_exception_ptr(OperationCancelled());
  } catch (...) {
  }
  return error;
}

std::exception_ptr limitedKeyError(std::exception_ptr error, const std::stop_token& stop) {
  // The key check comes first, so a refused key reports `KeyRejected` even after a stop.
  if (hasAWSCode(error, rejectedKeyCodes)) return std::make_exception_ptr(KeyRejected());
  return contractError(std::move(error), stop);
}

}  // namespace zephalt
