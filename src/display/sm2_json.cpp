/*
 * Turns the facts of the SM2 commands into members of a JSON document. writeSm2Json tests the
 * findings for each command and passes the facts it finds to that command's writer, which opens
 * one object and fills it through the shared helpers for keys, IDs, data, values and cipher parts.
 * Inside these objects a fact that does not apply is mostly written as null and not left out, so
 * readers can count on the names. Bytes are written as lower-case hex, and results such as
 * signatures and ciphertexts also as Base64. The writer is a stream, so the order of calls is the
 * order of members.
 */
#include "display/sm2_json.h"

#include "display/json_report.h"
#include "text/base64.h"
#include "text/hex.h"

namespace {

std::string lowerHex(Bytes bytes) { return hexEncode(bytes, false); }

// These codes are output for programs, separate from the display names, so changing one changes
// the JSON format. The return after the switch covers a value outside the listed cases.
std::string_view layoutCode(CipherLayout layout) {
  switch (layout) {
    case CipherLayout::asn1: return "asn1";
    case CipherLayout::c1c3c2: return "c1c3c2";
    case CipherLayout::c1c2c3: return "c1c2c3";
  }
  return "asn1";
}

std::string_view c1FormCode(C1Form form) {
  switch (form) {
    case C1Form::uncompressed: return "uncompressed";
    case C1Form::bare: return "bare";
    case C1Form::compressed: return "compressed";
  }
  return "uncompressed";
}

std::string_view formCode(SignatureForm form) { return form == SignatureForm::der ? "der" : "rs"; }

std::string_view encodingCode(ValueEncoding encoding) {
  switch (encoding) {
    case ValueEncoding::hex: return "hex";
    case ValueEncoding::base64: return "base64";
    case ValueEncoding::raw: return "raw";
  }
  return "raw";
}

// One table serves both "readings" and "verifiesAs", so a reader can match the two by comparing
// strings.
std::string_view readingCode(Sm2Reading reading) {
  switch (reading) {
    case Sm2Reading::asked: return "asked";
    case Sm2Reading::otherForm: return "other-form";
    case Sm2Reading::defaultId: return "default-id";
    case Sm2Reading::emptyId: return "empty-id";
    case Sm2Reading::withoutZ: return "without-z";
    case Sm2Reading::hexText: return "hex-text";
    case Sm2Reading::upperHexText: return "upper-hex-text";
    case Sm2Reading::hexDecoded: return "hex-decoded";
    case Sm2Reading::dataAsDigest: return "data-as-digest";
    case Sm2Reading::givenDigest: return "given-digest";
    case Sm2Reading::digestAsMessage: return "digest-as-message";
  }
  return "asked";
}

std::string_view outcomeCode(CipherTryOutcome outcome) {
  switch (outcome) {
    case CipherTryOutcome::opened: return "opened";
    case CipherTryOutcome::malformed: return "malformed";
    case CipherTryOutcome::tooLong: return "too-long";
    case CipherTryOutcome::zeroMask: return "zero-mask";
    case CipherTryOutcome::hashMismatch: return "hash-mismatch";
  }
  return "malformed";
}

std::string_view irregularityCode(IntegerIrregularity irregularity) {
  switch (irregularity) {
    case IntegerIrregularity::none: return "none";
    case IntegerIrregularity::unpadded: return "unpadded";
    case IntegerIrregularity::nonMinimal: return "non-minimal";
  }
  return "none";
}

std::string_view sourceCode(Sm2DataSource source) {
  switch (source) {
    case Sm2DataSource::text: return "text";
    case Sm2DataSource::hex: return "hex";
    case Sm2DataSource::file: return "file";
  }
  return "text";
}

// Absent text becomes null while empty text stays "", which keeps the two cases apart.
void nullableString(JsonWriter& json, std::string_view memberName, const std::optional<std::string>& text) {
  json.name(memberName);
  if (text) json.string(*text);
  else json.null();
}

void writeKey(JsonWriter& json, const Sm2KeyFacts& key) {
  json.name("key");
  json.beginObject();
  json.member("option", key.option);
  nullableString(json, "file", key.path);
  json.member("kind", materialCode(key.kind));
  json.name("keyIndex");
  // The index is stored from zero and written from one, as in the text report: a stored 0 comes
  // out as 1. Null means that no index was recorded.
  if (key.keyIndex) json.integer(static_cast<int64_t>(*key.keyIndex + 1));
  else json.null();
  json.name("publicKey");
  writePublicKeyJson(json, publicKeyFacts(key.publicKey));
  json.endObject();
}

void writeId(JsonWriter& json, const Sm2IdFacts& id) {
  json.member("sm2Id", id.id);
  // The hex repeats the ID's exact bytes, which helps when they are not plain text: the ID "1234"
  // gives "31323334".
  json.member("sm2IdHex", lowerHex(asBytes(id.id)));
  json.member("defaultSm2Id", id.isDefault);
}

void writeData(JsonWriter& json, const std::optional<Sm2DataFacts>& data) {
  json.name("data");
  // Missing data still writes the name, with null as its value, so the caller need not test for it
  // first.
  if (!data) {
    json.null();
    return;
  }
  json.beginObject();
  json.member("source", sourceCode(data->source));
  json.member("length", static_cast<int64_t>(data->length));
  nullableString(json, "file", data->file);
  json.endObject();
}

void writeValue(JsonWriter& json, std::string_view memberName, const Sm2ValueFacts& value) {
  json.name(memberName);
  json.beginObject();
  json.member("encoding", encodingCode(value.encoding));
  json.member("length", static_cast<int64_t>(value.length));
  nullableString(json, "file", value.file);
  json.endObject();
}

void writeBytes(JsonWriter& json, std::string_view memberName, Bytes bytes) {
  json.member(memberName, lowerHex(bytes));
}

// Adds its members to the object the caller has open and opens none itself. The names are the same
// for each input: without parts all the values are null. c1Form is filled for the plain layouts
// and xEncoding and yEncoding for ASN.1, so these are never set together.
void writeParts(JsonWriter& json, const std::optional<Sm2CipherParts>& parts) {
  json.name("c1");
  // The point is written in full as 04||X||Y, 130 hex digits, even if the ciphertext held it
  // compressed or without the 04; c1Form keeps the form that was read.
  if (parts) json.string(lowerHex(uncompressedPoint(parts->c1, 32)));
  else json.null();
  json.name("c1Form");
  if (parts && parts->layout != CipherLayout::asn1) json.string(c1FormCode(parts->c1Form));
  else json.null();
  json.name("c3");
  if (parts) json.string(lowerHex(parts->c3));
  else json.null();
  json.name("c2Length");
  if (parts) json.integer(static_cast<int64_t>(parts->c2Length));
  else json.null();
  json.name("xEncoding");
  if (parts && parts->layout == CipherLayout::asn1) json.string(irregularityCode(parts->x));
  else json.null();
  json.name("yEncoding");
  if (parts && parts->layout == CipherLayout::asn1) json.string(irregularityCode(parts->y));
  else json.null();
}

void writeSign(JsonWriter& json, const Sm2SignFacts& s) {
  json.beginObject();
  writeKey(json, s.key);
  writeId(json, s.id);
  writeData(json, s.data);
  // For signing, the absence of data is itself the sign that a digest was given. Verification
  // carries a flag of its own instead.
  json.member("digestGiven", !s.data.has_value());
  writeBytes(json, "z", s.z);
  writeBytes(json, "e", s.e);
  json.member("form", formCode(s.form));
  // Padding to 32 bytes fixes the width at 64 hex digits: a value of 1 is written as 63 zeros and
  // a 1.
  writeBytes(json, "r", s.r.toPadded(32));
  writeBytes(json, "s", s.s.toPadded(32));
  writeBytes(json, "der", s.der);
  writeBytes(json, "rs", s.rs);
  // Both encodings are written above; "signature" repeats the one that was asked for, so a reader
  // can take the result without looking at "form".
  const std::vector<uint8_t>& signature = s.form == SignatureForm::der ? s.der : s.rs;
  writeBytes(json, "signature", signature);
  json.member("signatureBase64", base64Encode(signature));
  json.endObject();
}

void writeVerify(JsonWriter& json, const Sm2VerifyFacts& v) {
  json.beginObject();
  writeKey(json, v.key);
  writeId(json, v.id);
  writeData(json, v.data);
  json.member("digestGiven", v.digestGiven);
  writeValue(json, "signature", v.value);
  json.member("form", formCode(v.form));
  writeBytes(json, "r", v.r.toPadded(32));
  writeBytes(json, "s", v.s.toPadded(32));
  writeBytes(json, "z", v.z);
  writeBytes(json, "e", v.e);
  json.member("verified", v.verified);
  json.name("readings");
  json.beginArray();
  // The readings keep their stored order, and an empty list gives an empty array.
  for (const auto& r : v.readings) {
    json.beginObject();
    json.member("reading", readingCode(r.reading));
    json.member("verifies", r.verifies);
    json.endObject();
  }
  json.endArray();
  json.name("verifiesAs");
  // Null here means that no reading was recorded as verifying.
  if (v.verifiesAs) json.string(readingCode(*v.verifiesAs));
  else json.null();
  json.member("dataReadAgain", v.dataReadAgain);
  json.endObject();
}

void writeEncrypt(JsonWriter& json, const Sm2EncryptFacts& e) {
  json.beginObject();
  writeKey(json, e.key);
  writeData(json, e.data);
  json.member("layout", layoutCode(e.layout));
  // An ASN.1 ciphertext reports true whatever e.prefix holds, so the flag tells something about
  // the input just for the plain layouts.
  json.member("c1Prefix", e.layout == CipherLayout::asn1 || e.prefix);
  writeBytes(json, "c1", uncompressedPoint(e.c1, 32));
  writeBytes(json, "c3", e.c3);
  json.member("c2Length", static_cast<int64_t>(e.c2Length));
  writeBytes(json, "ciphertext", e.ciphertext);
  json.member("ciphertextBase64", base64Encode(e.ciphertext));
  json.member("length", static_cast<int64_t>(e.ciphertext.size()));
  json.endObject();
}

void writeDecrypt(JsonWriter& json, const Sm2DecryptFacts& d) {
  json.beginObject();
  writeKey(json, d.key);
  writeValue(json, "ciphertext", d.value);
  // "auto" stands for a request that named no layout. It is no layout code, so it can appear here
  // but not in "layout" below.
  json.member("layoutAsked", d.layoutAsked ? layoutCode(*d.layoutAsked) : std::string_view("auto"));
  json.name("tried");
  json.beginArray();
  // Failed tries are listed with the one that opened, so the array explains the result even when
  // nothing was found.
  for (const auto& t : d.tried) {
    json.beginObject();
    json.member("layout", layoutCode(t.layout));
    json.name("c1Form");
    if (t.c1Form) json.string(c1FormCode(*t.c1Form));
    else json.null();
    json.member("tolerant", t.tolerant);
    json.member("outcome", outcomeCode(t.outcome));
    json.name("detail");
    if (t.detail.empty()) json.null();
    else json.string(t.detail);
    json.endObject();
  }
  json.endArray();
  json.member("sharedSecrets", static_cast<int64_t>(d.sharedSecrets));
  json.name("layout");
  if (d.found) json.string(layoutCode(d.found->layout));
  else json.null();
  // d.found may be empty here; writeParts then writes nulls, which keeps the members of a failed
  // decryption the same as those of a successful one.
  writeParts(json, d.found);
  json.name("plaintext");
  if (d.found) json.string(lowerHex(d.plaintext));
  else json.null();
  json.name("plaintextText");
  // A JSON string holds text, so the plaintext is given this way only when it is flagged as UTF-8.
  // Other bytes remain available through the hex in "plaintext".
  if (d.found && d.utf8) json.string(asText(d.plaintext));
  else json.null();
  // The length is written without looking at d.found, so 0 alone does not show failure. An empty
  // plaintext that was found has "plaintext" as "", a failed decryption has null.
  json.member("plaintextLength", static_cast<int64_t>(d.plaintext.size()));
  json.endObject();
}

void writeConvert(JsonWriter& json, const Sm2ConvertFacts& c) {
  json.beginObject();
  json.member("kind", c.signature ? "signature" : "ciphertext");
  writeValue(json, "input", c.value);
  // c.from is dereferenced in the else branch alone, so a ciphertext conversion must have it set.
  // That branch writes r and s as null to keep the same names in both kinds.
  if (c.signature) {
    json.member("from", formCode(c.fromForm));
    json.member("to", formCode(c.toForm));
    writeBytes(json, "r", c.r.toPadded(32));
    writeBytes(json, "s", c.s.toPadded(32));
  } else {
    json.member("from", layoutCode(c.from->layout));
    json.member("to", layoutCode(c.toLayout));
    json.name("r");
    json.null();
    json.name("s");
    json.null();
  }
  json.name("toC1Prefix");
  // The 04 prefix is a choice only in the plain layouts. An ASN.1 target gives null here, whereas
  // writeEncrypt gives true for its c1Prefix.
  if (c.signature || c.toLayout == CipherLayout::asn1) json.null();
  else json.boolean(c.toPrefix);
  // For a signature, an empty c.from turns the cipher members into nulls.
  writeParts(json, c.from);
  writeBytes(json, "output", c.output);
  json.member("outputBase64", base64Encode(c.output));
  json.member("length", static_cast<int64_t>(c.output.size()));
  json.endObject();
}

void writeDigest(JsonWriter& json, const Sm2DigestFacts& d) {
  json.beginObject();
  writeKey(json, d.key);
  writeId(json, d.id);
  // ENTL counts the ID in bits, not bytes: the 16 bytes of 1234567812345678 give 16 * 8 = 128.
  json.member("entl", static_cast<int64_t>(d.id.id.size() * 8));
  writeBytes(json, "entlHex", d.entl);
  writeBytes(json, "a", d.a);
  writeBytes(json, "b", d.b);
  writeBytes(json, "xG", d.xG);
  writeBytes(json, "yG", d.yG);
  writeBytes(json, "xA", d.xA);
  writeBytes(json, "yA", d.yA);
  writeBytes(json, "z", d.z);
  writeData(json, d.data);
  json.name("e");
  // Z depends on the ID and the key alone, so it is written even without data. Both hashes over
  // the data, with Z and without it, need the data and are null when there is none.
  if (d.data) json.string(lowerHex(d.e));
  else json.null();
  json.name("sm3OfData");
  if (d.data) json.string(lowerHex(d.withoutZ));
  else json.null();
  json.endObject();
}

}  // namespace

// The caller must have an object open, since names are written straight into it. A command without
// facts leaves no member at all, unlike the nulls used inside the objects. The tests are
// independent, so nothing here relies on a single command being set.
void writeSm2Json(JsonWriter& json, const Findings& findings) {
  if (findings.sm2Sign) {
    json.name("sm2Sign");
    writeSign(json, *findings.sm2Sign);
  }
  if (findings.sm2Verify) {
    json.name("sm2Verify");
    writeVerify(json, *findings.sm2Verify);
  }
  if (findings.sm2Encrypt) {
    json.name("sm2Encrypt");
    writeEncrypt(json, *findings.sm2Encrypt);
  }
  if (findings.sm2Decrypt) {
    json.name("sm2Decrypt");
    writeDecrypt(json, *findings.sm2Decrypt);
  }
  if (findings.sm2Convert) {
    json.name("sm2Convert");
    writeConvert(json, *findings.sm2Convert);
  }
  if (findings.sm2Digest) {
    json.name("sm2Digest");
    writeDigest(json, *findings.sm2Digest);
  }
}
