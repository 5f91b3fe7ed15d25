// Distinguished names and their one-line text.
#pragma once

#include <string>
#include <vector>

// One attribute of an X.509 Name: its type (dotted OID) and its value text.
struct AttributeTypeAndValue {
  std::string type;
  std::string value;
};

// The attributes of a Name in certificate order; RDN grouping is not kept.
using DistinguishedName = std::vector<AttributeTypeAndValue>;

// The one-line text printed for a subject or an issuer.
std::string displayString(const DistinguishedName& name);
