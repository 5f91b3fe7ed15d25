// CFCA SM2 key containers (.sm2): a password-sealed private scalar together
// with the certificate of the same key pair.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/curves.h"
#include "x509/certificate.h"

struct SM2Container {
  SM2PrivateKey key;
  ParsedCertificate certificate;
};

// Reads the file (a PEM block, base64 text, or raw DER) and opens it. Errors
// carry "读取文件失败: " or "解析SM2文件失败: " in front.
Result<SM2Container> parseSM2File(const std::string& filePath, const std::string& password);

// The container's DER from a file's bytes: the body of the first well-formed
// PEM block, else the base64 text (trimmed of Unicode white space), else the
// bytes unchanged.
SecureBytes containerBytes(SecureBytes file);

// The container's cipher key from its password, as its reader and its writer
// use it: K = SM3(password || 00000001) (no salt, no iteration count); the IV
// is K[0..16), the SM4 key K[16..32).
SecureBytes containerCipherKey(Bytes password);

// Opens the container's DER bytes with the password bytes: the key sealed
// under SM4-CBC with a key and IV from SM3(password || 00000001), and the
// certificate, whose public key must be the key's, read with `names` (the
// container commands read it strictly).
Result<SM2Container> openSM2Container(Bytes password, Bytes container, NameReading names = NameReading::strict);
