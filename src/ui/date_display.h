#pragma once
// Dates as users see and type them: day.month.year hours:minutes with leading zeros
// ("05.03.2025 14:07"). Stored dates are year-month-day texts; they are shown with the
// clock digits as written, without any conversion between time zones.
#include <optional>
#include <string>

#include "core/value.h"

namespace vorn {

// The display text of a stored date value: null gives the empty text; a text form of more
// than 9 bytes with "-" at bytes 4 and 7 is read as "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM",
// "YYYY-MM-DDTHH:MM:SSZ", "YYYY-MM-DDTHH:MM:SS±HH:MM" or "YYYY-MM-DD" (00:00); anything
// else is returned in its text form unchanged.
std::string formatDateForUI(const Value& value);

// As formatDateForUI for the stored forms "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM" and
// "YYYY-MM-DD" only; nothing when the text is none of them.
std::optional<std::string> StoredDateForDisplay(const std::string& text);

// What a date-only ("ДАТА") field or parameter shows and is typed as: day.month.year.
inline constexpr const char* kDateOnlyPlaceholder = "ДД.ММ.ГГГГ";

// A display text cut to its day for a date-only value («15.12.2026 12:00» ->
// «15.12.2026»); any other text as it is.
std::string DateOnlyDisplay(const std::string& shown);

// The current local time in display form.
std::string DisplayNow();

}  // namespace vorn
