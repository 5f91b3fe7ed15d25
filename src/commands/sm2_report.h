// The certificate section of the sm2-info report and its algorithm names.
#pragma once

#include <string>

#include "x509/certificate.h"

// "SM2 with SM3 (国密签名)" for SM2-with-SM3, "MD2-RSA" for MD2 with RSA, the
// OID for an algorithm without a name, the table name otherwise.
std::string formatSignatureAlgorithm(const ParsedCertificate& certificate);

// "SM2 (国密椭圆曲线)" for any elliptic-curve key, the table name otherwise.
std::string formatPublicKeyAlgorithm(PublicKeyAlgorithmId id);

// The certificate lines of the report, from the subject to the SAN lines; the
// expiry line compares clockNow() with the end of validity.
void printCertificateLines(std::string& out, const ParsedCertificate& certificate);
