/*
 * Converts UI elements and page descriptors into template-ready Value records, reusing records
 * made once from a form layout. Make builds each layout element's record bottom-up along with the
 * Known entries of its children. Of walks a request's elements and matches each to the next layout
 * element with the same ID, Type and Label. It reuses the stored record when the element is equal
 * and its values read alike; otherwise it builds a fresh record whose children are matched against
 * the matched element's children. Keys are added in ascending order so SortedRecord can append at
 * the end.
 */
#include "ui/descriptor_value.h"

#include <utility>

namespace vorn {
namespace {

// Builds a record from members given in ascending order of their keys: each one is placed
// at the end of the tree without a search, its value moved in.
class SortedRecord {
 public:
  SortedRecord& Add(const char* key, Value value) {
    // The end hint only saves a search when each key sorts after the previous one, which every
    // caller here keeps by listing keys alphabetically.
    record_.emplace_hint(record_.end(), key, std::move(value));
    return *this;
  }
  Record Take() { return std::move(record_); }

 private:
  Record record_;
};

Value columnValue(UIColumn column) {
  // Keys are listed in ascending order, as SortedRecord requires.
  return Value(SortedRecord()
                   .Add("FilterCategory", Value(std::move(column.FilterCategory)))
                   .Add("Label", Value(std::move(column.Label)))
                   .Add("Name", Value(std::move(column.Name)))
                   .Add("RefTo", Value(std::move(column.RefTo)))
                   .Add("Type", Value(std::move(column.Type)))
                   .Take());
}

// The element's record with `elements` as the values of its own elements.
Value ElementValueWith(UIElement element, Value elements) {
  ValueList options;
  options.reserve(element.Options.size());
  // Each option text becomes a text value, moved out of the element.
  for (std::string& option : element.Options) options.emplace_back(std::move(option));
  ValueList columns;
  // The list is flagged as holding records, as the element and descriptor lists below are too.
  columns.of_records = true;
  columns.reserve(element.Columns.size());
  for (UIColumn& column : element.Columns) columns.push_back(columnValue(std::move(column)));
  // Members are moved out of `element`, which is taken by value, so callers that need it
  // afterwards pass a copy.
  return Value(SortedRecord()
                   .Add("AutoLookup", Value(element.AutoLookup))
                   .Add("Columns", Value(std::move(columns)))
                   .Add("DisableFolderSelect", Value(element.DisableFolderSelect))
                   .Add("Elements", std::move(elements))
                   .Add("FilterCategory", Value(std::move(element.FilterCategory)))
                   .Add("ID", Value(std::move(element.ID)))
                   .Add("IsRaw", Value(element.IsRaw))
                   .Add("Label", Value(std::move(element.Label)))
                   .Add("Options", Value(std::move(options)))
                   .Add("Placeholder", Value(std::move(element.Placeholder)))
                   .Add("RawHTML", Value(std::move(element.RawHTML)))
                   .Add("ReadOnly", Value(element.ReadOnly))
                   .Add("RefTo", Value(std::move(element.RefTo)))
                   .Add("Required", Value(element.Required))
                   .Add("Style", Value(std::move(element.Style)))
                   .Add("Type", Value(std::move(element.Type)))
                   .Add("Value", element.Value ? std::move(*element.Value) : Value())
                   .Take());
}

// Whether equal elements also show their values alike: values equal as values may read
// differently (a date-time of the same instant in another zone, -0 and 0).
bool ValuesReadAlike(const UIElement& a, const UIElement& b) {
  // Texts are compared only when both sides have a value; children are compared pairwise up to the
  // shorter list.
  if (a.Value && b.Value && ToText(*a.Value) != ToText(*b.Value)) return false;
  for (size_t i = 0; i < a.Elements.size() && i < b.Elements.size(); ++i)
    if (!ValuesReadAlike(a.Elements[i], b.Elements[i])) return false;
  return true;
}

}  // namespace

Value ElementValue(UIElement element) {
  // The children are converted first, before ElementValueWith moves out of `element`.
  Value elements = ElementsValue(std::move(element.Elements));
  return ElementValueWith(std::move(element), std::move(elements));
}

// An empty KnownElements matches nothing, so every record is built fresh.
Value ElementsValue(std::vector<UIElement> elements) { return KnownElements().Of(std::move(elements)); }

KnownElements::KnownElements(const std::vector<UIElement>& layout) : known_(Make(layout)) {}

std::vector<KnownElements::Known> KnownElements::Make(const std::vector<UIElement>& layout) {
  std::vector<Known> known;
  known.reserve(layout.size());
  for (const UIElement& element : layout) {
    // Children first, so their records can be copied into the parent's list while each Known keeps
    // its own.
    std::vector<Known> inner = Make(element.Elements);
    ValueList values;
    values.of_records = true;
    for (const Known& own : inner) values.push_back(own.value);
    // `element` is copied into ElementValueWith, so the layout element stays intact in Known for
    // later comparison.
    Value value = ElementValueWith(element, Value(std::move(values)));
    known.push_back({element, std::move(value), std::move(inner)});
  }
  return known;
}

Value KnownElements::Of(std::vector<UIElement> elements) const { return Of(std::move(elements), known_); }

// The elements of a request keep the layout's order, some of them dropped: each is matched
// with the next layout element of the same id, type and label.
Value KnownElements::Of(std::vector<UIElement> elements, const std::vector<Known>& known) {
  ValueList list;
  list.of_records = true;
  list.reserve(elements.size());
  // Matching only moves forward: with layout A,B,C a request A,C matches indices 0 and 2, but C,A
  // leaves A unmatched and built fresh.
  size_t next = 0;
  for (UIElement& element : elements) {
    const Known* match = nullptr;
    for (size_t k = next; k < known.size() && !match; ++k) {
      const UIElement& candidate = known[k].element;
      if (candidate.ID == element.ID && candidate.Type == element.Type && candidate.Label == element.Label) {
        match = &known[k];
        next = k + 1;
      }
    }
    // The stored record is reused only when the whole element is equal and its values also render
    // the same text.
    if (match && match->element == element && ValuesReadAlike(match->element, element)) {
      list.push_back(match->value);
    } else {
      static const std::vector<Known> kNone;
      // A matched but changed element still tries to reuse its children's records; an unmatched
      // one has no known children.
      Value inner = Of(std::move(element.Elements), match ? match->inner : kNone);
      list.push_back(ElementValueWith(std::move(element), std::move(inner)));
    }
  }
  return Value(std::move(list));
}

Record DescriptorRecord(UIDescriptor descriptor, const KnownElements& known) {
  // Keys are in ascending order; the elements take the layout's ready records where they match.
  return SortedRecord()
      .Add("Data", std::move(descriptor.Data))
      .Add("Elements", known.Of(std::move(descriptor.Elements)))
      .Add("LogicJS", Value(std::move(descriptor.LogicJS)))
      .Add("ObjectName", Value(std::move(descriptor.ObjectName)))
      .Add("ObjectType", Value(std::move(descriptor.ObjectType)))
      .Add("StatusColor", Value(std::move(descriptor.StatusColor)))
      .Add("StatusLabel", Value(std::move(descriptor.StatusLabel)))
      .Add("Title", Value(std::move(descriptor.Title)))
      .Add("Uptime", Value(std::move(descriptor.Uptime)))
      .Take();
}

}  // namespace vorn
