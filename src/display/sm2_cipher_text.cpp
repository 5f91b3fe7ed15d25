// The text of sm2-encrypt, sm2-decrypt and sm2-convert.
#include "display/command_text.h"
#include "display/sm2_names.h"
#include "text/quote.h"

namespace {

// Adds the bytes unchanged and without a newline, so that raw output is exactly the value.
void appendBytes(std::string& out, Bytes bytes) { out.append(bytes.begin(), bytes.end()); }

std::string_view outcomeText(CipherTryOutcome outcome) {
  switch (outcome) {
    case CipherTryOutcome::opened: return "C3 校验通过";
    case CipherTryOutcome::malformed: return "读不出";
    case CipherTryOutcome::tooLong: return "C2 超过 16 MiB 的上限";
    case CipherTryOutcome::zeroMask: return "KDF 给出全零的掩码";
    case CipherTryOutcome::hashMismatch: return "C3 校验不通过";
  }
  return "";
}

// ASN.1 is tested first because there the strict or tolerant reading matters and not the form of
// C1. In the other layouts a try without a c1Form is named by its layout alone.
std::string tryName(const Sm2CipherTry& t) {
  if (t.layout == CipherLayout::asn1) return t.tolerant ? "ASN.1 SM2Cipher (宽松: INTEGER 按原样)" : "ASN.1 SM2Cipher (严格 DER)";
  if (t.c1Form) return cipherLayoutName(t.layout, *t.c1Form);
  return t.layout == CipherLayout::c1c3c2 ? "C1C3C2" : "C1C2C3";
}

// The notes on an SM2Cipher read tolerantly.
void printIrregularities(std::string& out, const Sm2CipherParts& parts) {
  // x and y are judged separately, so one ciphertext can give two notes.
  for (const auto& [irregularity, name] : {std::pair{parts.x, "x"}, std::pair{parts.y, "y"}}) {
    if (irregularity == IntegerIrregularity::none) continue;
    out += "注意: SM2Cipher 的 " + std::string(name) + " " + std::string(irregularityName(irregularity)) +
           "，不是规范的 DER\n";
  }
}

void printParts(std::string& out, const Sm2CipherParts& parts) {
  // C1 is shown as a full point whatever form it was read in: 1 + 32 + 32 = 65 bytes, or 130 hex
  // digits.
  formatOutput(out, "C1(04||X||Y)", uncompressedPoint(parts.c1, 32), OutputForm::hex);
  formatOutput(out, "C3", parts.c3, OutputForm::hex);
  out += "C2: " + std::to_string(parts.c2Length) + " 字节\n";
}

}  // namespace

void printSm2EncryptText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& e = findings.sm2Encrypt) {
    // Raw output returns before the labels and the error line, either of which would corrupt the
    // bytes.
    if (findings.sm2Raw) {
      appendBytes(out, e->ciphertext);
      return;
    }
    printSm2KeyLines(out, "加密公钥", e->key);
    printSm2DataLine(out, "明文", e->data);
    out += "密文格式: " + cipherLayoutName(e->layout, e->prefix) + "\n";
    out += "密文: " + std::to_string(e->ciphertext.size()) + " 字节\n";
    printHexAndBase64(out, "密文", e->ciphertext);
  }
  printErrorLine(out, findings);
}

void printSm2DecryptText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& d = findings.sm2Decrypt) {
    // Raw output also needs a layout that opened. Without one there is no plaintext to write, so
    // even a raw request falls through to the list of tries.
    if (findings.sm2Raw && d->found) {
      appendBytes(out, d->plaintext);
      return;
    }
    printSm2KeyLines(out, "解密私钥", d->key);
    printSm2ValueLine(out, "密文", "", d->value);
    if (d->found) {
      // The remark tells a layout fixed by the user from one settled by trying, where the match of
      // C3 is what picked it.
      out += "密文格式: " + cipherLayoutName(d->found->layout, d->found->c1Form) +
             (d->layoutAsked ? " (--layout 给出)\n" : " (自动识别: C3 校验通过)\n");
      printIrregularities(out, *d->found);
      out += "明文: " + std::to_string(d->plaintext.size()) + " 字节\n";
      formatOutput(out, "明文", d->plaintext, OutputForm::hex);
      // The hex line above is printed for binary plaintext too; this one needs the utf8 flag, and
      // control characters are escaped before they reach the terminal.
      if (d->utf8) out += "明文 (UTF-8 文本): " + escapeControlsAndBidi(asText(d->plaintext)) + "\n";
    } else {
      out += "已试的格式:\n";
      for (const auto& t : d->tried) {
        out += "  " + tryName(t) + ": " + std::string(outcomeText(t.outcome));
        if (!t.detail.empty()) out += " (" + t.detail + ")";
        out += "\n";
      }
    }
  }
  printErrorLine(out, findings);
}

void printSm2ConvertText(std::string& out, const Findings& findings, OutputForm) {
  if (const auto& c = findings.sm2Convert) {
    if (findings.sm2Raw) {
      appendBytes(out, c->output);
      return;
    }
    // The flag decides which facts may be read: c->from is dereferenced in the ciphertext branch
    // alone, so it must be set whenever signature is false.
    if (c->signature) {
      printSm2ValueLine(out, "签名", signatureFormName(c->fromForm), c->value);
      // Padding keeps leading zeros, so r and s take 64 hex digits even when their values are
      // small.
      formatOutput(out, "r", c->r.toPadded(32), OutputForm::hex);
      formatOutput(out, "s", c->s.toPadded(32), OutputForm::hex);
      out += "转换为: " + std::string(signatureFormName(c->toForm)) + "，" + std::to_string(c->output.size()) + " 字节\n";
    } else {
      printSm2ValueLine(out, "密文", cipherLayoutName(c->from->layout, c->from->c1Form), c->value);
      printIrregularities(out, *c->from);
      // The point is not tested here; the line relies on sm2Convert being filled after C1 was
      // checked against the curve.
      out += "C1 在 SM2 曲线上\n";
      printParts(out, *c->from);
      out += "转换为: " + cipherLayoutName(c->toLayout, c->toPrefix) + "，" + std::to_string(c->output.size()) + " 字节\n";
    }
    printHexAndBase64(out, "结果", c->output);
  }
  printErrorLine(out, findings);
}
