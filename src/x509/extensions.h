// Certificate extensions: the CA flag and alternative names, and validation
// of every other extension the decoder knows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace der {
class Reader;
}

struct Extension {
  std::string id;  // extnID, dotted
  bool critical = false;
  Bytes value;  // extnValue contents
};

// How decodeExtensions judges the names of a subject alternative name whose
// octets are not the IA5String their type is.
enum class NameReading : uint8_t {
  // A dNSName or rfc822Name that is not IA5 refuses the certificate ("x509:
  // SAN dNSName is malformed"): the reading of the six 1.0 commands.
  strict,
  // Such a name is kept in the extension's details (GeneralName, where
  // breaksIA5 tells it) and left out of dnsNames, so that the reports can show
  // it, marked as not valid, and go on: some writers put a UTF-8 domain name
  // where RFC 5280 wants A-labels.
  lenient,
};

struct ExtensionFacts {
  bool isCA = false;
  std::vector<std::string> dnsNames;  // the dNSNames that are IA5, in order
  std::vector<std::vector<uint8_t>> ipAddresses;  // 4 or 16 bytes each
};

// What readExtensionList does with elements after an entry's extnValue.
enum class AfterExtensionValue : uint8_t {
  ignored,  // a certificate's: nothing after the last field read is examined
  refused,  // a request's: "x509: malformed extension"
};

// Reads `list` to its end as Extension ::= SEQUENCE { extnID, critical
// BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }, for a certificate's
// extensions and a request's extensionRequest alike; an extnID seen twice
// refuses the list. The values point into the list's bytes.
std::vector<Extension> readExtensionList(der::Reader& list, AfterExtensionValue after);

// Decodes the entries in certificate order; the first fault ends it.
Result<ExtensionFacts> decodeExtensions(std::span<const Extension> entries, NameReading reading = NameReading::strict);
