/*
 * Keeps one decoded element ahead of the bytes not yet taken, so peeking and the end test need no
 * parsing, and a bad element reads as the end.
 */
#include "x509/der_fields.h"

namespace x509 {

Fields::Fields(Bytes contents) : rest_(contents) { split(); }

void Fields::split() {
  next_.reset();
  if (rest_.empty()) return;
  der::Status status;
  der::Reader reader(rest_, status);
  // The fault goes to a local Status, so bytes that are no element just leave next_ empty and
  // rest_ untouched.
  der::Element element = reader.element();
  if (status.ok()) next_ = element;
}

der::Element Fields::take() {
  der::Element element = *next_;
  rest_ = rest_.subspan(element.encoding.size());
  split();
  return element;
}

std::optional<der::Element> Fields::take(uint8_t tag) {
  if (!peek(tag)) return std::nullopt;
  return take();
}

// The cap bounds the work: 1000 elements with `most` 10 give 10.
size_t countElements(Bytes contents, size_t most) {
  size_t n = 0;
  for (Fields fields(contents); !fields.atEnd() && n < most; fields.take()) ++n;
  return n;
}

std::optional<std::string> oidOf(const der::Element& element) {
  return readAs(element, der::kOid, [](der::Reader& r) { return r.oid(); });
}

std::optional<int64_t> int64Of(const der::Element& element) {
  return readAs(element, der::kInteger, [](der::Reader& r) { return r.int64(); });
}

std::optional<bool> booleanOf(const der::Element& element) {
  return readAs(element, der::kBoolean, [](der::Reader& r) { return r.boolean(); });
}

}  // namespace x509
