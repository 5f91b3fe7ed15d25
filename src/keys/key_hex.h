// Keys typed in hex (-k of the newer commands): one grammar for the digits,
// and the rule that tells an SM2 public key from a private scalar.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "crypto/curves.h"

// The hex digits of `text`: an optional "0x" or "0X" right before the first
// digit, and blanks, tabs, colons, line feeds and carriage returns anywhere,
// are dropped; the case of the digits is kept. Errors (kind invalidArgument):
// "无效的字符 'g'" (printable ASCII) or "无效的字节 0x07" (any other byte) for the
// first other character, "没有十六进制数字", "十六进制数字的个数为奇数 (63)". The
// digits of a private scalar are a secret: wipe them (wipeString) after use.
Result<std::string> normaliseHexText(std::string_view text);

// A point of the SM2 curve typed in hex (normaliseHexText's forms): 02 / 03
// || X (33 bytes, decompressed), 04 || X || Y (65 bytes), or X || Y (64
// bytes). Errors, kind malformedPublicKey: normaliseHexText's messages;
// "十六进制公钥是 33、64 或 65 字节，而不是 32 字节"; "33 字节的公钥以 02 或 03 开头，而不是
// 04"; "65 字节的公钥以 04 开头，而不是 06 (06 和 07 是混合形式，不支持)"; "SM2 曲线上没有
// 以此为 X 坐标的点"; "该点不在 SM2 曲线上" (with "(它在 P-256 曲线上；这里只接受 SM2 曲线的点)"
// when it is a point of P-256).
Result<ECPublicKey> readPublicKeyHex(std::string_view text);

// What hex text typed as a key is, by these rules on normaliseHexText's
// digits: 64 and 65 bytes, and 33 bytes that do not start with 00, are a
// public key or nothing; any other length is a private scalar of the SM2
// curve, D in [1, n-1]. A public key that is not on the curve is thus an
// error, never a scalar. Errors carry their words in front: "无效的十六进制密钥:
// " and normaliseHexText's message for text that is no hex, "无效的十六进制公钥: "
// and readPublicKeyHex's, "无效的十六进制私钥: 私钥标量为 0" (or "... 不小于曲线的阶 n",
// kind invalidArgument). The intermediate digits are wiped.
using HexKey = std::variant<ECPrivateKey, ECPublicKey>;
Result<HexKey> readKeyHex(std::string_view text);
