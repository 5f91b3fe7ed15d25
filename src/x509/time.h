// The notBefore and notAfter times of a certificate's validity.
#pragma once

#include "text/datetime.h"
#include "der/reader.h"
#include "base/error.h"

// Reads the next element as a UTCTime or a GeneralizedTime. The text must be
// exactly what its layout writes for the time read: "+0000" (written "Z"),
// fractional seconds and every other spelling are refused.
Result<DateTime> decodeCertificateTime(der::Reader& reader);
