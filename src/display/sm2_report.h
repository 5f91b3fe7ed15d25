// The sm2-info report: the certificate, the public key and the private key
// of a container, each under its banner.
#pragma once

#include <cstdint>
#include <string>

#include "display/keys.h"
#include "facts/findings.h"
#include "x509/certificate.h"

// "SM2 with SM3 (国密签名)" for SM2-with-SM3, "MD2-RSA" for MD2 with RSA, the
// OID for an algorithm without a name, the table name otherwise.
std::string formatSignatureAlgorithm(const ParsedCertificate& certificate);

// "SM2 (国密椭圆曲线)" for any elliptic-curve key, the table name otherwise.
std::string formatPublicKeyAlgorithm(PublicKeyAlgorithmId id);

// year-month-day hour:minute:second in the offset the certificate wrote.
std::string formatDateTime(const DateTime& t);

// The certificate lines of the report, from the subject to the SAN lines.
void printCertificateLines(std::string& out, const CertificateFacts& certificate);

// The whole report, from the first banner to the closing one.
void printSM2Report(std::string& out, const CertificateFacts& certificate, const PrivateKeyFacts& key,
                    OutputForm form);
