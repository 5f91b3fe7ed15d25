#include "x509/time.h"

#include <string_view>

namespace {

std::string_view asText(der::Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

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
  if (formatTime(layout, *t) != text) return fail("x509: malformed UTCTime");
  return t;
}

Result<DateTime> decodeGeneralizedTime(std::string_view text) {
  auto t = parseTime(TimeLayout::Generalized, text);
  if (!t || formatTime(TimeLayout::Generalized, *t) != text) return fail("x509: malformed GeneralizedTime");
  return t;
}

}  // namespace

Result<DateTime> decodeCertificateTime(der::Reader& reader) {
  auto tag = reader.peekTag();
  if (tag == der::kUtcTime) {
    auto e = reader.readElement(der::kUtcTime);
    if (!e) return fail("x509: malformed UTCTime");
    return decodeUtcTime(asText(e->content));
  }
  if (tag == der::kGeneralizedTime) {
    auto e = reader.readElement(der::kGeneralizedTime);
    if (!e) return fail("x509: malformed GeneralizedTime");
    return decodeGeneralizedTime(asText(e->content));
  }
  return fail("x509: unsupported time format");
}
