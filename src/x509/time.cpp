/*
 * Reads a validity time by its tag and accepts it only in its canonical spelling. Each decoder
 * parses the text, writes the time back in the same layout and compares the two.
 */
#include "x509/time.h"

#include <string_view>

namespace {

Result<DateTime> decodeUtcTime(std::string_view text) {
  // Without seconds first, then with them; the reader's own error when
  // neither layout fits.
  TimeLayout layout = TimeLayout::UTCMinutes;
  auto t = parseTime(layout, text);
  if (!t) {
    layout = TimeLayout::UTCSeconds;
    t = parseTime(layout, text);
    if (!t) return t;
  }
  // `layout` is the one that parsed, so a time without seconds is compared with a form without
  // seconds.
  if (formatTime(layout, *t) != text) return fail("x509: malformed UTCTime");
  return t;
}

Result<DateTime> decodeGeneralizedTime(std::string_view text) {
  auto t = parseTime(TimeLayout::Generalized, text);
  if (!t || formatTime(TimeLayout::Generalized, *t) != text) return fail("x509: malformed GeneralizedTime");
  return t;
}

}  // namespace

DateTime readCertificateTime(der::Reader& in) {
  const auto tag = in.peekTag();
  if (tag == der::kUtcTime) {
    der::Element e = in.element(der::kUtcTime, "x509: malformed UTCTime");
    // A decoder's error goes into the reader's status, so callers must check the reader and not
    // the returned time.
    return in.ok() ? in.status().take(decodeUtcTime(asText(e.content))) : DateTime{};
  }
  if (tag == der::kGeneralizedTime) {
    der::Element e = in.element(der::kGeneralizedTime, "x509: malformed GeneralizedTime");
    return in.ok() ? in.status().take(decodeGeneralizedTime(asText(e.content))) : DateTime{};
  }
  in.status().refuse("x509: unsupported time format");
  return {};
}
