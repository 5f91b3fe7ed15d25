// The text of sm2-sign, sm2-verify and sm2-digest.
#include "display/command_text.h"
#include "display/sm2_names.h"

namespace {

// The bytes go in exactly as they are, with no label or newline, so raw output holds the result
// alone.
void appendBytes(std::string& out, Bytes bytes) { out.append(bytes.begin(), bytes.end()); }

// Both numbers are padded to 32 bytes, so a value with leading zero bytes still shows its full
// width, as it has in r||s.
void printRs(std::string& out, const BigInt& r, const BigInt& s) {
  formatOutput(out, "r", r.toPadded(32), OutputForm::hex);
  formatOutput(out, "s", s.toPadded(32), OutputForm::hex);
}

}  // namespace

void printSm2SignText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& sign = findings.sm2Sign) {
    // The form picks one buffer, which then feeds the raw output, the byte count and the hex and
    // base64 lines, so that these agree.
    const std::vector<uint8_t>& signature = sign->form == SignatureForm::der ? sign->der : sign->rs;
    if (findings.sm2Raw) {
      appendBytes(out, signature);
      return;
    }
    printSm2KeyLines(out, "签名私钥", sign->key);
    printSm2IdLine(out, sign->id);
    // Without data only a digest was given, so the e line names --digest as its source instead of
    // SM3(Z || M).
    if (sign->data) {
      printSm2DataLine(out, "数据", *sign->data);
      formatOutput(out, "Z", sign->z, OutputForm::hex);
      formatOutput(out, "e = SM3(Z || M)", sign->e, OutputForm::hex);
    } else {
      formatOutput(out, "Z", sign->z, OutputForm::hex);
      formatOutput(out, "e (--digest 给出)", sign->e, OutputForm::hex);
    }
    printRs(out, sign->r, sign->s);
    out += "签名: " + std::string(signatureFormName(sign->form)) + "，" + std::to_string(signature.size()) + " 字节\n";
    printHexAndBase64(out, "签名", signature);
  }
  printErrorLine(out, findings);
}

void printSm2VerifyText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& v = findings.sm2Verify) {
    printSm2KeyLines(out, "验证公钥", v->key);
    printSm2IdLine(out, v->id);
    if (v->data) printSm2DataLine(out, "数据", *v->data);
    printSm2ValueLine(out, "签名", signatureFormName(v->form), v->value);
    printRs(out, v->r, v->s);
    formatOutput(out, v->data ? "e = SM3(Z || M)" : "e (--digest 给出)", v->e, OutputForm::hex);
    out += "结论: ";
    // The order matters: a signature that verifies as given is reported first, one that verifies
    // only under another reading next, and the list of readings tried appears only when neither
    // holds.
    if (v->verified) {
      out += "签名验证通过\n";
    } else if (v->verifiesAs) {
      out += "签名验证失败; " + readingVerifiesText(*v->verifiesAs) + "\n";
    } else {
      out += "签名验证失败";
      if (!v->readings.empty()) {
        out += "; 其他读法也都不通过 (已试: ";
        for (size_t i = 0; i < v->readings.size(); ++i) {
          // The separator goes before each name but the first, so three readings give two
          // separators.
          if (i > 0) out += "、";
          out += readingName(v->readings[i].reading);
        }
        out += ")";
      }
      if (!v->dataReadAgain) out += "; --in 的数据无法再读一次，数据的其他读法未试";
      out += "\n";
    }
  }
  printErrorLine(out, findings);
}

void printSm2DigestText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& d = findings.sm2Digest) {
    if (findings.sm2Raw) {
      // With data the raw result is e; without it there is no message to hash, and the result is
      // Z.
      appendBytes(out, d->data ? d->e : d->z);
      return;
    }
    printSm2KeyLines(out, "公钥来自", d->key);
    printSm2IdLine(out, d->id);
    formatOutput(out, "标识 (ID)", asBytes(d->id.id), OutputForm::hex);
    formatOutput(out, "ENTL (ID 的比特数，2 字节)", d->entl, OutputForm::hex);
    // The line just written ends in a newline, so the bit count is inserted before that last
    // character. A 16-byte identifier gives 16 * 8 = 128 bits, which ENTL holds as 00 80.
    out.insert(out.size() - 1, " (" + std::to_string(d->id.id.size() * 8) + " 比特)");
    formatOutput(out, "a", d->a, OutputForm::hex);
    formatOutput(out, "b", d->b, OutputForm::hex);
    formatOutput(out, "xG", d->xG, OutputForm::hex);
    formatOutput(out, "yG", d->yG, OutputForm::hex);
    formatOutput(out, "xA", d->xA, OutputForm::hex);
    formatOutput(out, "yA", d->yA, OutputForm::hex);
    formatOutput(out, "Z = SM3(ENTL || ID || a || b || xG || yG || xA || yA)", d->z, OutputForm::hex);
    if (d->data) {
      printSm2DataLine(out, "M", *d->data);
      formatOutput(out, "e = SM3(Z || M)", d->e, OutputForm::hex);
      formatOutput(out, "SM3(M) (不含 Z，供对照)", d->withoutZ, OutputForm::hex);
    }
  }
  printErrorLine(out, findings);
}
