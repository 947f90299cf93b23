#include "session/setting_overrides.h"

#include <utility>

#include "session/defaults_table.h"

namespace corvane {

namespace {

// The entries a run may override; their places are the same in both editions (the
// earlier has no "Term. type").
constexpr int kBaudRate = 1, kParity = 2, kDataBits = 3, kStopBits = 4, kCommPort = 26, kTermType = 30;

}  // namespace

void overrideSettings(DefaultsTable& table, const SettingOverrides& overrides) {
  const std::pair<int, const std::optional<Bytes>*> entries[] = {
      {kBaudRate, &overrides.baud},         {kParity, &overrides.parity},
      {kDataBits, &overrides.dataBits},     {kStopBits, &overrides.stopBits},
      {kCommPort, &overrides.commPort},     {kTermType, &overrides.termType},
  };
  for (const auto& [entry, value] : entries)
    if (*value && entry <= table.count) table.values[entry] = **value;
}

}  // namespace corvane
