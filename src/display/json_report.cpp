#include "display/json_report.h"

#include "der/pem.h"
#include "display/algorithm_names.h"
#include "display/names.h"
#include "text/datetime.h"
#include "text/hex.h"
#include "text/ip_address.h"

std::string_view errorCode(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::malformed: return "malformed-input";
    case ErrorKind::malformedCertificate: return "malformed-certificate";
    case ErrorKind::malformedContainer: return "malformed-container";
    case ErrorKind::malformedKey: return "malformed-key";
    case ErrorKind::malformedPkcs12: return "malformed-pkcs12";
    case ErrorKind::malformedPublicKey: return "malformed-public-key";
    case ErrorKind::malformedEnvelope: return "malformed-envelope";
    case ErrorKind::fileUnreadable: return "file-unreadable";
    case ErrorKind::decryptionFailed: return "decryption-failed";
    case ErrorKind::wrongPassword: return "wrong-password";
    case ErrorKind::wrongKeyType: return "wrong-key-type";
    case ErrorKind::keyMismatch: return "key-mismatch";
    case ErrorKind::limitExceeded: return "limit-exceeded";
    case ErrorKind::unsupported: return "unsupported";
    case ErrorKind::missingOption: return "missing-option";
    case ErrorKind::invalidArgument: return "invalid-argument";
    case ErrorKind::verificationFailed: return "verification-failed";
    case ErrorKind::notFound: return "not-found";
    case ErrorKind::unrecognised: return "unrecognised-input";
    case ErrorKind::internal: return "internal-error";
    case ErrorKind::outOfMemory: return "out-of-memory";
  }
  return "malformed-input";
}

namespace {

std::string lowerHex(Bytes bytes) { return hexEncode(bytes, false); }

// {"name": ..., "oid": ...}; the name is null when the program has none.
void writeAlgorithm(JsonWriter& json, std::string_view memberName, const std::optional<std::string>& name,
                    std::string_view oid) {
  json.name(memberName);
  json.beginObject();
  json.name("name");
  if (name) json.string(*name);
  else json.null();
  json.member("oid", oid);
  json.endObject();
}

}  // namespace

void writeCertificateJson(JsonWriter& json, const CertificateFacts& facts) {
  const ParsedCertificate& c = facts.certificate;
  json.beginObject();
  json.member("subject", displayString(c.subject));
  json.member("issuer", displayString(c.issuer));
  json.member("serialNumber", c.serialNumber.toDecimal());
  json.member("serialNumberHex", lowerHex(c.serialNumberOctets));
  writeAlgorithm(json, "signatureAlgorithm", signatureAlgorithmName(c), c.signatureAlgorithmOid);
  writeAlgorithm(json, "publicKeyAlgorithm", publicKeyAlgorithmName(c), c.publicKeyAlgorithmOid);
  json.member("notBefore", formatRfc3339(c.notBefore));
  json.member("notAfter", formatRfc3339(c.notAfter));
  json.member("expired", facts.expired);
  json.member("isCA", c.isCA);
  json.name("dnsNames");
  json.beginArray();
  for (const auto& name : c.dnsNames) json.string(name);
  json.endArray();
  json.name("ipAddresses");
  json.beginArray();
  for (const auto& ip : c.ipAddresses) json.string(formatIPAddress(ip));
  json.endArray();
  json.name("fingerprints");
  json.beginObject();
  json.member("sha256", lowerHex(facts.fingerprints.sha256));
  json.member("sm3", lowerHex(facts.fingerprints.sm3));
  json.member("sha1", lowerHex(facts.fingerprints.sha1));
  json.endObject();
  json.endObject();
}

void writePublicKeyJson(JsonWriter& json, const PublicKeyFacts& facts) {
  json.beginObject();
  json.member("curve", curveName(facts.key.curve));
  json.member("curveOid", curveOid(facts.key.curve));
  json.member("point", lowerHex(uncompressedPoint(facts.key, coordinateBytes(facts.key.curve))));
  json.name("pem");
  if (facts.subjectPublicKeyInfo) json.string(pemEncode("PUBLIC KEY", *facts.subjectPublicKeyInfo));
  else json.null();
  json.endObject();
}

void writeErrorJson(JsonWriter& json, const Error& error) {
  json.beginObject();
  json.member("code", errorCode(error.kind));
  json.member("message", error.message);
  json.endObject();
}

std::string renderJson(const Findings& findings) {
  JsonWriter json;
  json.beginObject();
  json.member("command", findings.command);
  if (findings.file) json.member("file", *findings.file);
  if (findings.certificate) {
    json.name("certificate");
    writeCertificateJson(json, *findings.certificate);
  }
  if (findings.publicKey) {
    json.name("publicKey");
    writePublicKeyJson(json, *findings.publicKey);
  }
  if (findings.privateKey) {
    const ECPrivateKey& key = findings.privateKey->key;
    json.name("privateKey");
    json.beginObject();
    json.member("curve", curveName(key.publicKey.curve));
    json.member("d", lowerHex(key.d.toPadded(coordinateBytes(key.publicKey.curve))));
    json.endObject();
  }
  if (findings.keyMatch) {
    const KeyMatchFacts& m = *findings.keyMatch;
    json.name("keyMatch");
    json.beginObject();
    json.member("certificateFile", m.certificateFile);
    json.name("certificatePublicKey");
    if (m.certificateKey) writePublicKeyJson(json, *m.certificateKey);
    else json.null();
    json.member("matches", m.matches);
    json.endObject();
  }
  if (findings.error) {
    json.name("error");
    writeErrorJson(json, *findings.error);
  }
  json.endObject();
  return json.finish();
}
