// The notBefore and notAfter times of a certificate's validity.
#pragma once

#include "der/reader.h"
#include "text/datetime.h"

// Reads the next element as a UTCTime or a GeneralizedTime. The text must be
// exactly what its layout writes for the time read: "+0000" (written "Z"),
// fractional seconds and every other spelling are refused, with "x509:
// malformed UTCTime", "x509: malformed GeneralizedTime" or the time reader's
// own message; any other element gives "x509: unsupported time format".
DateTime readCertificateTime(der::Reader& in);
