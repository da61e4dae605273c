#pragma once
// The system settings (НАСТРОЙКИ) as configured logic reads them: the record "Настройки",
// one value per setting, its declared default (a number for a ЧИСЛО setting). They change
// with the configuration file, at the next start.
#include "core/value.h"
#include "metadata/registry.h"

namespace vorn {

inline constexpr const char* kSettingsVariable = "Настройки";

Record SettingsValues(const Registry& registry);

}  // namespace vorn
