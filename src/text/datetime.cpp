/*
 * Converts calendar times between three forms: Unix seconds, DateTime fields and text. Both
 * parsers walk the text once through a Scanner, where -1 stands for a missing number, and check a
 * field's range before a later step relies on it. The offset read from the text stays in DateTime
 * as minutes; toUnixSeconds subtracts it, while the formatters print the fields as they stand. The
 * formatters check no ranges, so fields set by hand must already be valid.
 */
#include "text/datetime.h"

#include <cstdlib>

#include "text/quote.h"

namespace {
// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts the year from March, so that a leap day falls at its end; January and February belong
  // to the year before. 1970-01-01 becomes year 1969, month index 10, day 306 of that year.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is first lowered by 399 to round down: -1
  // gives era -1 and year 399 of it, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * index + 2) / 5 is the number of days before a month counted from March: 0 for March, 31
  // for April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The civil date of a day counted from 1970-01-01 (the inverse of daysFromCivil).
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year. The last term
  // matters on the era's final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000
  // would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: day 30 gives 152 / 153 = 0 (March), day 31 gives 157 / 153 = 1
  // (April).
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that counting from March took from them.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12, as it indexes the table unchecked; both parsers test the month before they
  // ask for its length.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

const char* layoutName(TimeLayout layout) {
  switch (layout) {
    case TimeLayout::UTCMinutes: return "YYMMDDhhmmZ";
    case TimeLayout::UTCSeconds: return "YYMMDDhhmmssZ";
    case TimeLayout::Generalized: return "YYYYMMDDhhmmssZ";
  }
  return "";
}

// A cursor over the text that takes fixed-width decimal fields.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // `width` decimal digits, or -1 when they are not there.
  int digits(size_t width) {
    // pos_ is at most the text's size, so the subtraction cannot wrap. A failed read leaves pos_
    // where it was.
    if (text_.size() - pos_ < width) return -1;
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    pos_ += width;
    return v;
  }
  bool atEnd() const { return pos_ == text_.size(); }
  // The caller must know that a character is left; parseTime tests atEnd first.
  char next() { return text_[pos_++]; }
  // Takes `c` when it comes next.
  bool take(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The last two decimal digits of v.
void appendTwo(std::string& out, int v) {
  unsigned u = static_cast<unsigned>(v < 0 ? -(v % 100) : v % 100);
  out += static_cast<char>('0' + u / 10);
  out += static_cast<char>('0' + u % 10);
}

}  // namespace

int64_t toUnixSeconds(const DateTime& t) {
  int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  // The offset is subtracted because clocks east of UTC run ahead: 08:00 at +480 minutes is 00:00
  // UTC.
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - int64_t{t.offsetMinutes} * 60;
}

DateTime utcDateTime(int64_t seconds) {
  DateTime t;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a borrowed day: -1 gives day 0 and
  // rest -1, corrected to day -1 and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

Result<DateTime> parseInstantText(std::string_view text) {
  const auto refuse = [](std::string reason) { return fail(std::move(reason), ErrorKind::invalidArgument); };
  constexpr std::string_view kForms = "应写作 YYYY-MM-DD、YYYY-MM-DDThh:mm:ssZ 或 YYYY-MM-DDThh:mm:ss+hh:mm";
  Scanner s(text);
  DateTime t;
  t.year = s.digits(4);
  // The && chain reads strictly left to right and stops at the first part that does not fit. In
  // "2030-1-05" the month field sees "1-", gives -1 and ends the chain.
  const bool dateShape = t.year >= 0 && s.take('-') && (t.month = s.digits(2)) >= 0 && s.take('-') &&
                         (t.day = s.digits(2)) >= 0;
  if (!dateShape) return refuse(std::string(kForms));
  // Must come before the day check, which uses the month as a table index.
  if (t.month < 1 || t.month > 12) return refuse("月份应为 01 到 12");
  if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) {
    return refuse(std::to_string(t.year) + " 年 " + std::to_string(t.month) + " 月没有 " + std::to_string(t.day) + " 日");
  }
  // A bare date keeps DateTime's defaults for the rest, which mean midnight at offset 0.
  if (s.atEnd()) return t;
  if (!(s.take('T') || s.take('t') || s.take(' '))) return refuse("日期后应为 T (或空格) 和时刻 hh:mm:ss");
  const bool clockShape = (t.hour = s.digits(2)) >= 0 && s.take(':') && (t.minute = s.digits(2)) >= 0 && s.take(':') &&
                          (t.second = s.digits(2)) >= 0;
  if (!clockShape) return refuse("时刻应写作 hh:mm:ss");
  if (t.hour > 23) return refuse("小时应为 00 到 23");
  if (t.minute > 59) return refuse("分钟应为 00 到 59");
  if (t.second > 59) return refuse("秒应为 00 到 59");
  // This check and the next give a more exact message; the zone step below would refuse the same
  // texts.
  if (s.atEnd()) return refuse("缺少时区: 时刻后应写 Z (UTC) 或 +hh:mm、-hh:mm");
  if (s.take('.') || s.take(',')) return refuse("不接受小数秒");
  if (!(s.take('Z') || s.take('z'))) {
    const bool east = s.take('+');
    if (!east && !s.take('-')) return refuse("时区应写作 Z 或 +hh:mm、-hh:mm");
    int hh = s.digits(2);
    // Stays -1 when the hour or the colon is missing, so one test below covers "+08", "+0800" and
    // "+08:".
    int mm = -1;
    if (hh >= 0 && s.take(':')) mm = s.digits(2);
    if (mm < 0) return refuse("时区应写作 Z 或 +hh:mm、-hh:mm");
    if (hh > 23) return refuse("时区的小时应为 00 到 23");
    if (mm > 59) return refuse("时区的分钟应为 00 到 59");
    t.offsetMinutes = (east ? 1 : -1) * (hh * 60 + mm);
  }
  if (!s.atEnd()) return refuse("时区后有多余的文字");
  return t;
}

Result<DateTime> parseTime(TimeLayout layout, std::string_view text) {
  auto refuse = [&](std::string_view reason) {
    std::string m = "time: cannot parse ";
    m += quote(text);
    m += " as ";
    m += layoutName(layout);
    m += ": ";
    m += reason;
    return fail(std::move(m));
  };
  Scanner s(text);
  DateTime t;
  if (layout == TimeLayout::Generalized) {
    t.year = s.digits(4);
    if (t.year < 0) return refuse("missing year");
  } else {
    int yy = s.digits(2);
    if (yy < 0) return refuse("missing year");
    t.year = yy >= 50 ? 1900 + yy : 2000 + yy;
  }
  // One field after the year: where it is stored, its name for the error, and its inclusive
  // bounds.
  struct Field {
    int* value;
    const char* name;
    int low;
    int high;
  };
  const bool withSeconds = layout != TimeLayout::UTCMinutes;
  // Listed in the order of the text. The month must stay ahead of the day, whose upper bound
  // depends on it.
  const Field fields[] = {
      {&t.month, "month", 1, 12},
      {&t.day, "day", 1, 31},
      {&t.hour, "hour", 0, 23},
      {&t.minute, "minute", 0, 59},
      {&t.second, "second", 0, 59},
  };
  for (const Field& f : fields) {
    // The layout without seconds leaves t.second at 0.
    if (f.value == &t.second && !withSeconds) break;
    *f.value = s.digits(2);
    if (*f.value < 0) return refuse(std::string("missing ") + f.name);
    // The month's real length replaces the 31 of the table: "230229" is refused since February
    // 2023 has 28 days, while "240229" passes.
    int high = f.value == &t.day ? daysInMonth(t.year, t.month) : f.high;
    if (*f.value < f.low || *f.value > high) return refuse(std::string(f.name) + " out of range");
  }
  if (s.atEnd()) return refuse("missing zone");
  char zone = s.next();
  if (zone == '+' || zone == '-') {
    int hh = s.digits(2);
    if (hh < 0) return refuse("missing zone hour");
    if (hh > 23) return refuse("zone hour out of range");
    int mm = s.digits(2);
    if (mm < 0) return refuse("missing zone minute");
    if (mm > 59) return refuse("zone minute out of range");
    // "-0530" gives -330. "+0000" gives 0, the same as "Z", so formatTime writes it back as "Z".
    t.offsetMinutes = (zone == '-' ? -1 : 1) * (hh * 60 + mm);
  } else if (zone != 'Z') {
    return refuse("zone is neither Z nor an offset");
  }
  if (!s.atEnd()) return refuse("extra text after the zone");
  return t;
}

namespace {

// "Z" for UTC, else the sign, the hours, `separator` and the minutes.
void appendZone(std::string& out, int offsetMinutes, std::string_view separator) {
  if (offsetMinutes == 0) {
    out += 'Z';
    return;
  }
  // Splits the magnitude, as the sign is written separately: -330 becomes "-", 5 and 30.
  const int m = std::abs(offsetMinutes);
  out += offsetMinutes < 0 ? '-' : '+';
  appendTwo(out, m / 60);
  out += separator;
  appendTwo(out, m % 60);
}

}  // namespace

std::string formatTime(TimeLayout layout, const DateTime& t) {
  std::string out;
  if (layout == TimeLayout::Generalized) {
    appendTwo(out, t.year / 100);
  }
  // The two-digit layouts drop the century: 1950 and 2050 both give "50", which parseTime reads as
  // 1950.
  appendTwo(out, t.year % 100);
  appendTwo(out, t.month);
  appendTwo(out, t.day);
  appendTwo(out, t.hour);
  appendTwo(out, t.minute);
  if (layout != TimeLayout::UTCMinutes) appendTwo(out, t.second);
  appendZone(out, t.offsetMinutes, "");
  return out;
}

std::string formatDate(const DateTime& t) {
  std::string out;
  appendTwo(out, t.year / 100);
  appendTwo(out, t.year % 100);
  out += '-';
  appendTwo(out, t.month);
  out += '-';
  appendTwo(out, t.day);
  return out;
}

// For valid fields and a year of 0 to 9999, parseInstantText reads this text back to an equal
// DateTime.
std::string formatRfc3339(const DateTime& t) {
  std::string out = formatDate(t);
  out += 'T';
  appendTwo(out, t.hour);
  out += ':';
  appendTwo(out, t.minute);
  out += ':';
  appendTwo(out, t.second);
  appendZone(out, t.offsetMinutes, ":");
  return out;
}
