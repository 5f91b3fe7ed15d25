// Tolerant reading of a structure's parts, for the details of a certificate
// that the decoder shows but does not judge: the elements are taken one by one
// and a part that does not fit stops the reading without a fault, leaving it
// and what follows as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "der/reader.h"

namespace x509 {

// The elements of a structure's contents, in order.
class Fields {
 public:
  explicit Fields(Bytes contents);

  // Nothing more can be taken: no bytes are left, or the next bytes are not
  // an element.
  bool atEnd() const { return !next_; }
  // The next element; nullptr at the end.
  const der::Element* peek() const { return next_ ? &*next_ : nullptr; }
  bool peek(uint8_t tag) const { return next_ && next_->tag == tag; }
  // Takes the next element (which must exist).
  der::Element take();
  // Takes the next element when it has `tag`.
  std::optional<der::Element> take(uint8_t tag);
  // Takes the next element when it has `tag` and `decode` gives a value for
  // it (an std::optional); otherwise takes nothing.
  template <class Decode>
  auto read(uint8_t tag, Decode decode) -> decltype(decode(std::declval<const der::Element&>())) {
    if (!peek(tag)) return std::nullopt;
    auto value = decode(*next_);
    if (value) take();
    return value;
  }
  // The bytes not taken.
  Bytes rest() const { return rest_; }
  std::vector<uint8_t> restCopy() const { return {rest_.begin(), rest_.end()}; }

 private:
  void split();

  Bytes rest_;
  std::optional<der::Element> next_;
};

// How many elements `contents` splits into, counting no further than `most`.
size_t countElements(Bytes contents, size_t most);

// The element read as a whole by `read` (a function of a der::Reader) with
// its identifier replaced by `tag`, as an IMPLICIT tag asks; nullopt when the
// reading faults or leaves bytes. `read` must return owned values.
template <class Read>
auto readAs(const der::Element& element, uint8_t tag, Read read)
    -> std::optional<decltype(read(std::declval<der::Reader&>()))> {
  std::vector<uint8_t> copy(element.encoding.begin(), element.encoding.end());
  if (copy.empty()) return std::nullopt;
  copy[0] = tag;
  der::Status status;
  der::Reader reader(copy, status);
  auto value = read(reader);
  reader.expectEnd();
  if (status.failed()) return std::nullopt;
  return value;
}

// An OBJECT IDENTIFIER, dotted, under the element's own tag or any other.
std::optional<std::string> oidOf(const der::Element& element);
// An INTEGER that fits 64 bits, under any tag.
std::optional<int64_t> int64Of(const der::Element& element);
// A BOOLEAN, DER-encoded, under any tag.
std::optional<bool> booleanOf(const der::Element& element);

}  // namespace x509
