#pragma once
// Page descriptors as template data: records whose keys are the member names the page
// templates use ({{.Title}}, {{range .Elements}}, {{.ID}}, {{.RawHTML}} ...).
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// ID, Type, Label, Value (null when absent), Placeholder, Required, ReadOnly, Style, Options
// (texts), Columns (records Name, Label, Type, RefTo, FilterCategory), Elements, AutoLookup,
// DisableFolderSelect, RefTo, FilterCategory, RawHTML, IsRaw. The element's texts are
// moved into the record: pass a copy to keep the element.
Value ElementValue(UIElement element);
// The elements as a list of such records.
Value ElementsValue(std::vector<UIElement> elements);
// Title, ObjectType, ObjectName, Elements, LogicJS, Data, StatusLabel, StatusColor, Uptime;
// a page adds its own members (HasPrintTemplate, AllDocuments, ...) to the record.
Record DescriptorRecord(UIDescriptor descriptor);

}  // namespace vorn
