#pragma once
// Scope entry types for the tests: they count conversions and can be told to fail, which is
// how a test sees whether scopes_for_plugin converted again or served its cache.

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"

namespace shell::permissions::testing {

struct UrlEntry {
  std::string url;

  static inline std::atomic<int> conversions{0};
  static inline std::atomic<int> failures_left{0};

  static Result<UrlEntry> from_scope(const nlohmann::json& value) {
    ++conversions;
    if (failures_left > 0) {
      --failures_left;
      return Error{"the converter is told to fail"};
    }
    if (!value.is_object() || !value.contains("url") || !value["url"].is_string())
      return Error{"expected an object with a text \"url\""};
    return UrlEntry{value["url"].get<std::string>()};
  }
};

// Second entry type, to show that each type gets its own cache entry.
struct RawEntry {
  nlohmann::json value;
  static Result<RawEntry> from_scope(const nlohmann::json& value) { return RawEntry{value}; }
};

}  // namespace shell::permissions::testing
