/*
 * Builds the display names of password-based encryption schemes and PKCS#12 MACs by joining fixed
 * text to the name that hashName gives. pbeSchemeName chooses by family and leaves the cipher part
 * to one of two helpers, because PBES2 and PKCS#12 spell the same cipher differently: desEde3 is
 * "DES-EDE3-CBC" in one and "3DES" in the other.
 */
#include "display/scheme_names.h"

namespace {

using Mode = PbeScheme::Mode;

std::string_view modeName(Mode mode) {
  switch (mode) {
    case Mode::cbc: return "CBC";
    case Mode::gcm: return "GCM";
    case Mode::ecb: return "ECB";
    // RC4 is a stream cipher with no block mode to name, so it shares the empty result.
    case Mode::rc4: break;
  }
  return "";
}

// PBES2's ciphers: the cipher and its mode.
std::string pbes2CipherName(const PbeScheme& s) {
  const std::string mode(modeName(s.mode));
  switch (s.cipher) {
    case BlockCipher::aes128: return "AES-128-" + mode;
    case BlockCipher::aes192: return "AES-192-" + mode;
    case BlockCipher::aes256: return "AES-256-" + mode;
    case BlockCipher::des: return "DES-" + mode;
    case BlockCipher::desEde3: return "DES-EDE3-" + mode;
    case BlockCipher::sm4: return "SM4-" + mode;
    case BlockCipher::desEde: return "DES-EDE-" + mode;
    case BlockCipher::rc2_40: return "RC2-40-" + mode;
    case BlockCipher::rc2_64: return "RC2-64-" + mode;
    case BlockCipher::rc2_128: return "RC2-128-" + mode;
  }
  return "?";
}

// The PKCS#12 schemes' ciphers.
std::string_view pkcs12CipherName(const PbeScheme& s) {
  // The mode is tested before the cipher, since RC4 is marked there and s.cipher is then ignored.
  // A key length of 5 bytes is 5 * 8 = 40 bits; other lengths are named RC4-128.
  if (s.mode == Mode::rc4) return s.keyLength == 5 ? "RC4-40" : "RC4-128";
  switch (s.cipher) {
    case BlockCipher::desEde3: return "3DES";
    case BlockCipher::desEde: return "2DES";
    case BlockCipher::rc2_40: return "RC2-40";
    case BlockCipher::rc2_128: return "RC2-128";
    default: return "?";
  }
}

}  // namespace

std::string pbeSchemeName(const PbeScheme& s) {
  const std::string hash(hashName(s.hash));
  switch (s.family) {
    case PbeFamily::pbes2: {
      // The hash belongs to PBKDF2's HMAC, so a scrypt name leaves it out.
      const std::string kdf = s.kdf == PbeScheme::Kdf::scrypt ? "scrypt" : "PBKDF2-HMAC-" + hash;
      return "PBES2 " + kdf + " " + pbes2CipherName(s);
    }
    case PbeFamily::pbes1: return "PBE-" + hash + (s.cipher == BlockCipher::des ? "-DES" : "-RC2-64");
    case PbeFamily::pkcs12: return "PBE-" + hash + "-" + std::string(pkcs12CipherName(s));
  }
  return "?";
}

std::string macName(const Pkcs12Mac& mac) {
  const std::string hmac = "HMAC-" + std::string(hashName(mac.hash));
  if (!mac.pbmac1) return hmac;
  return "PBMAC1 PBKDF2-HMAC-" + std::string(hashName(mac.prf)) + " " + hmac;
}
