// The subject public key of a certificate, decoded by its algorithm OID.
#pragma once

#include <optional>
#include <string_view>

#include "x509/certificate.h"
#include "der/reader.h"

// `keyOctets` are the subjectPublicKey bits, right-aligned; `parameters` the
// algorithm's parameters element, if any. An OID outside the key table gives
// no key (std::monostate) and no error.
Result<CertificatePublicKey> decodePublicKey(std::string_view algorithmOid,
                                             const std::optional<der::Element>& parameters,
                                             der::Bytes keyOctets);
