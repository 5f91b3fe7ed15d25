// The one-line text of a distinguished name.
#pragma once

#include <string>

#include "x509/name.h"

// The text printed for a subject or an issuer: the attributes with short
// names grouped and escaped, the others as "oid=#hex", last one first.
std::string displayString(const DistinguishedName& name);
