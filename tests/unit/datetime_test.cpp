/*
 * Checks the conversions between time texts, DateTime values and Unix seconds. Tables of texts go
 * through parseTime and parseInstantText, and the results are compared field by field or, for
 * refusals, by error. formatTime and formatDate are checked as the way back to text, toUnixSeconds
 * and utcDateTime as the way to an instant and back. A DateTime holds the clock time as written
 * plus its offset from UTC in minutes, so equal instants can be unequal DateTimes.
 */
#include "text/datetime.h"

#include <gtest/gtest.h>

namespace {

// The seventh number of expected is the offset in minutes, positive east of UTC: "+0530" is 5 * 60
// + 30 = 330, and "-2359" is -(23 * 60 + 59) = -1439.
struct ReadCase {
  TimeLayout layout;
  const char* text;
  DateTime expected;
};

// The two-digit years pin the century split: 49 is read as 2049 and 50 as 1950. The UTCMinutes
// layout has no seconds, so they are expected as 0.
TEST(DateTimeReader, ReadsEveryLayout) {
  const ReadCase cases[] = {
      {TimeLayout::UTCSeconds, "491231235959Z", {2049, 12, 31, 23, 59, 59, 0}},
      {TimeLayout::UTCSeconds, "500101000000Z", {1950, 1, 1, 0, 0, 0, 0}},
      {TimeLayout::UTCSeconds, "000229120000Z", {2000, 2, 29, 12, 0, 0, 0}},
      {TimeLayout::UTCSeconds, "240101123000+0530", {2024, 1, 1, 12, 30, 0, 330}},
      {TimeLayout::UTCSeconds, "240101123000-2359", {2024, 1, 1, 12, 30, 0, -1439}},
      {TimeLayout::UTCSeconds, "240101123000-0000", {2024, 1, 1, 12, 30, 0, 0}},
      {TimeLayout::UTCMinutes, "2401011230Z", {2024, 1, 1, 12, 30, 0, 0}},
      {TimeLayout::UTCMinutes, "9912312359-0800", {1999, 12, 31, 23, 59, 0, -480}},
      {TimeLayout::Generalized, "20000229235959Z", {2000, 2, 29, 23, 59, 59, 0}},
      {TimeLayout::Generalized, "00010101000000Z", {1, 1, 1, 0, 0, 0, 0}},
      {TimeLayout::Generalized, "99991231235959+0100", {9999, 12, 31, 23, 59, 59, 60}},
  };
  for (const auto& c : cases) {
    auto t = parseTime(c.layout, c.text);
    // ASSERT leaves the test here, before *t is read without a value. The streamed message is
    // built only on failure, which is when error() exists.
    ASSERT_TRUE(t.has_value()) << c.text << ": " << t.error().message;
    EXPECT_EQ(*t, c.expected) << c.text;
  }
}

struct RefuseCase {
  TimeLayout layout;
  const char* text;
  // The whole message, compared exactly. It names the layout with a final Z even when the text
  // carries an offset.
  const char* message;
};

// Which fault is named depends on how the digits are divided. "240101000000Z" read as Generalized
// gives year 2401, month 01 and day 00, so the day is reported and not the second that is also
// missing. "990101000000Z" read as UTCMinutes is used up after the minute, and the next "0" is
// taken as a bad zone. 1900 has no 29 February because it divides by 100 but not by 400.
TEST(DateTimeReader, RefusesWithAMessageQuotingTheText) {
  const RefuseCase cases[] = {
      {TimeLayout::UTCSeconds, "991301000000Z", "time: cannot parse \"991301000000Z\" as YYMMDDhhmmssZ: month out of range"},
      {TimeLayout::UTCSeconds, "990001000000Z", "time: cannot parse \"990001000000Z\" as YYMMDDhhmmssZ: month out of range"},
      {TimeLayout::UTCSeconds, "990100000000Z", "time: cannot parse \"990100000000Z\" as YYMMDDhhmmssZ: day out of range"},
      {TimeLayout::UTCSeconds, "990431000000Z", "time: cannot parse \"990431000000Z\" as YYMMDDhhmmssZ: day out of range"},
      {TimeLayout::UTCSeconds, "230229000000Z", "time: cannot parse \"230229000000Z\" as YYMMDDhhmmssZ: day out of range"},
      {TimeLayout::UTCSeconds, "990101240000Z", "time: cannot parse \"990101240000Z\" as YYMMDDhhmmssZ: hour out of range"},
      {TimeLayout::UTCSeconds, "990101006000Z", "time: cannot parse \"990101006000Z\" as YYMMDDhhmmssZ: minute out of range"},
      {TimeLayout::UTCSeconds, "990101000060Z", "time: cannot parse \"990101000060Z\" as YYMMDDhhmmssZ: second out of range"},
      {TimeLayout::UTCSeconds, "990101000000+2400", "time: cannot parse \"990101000000+2400\" as YYMMDDhhmmssZ: zone hour out of range"},
      {TimeLayout::UTCSeconds, "990101000000+0060", "time: cannot parse \"990101000000+0060\" as YYMMDDhhmmssZ: zone minute out of range"},
      {TimeLayout::UTCSeconds, "990101000000+01", "time: cannot parse \"990101000000+01\" as YYMMDDhhmmssZ: missing zone minute"},
      {TimeLayout::UTCSeconds, "990101000000+", "time: cannot parse \"990101000000+\" as YYMMDDhhmmssZ: missing zone hour"},
      {TimeLayout::UTCSeconds, "990101000000", "time: cannot parse \"990101000000\" as YYMMDDhhmmssZ: missing zone"},
      {TimeLayout::UTCSeconds, "990101000000z", "time: cannot parse \"990101000000z\" as YYMMDDhhmmssZ: zone is neither Z nor an offset"},
      {TimeLayout::UTCSeconds, "990101000000ZZ", "time: cannot parse \"990101000000ZZ\" as YYMMDDhhmmssZ: extra text after the zone"},
      {TimeLayout::UTCSeconds, "9901010000Z", "time: cannot parse \"9901010000Z\" as YYMMDDhhmmssZ: missing second"},
      {TimeLayout::UTCSeconds, "99 101000000Z", "time: cannot parse \"99 101000000Z\" as YYMMDDhhmmssZ: missing month"},
      {TimeLayout::UTCSeconds, "", "time: cannot parse \"\" as YYMMDDhhmmssZ: missing year"},
      {TimeLayout::UTCMinutes, "990101000000Z", "time: cannot parse \"990101000000Z\" as YYMMDDhhmmZ: zone is neither Z nor an offset"},
      {TimeLayout::Generalized, "19000229000000Z", "time: cannot parse \"19000229000000Z\" as YYYYMMDDhhmmssZ: day out of range"},
      {TimeLayout::Generalized, "20240101000000.5Z", "time: cannot parse \"20240101000000.5Z\" as YYYYMMDDhhmmssZ: zone is neither Z nor an offset"},
      {TimeLayout::Generalized, "202401010000Z", "time: cannot parse \"202401010000Z\" as YYYYMMDDhhmmssZ: missing second"},
      {TimeLayout::Generalized, "240101000000Z", "time: cannot parse \"240101000000Z\" as YYYYMMDDhhmmssZ: day out of range"},
  };
  for (const auto& c : cases) {
    auto t = parseTime(c.layout, c.text);
    // error() may be read only when there is no value, so an accepted text has to end the test
    // here.
    ASSERT_FALSE(t.has_value()) << c.text;
    EXPECT_EQ(t.error().message, c.message);
  }
}

TEST(DateTimeReader, FormatWritesZForUtcAndTheOffsetOtherwise) {
  EXPECT_EQ(formatTime(TimeLayout::UTCSeconds, {2049, 12, 31, 23, 59, 59, 0}), "491231235959Z");
  EXPECT_EQ(formatTime(TimeLayout::UTCSeconds, {1950, 1, 1, 0, 0, 0, 0}), "500101000000Z");
  // 330 minutes is split back into 05 and 30. The seconds have no place in this layout.
  EXPECT_EQ(formatTime(TimeLayout::UTCMinutes, {2024, 1, 1, 12, 30, 0, 330}), "2401011230+0530");
  EXPECT_EQ(formatTime(TimeLayout::Generalized, {2024, 1, 1, 12, 30, 5, -480}), "20240101123005-0800");
  // "-0000" is read as UTC and written back as "Z": the two texts differ.
  auto t = parseTime(TimeLayout::UTCSeconds, "240101123000-0000");
  ASSERT_TRUE(t.has_value());
  // Only an offset of 0 is kept from "-0000", so its sign is gone by the time the value is
  // written.
  EXPECT_EQ(formatTime(TimeLayout::UTCSeconds, *t), "240101123000Z");
}

// The offset is subtracted to reach UTC: 01:00 at +0100 is 00:00, and 19:00 on 31 December at
// -0500 is 00:00 on 1 January. All three texts therefore give the same second count.
TEST(DateTimeReader, InstantsKeepTheirOffset) {
  auto utc = parseTime(TimeLayout::UTCSeconds, "240101000000Z");
  auto east = parseTime(TimeLayout::UTCSeconds, "240101010000+0100");
  auto west = parseTime(TimeLayout::Generalized, "20231231190000-0500");
  ASSERT_TRUE(utc && east && west);
  EXPECT_EQ(toUnixSeconds(*utc), 1704067200);
  EXPECT_EQ(toUnixSeconds(*east), 1704067200);
  EXPECT_EQ(toUnixSeconds(*west), 1704067200);
  // The date is the one written, not converted to UTC.
  EXPECT_EQ(formatDate(*east), "2024-01-01");
  EXPECT_EQ(formatDate(*west), "2023-12-31");
  // Years below 1000 are padded with zeros to four digits.
  EXPECT_EQ(formatDate({1, 2, 3, 0, 0, 0, 0}), "0001-02-03");
  EXPECT_EQ(formatDate({9999, 12, 31, 0, 0, 0, 0}), "9999-12-31");
}

// The forms cert-verify --at takes: each gives the clock time written and
// its offset.
TEST(InstantText, ReadsEachForm) {
  // A date alone means midnight UTC. The separator may be T, t or a space, and the zone Z, z or an
  // offset with a colon. The sign covers hours and minutes together: "-05:30" is -(5 * 60 + 30) =
  // -330.
  const struct {
    const char* text;
    DateTime expected;
  } cases[] = {
      {"2030-01-01", {2030, 1, 1, 0, 0, 0, 0}},
      {"2030-01-01T08:09:10Z", {2030, 1, 1, 8, 9, 10, 0}},
      {"2030-01-01t08:09:10z", {2030, 1, 1, 8, 9, 10, 0}},
      {"2030-01-01 08:09:10+08:00", {2030, 1, 1, 8, 9, 10, 480}},
      {"2030-01-01T08:09:10-05:30", {2030, 1, 1, 8, 9, 10, -330}},
      {"2030-01-01T08:09:10-00:00", {2030, 1, 1, 8, 9, 10, 0}},
      {"2032-02-29T23:59:59+23:59", {2032, 2, 29, 23, 59, 59, 1439}},
      {"2000-02-29", {2000, 2, 29, 0, 0, 0, 0}},
      {"0001-01-01", {1, 1, 1, 0, 0, 0, 0}},
      {"9999-12-31T23:59:59Z", {9999, 12, 31, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    auto t = parseInstantText(c.text);
    ASSERT_TRUE(t.has_value()) << c.text << ": " << t.error().message;
    EXPECT_EQ(*t, c.expected) << c.text;
  }
}

// Each text is close to an accepted form: a separator with no time after it, a one-digit hour, an
// offset without minutes, a doubled separator, a leading sign or space.
TEST(InstantText, RefusesWhatIsNotOneOfTheForms) {
  for (const char* text : {"1900-02-29", "2030-04-31", "2030-00-01", "2030-01-00", "30-01-01", "2030-01-01T", "2030-01-01T8:00:00Z",
                           "2030-01-01T08:60:00Z", "2030-01-01T08:00:00+08", "2030-01-01T08:00:00+08:60", "2030-01-01TT08:00:00Z",
                           "+2030-01-01", " 2030-01-01", "2030-01-01  08:00:00Z"}) {
    auto t = parseInstantText(text);
    EXPECT_FALSE(t.has_value()) << text;
    // EXPECT_FALSE carries on after a failure so that the other texts still run, which is why
    // error() needs this guard.
    if (!t) {
      EXPECT_EQ(t.error().kind, ErrorKind::invalidArgument) << text;
    }
  }
}

// The instant in UTC, and back.
TEST(InstantText, UtcDateTimeIsTheInverseOfToUnixSeconds) {
  const struct {
    // 64 bits are needed: the seconds for years 1 and 9999 are far outside the 32-bit range.
    // Negative counts lie before 1970, so -1 must round down to the previous day, at 23:59:59.
    int64_t seconds;
    DateTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0, 0}},
      {1704067199, {2023, 12, 31, 23, 59, 59, 0}},
      {2524607999, {2049, 12, 31, 23, 59, 59, 0}},
      {253402300799, {9999, 12, 31, 23, 59, 59, 0}},
      {-62135596800, {1, 1, 1, 0, 0, 0, 0}},
  };
  // Each row is checked in both directions, which works because every expected value has offset 0,
  // the offset utcDateTime gives.
  for (const auto& c : cases) {
    EXPECT_EQ(utcDateTime(c.seconds), c.expected) << c.seconds;
    EXPECT_EQ(toUnixSeconds(c.expected), c.seconds) << c.seconds;
  }
  auto east = parseInstantText("2030-01-01 08:00:00+08:00");
  ASSERT_TRUE(east.has_value());
  // The offset does not survive the trip: 08:00 at +08:00 comes back as 00:00 with offset 0. The
  // brackets around DateTime{...} keep the macro from splitting it at its commas.
  EXPECT_EQ(utcDateTime(toUnixSeconds(*east)), (DateTime{2030, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
