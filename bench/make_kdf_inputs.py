#!/usr/bin/env python3
"""Writes encrypted PKCS#8 files at and beyond the key-derivation limits.

Each holds one block of ciphertext that no password opens, so a run derives
the key in full, then fails to decrypt: its time is the derivation's.

  kdf-pbkdf2-worst.der    PBKDF2-HMAC-SHA-512/224, 10,000,000 iterations,
                          AES-256 (two output blocks), a 60 MiB salt
  kdf-pbes1-md2-worst.der PBES1 MD2 and DES, 1,000,000 hashes, a 50 MiB salt
  kdf-pbes1-md2-hostile.der  the same with a 60 MiB salt (refused)
  kdf-scrypt-n-worst.der  scrypt N = 2^20, r = 8, p = 2 (N*r*p = 2^24, 1 GiB)
  kdf-scrypt-p-worst.der  scrypt N = 2, r = 1, p = 2^22, a 60 MiB salt
  kdf-scrypt-p-hostile.der  scrypt N = 2, r = 1, p = 2^23, a 1 MiB salt (refused)
  kdf-scrypt-r-hostile.der  scrypt N = 2, r = 2^22, p = 2 (refused)
  kdf-scrypt-n-62m-salt.der  scrypt N = 2^20, r = 8, p = 1, a 62 MiB salt:
                          read by key-privkey (the file held once) and by
                          show (recognised first: the file held twice)

and PKCS#12 files of 64 MiB, each a shrouded key bag under scrypt N = 2^20,
r = 8, p = 1 (no password opens it) beside a secret bag that fills the file,
with a MAC that bench-password verifies, so the key derivation runs with the
whole file in memory:

  pfx-scrypt-64m.p12      in DER, as OpenSSL writes: read without a copy
  pfx-scrypt-64m-ber.p12  in BER (indefinite lengths, OCTET STRINGs in
                          segments, as Java writes): every layer converted
                          to DER, so the copies pass the memory bound
  pfx-scrypt-cert-58m.p12 in DER without a MAC, a certificate with a 58 MiB
                          extension in the part before the key's: held as
                          its DER while the key is derived, decoded after

Prints one line per run, "FILE|LABEL|ESTIMATE ARGUMENTS|COMMAND": the third
field is what bench/kdf_estimate takes to compute the tool's own estimate
(for the runs above, last, about the bytes the command holds of the input:
the file, its recognised copy for show, the DER of each BER layer), the
fourth the tavrik command word that reads it.

Usage: make_kdf_inputs.py FOLDER
"""
import hashlib
import hmac
import os
import sys

from der import der, integer, octets, oid, seq

MIB = 1024 * 1024
PASSWORD = "bench-password"


PBES2 = oid("1.2.840.113549.1.5.13")
AES256_CBC = seq(oid("2.16.840.1.101.3.4.1.42"), octets(bytes(16)))
CIPHERTEXT = octets(bytes(range(16)))


def pbkdf2(iterations, salt_len, prf):
    kdf = seq(oid("1.2.840.113549.1.5.12"), seq(octets(b"s" * salt_len), integer(iterations), seq(oid(prf))))
    return seq(seq(PBES2, seq(kdf, AES256_CBC)), CIPHERTEXT)


def scrypt(n, r, p, salt_len):
    kdf = seq(oid("1.3.6.1.4.1.11591.4.11"), seq(octets(b"s" * salt_len), integer(n), integer(r), integer(p)))
    return seq(seq(PBES2, seq(kdf, AES256_CBC)), CIPHERTEXT)


def pbes1(scheme, iterations, salt_len):
    return seq(seq(oid(scheme), seq(octets(b"s" * salt_len), integer(iterations))), CIPHERTEXT)


# ---- PKCS#12 ----

DATA = oid("1.2.840.113549.1.7.1")


def pkcs12_kdf(password, salt, ident, iterations, n):
    """RFC 7292 appendix B.2 with SHA-256."""
    u, v = 32, 64

    def repeated(s):
        if not s:
            return b""
        length = v * ((len(s) + v - 1) // v)
        return (s * (length // len(s) + 1))[:length]

    i = bytearray(repeated(salt) + repeated(password))
    out = b""
    while len(out) < n:
        a = hashlib.sha256(bytes([ident]) * v + bytes(i)).digest()
        for _ in range(iterations - 1):
            a = hashlib.sha256(a).digest()
        out += a
        b = int.from_bytes((a * (v // u + 1))[:v], "big")
        for j in range(0, len(i), v):
            x = (int.from_bytes(i[j:j + v], "big") + b + 1) % (1 << (8 * v))
            i[j:j + v] = x.to_bytes(v, "big")
    return out[:n]


def ber_octets(data, segment=1 << 20):
    """A constructed, indefinite OCTET STRING of primitive segments."""
    parts = b"".join(octets(data[i:i + segment]) for i in range(0, len(data), segment))
    return b"\x24\x80" + parts + b"\0\0"


def ber_seq(*parts):
    return b"\x30\x80" + b"".join(parts) + b"\0\0"


def pfx(total, ber):
    """A PFX of `total` bytes: a shrouded key under scrypt N = 2^20, r = 8,
    p = 1 and a secret bag that fills the rest, MAC'd with PASSWORD."""
    sequence = ber_seq if ber else seq
    string = ber_octets if ber else octets
    explicit0 = (lambda body: b"\xa0\x80" + body + b"\0\0") if ber else (lambda body: der(0xA0, body))
    key = scrypt(1 << 20, 8, 1, 16)
    key_bag = sequence(oid("1.2.840.113549.1.12.10.1.2"), explicit0(key))

    def build(secret_length):
        secret = sequence(oid("1.2.840.113549.1.12.10.1.5"), explicit0(
            sequence(oid("1.2.840.113549.1.9.22.1"), explicit0(string(b"x" * secret_length)))))
        safe_contents = sequence(key_bag, secret)
        auth_safe = sequence(sequence(DATA, explicit0(string(safe_contents))))
        salt = b"benchsal"
        mac_key = pkcs12_kdf(PASSWORD.encode("utf-16-be") + b"\0\0", salt, 3, 1, 32)
        digest = hmac.new(mac_key, auth_safe, "sha256").digest()
        mac = seq(seq(seq(oid("2.16.840.1.101.3.4.2.1"), der(0x05, b"")), octets(digest)), octets(salt), integer(1))
        return sequence(integer(3), sequence(DATA, explicit0(string(auth_safe))), mac)

    # The layers add a few hundred bytes and their segment headers: aim low,
    # then fill up to `total`.
    first = build(total - 64 * 1024)
    return build(total - 64 * 1024 + total - len(first))


def pfx_with_certificate(extension_length):
    """A PFX without a MAC: a data part holding one certificate (an SM2 key, an
    unknown extension of `extension_length` bytes, a placeholder signature),
    then a data part holding the scrypt key."""
    def explicit0(body):
        return der(0xA0, body)
    name = seq(der(0x31, seq(oid("2.5.4.3"), der(0x0C, b"bench"))))
    point = bytes.fromhex("04" + "d09a8c0c30eb99dcec8491d752752df19063730bf98f2008fcd7768fbb777f1f"
                          "10be21c04cc408308188eb2e291c6c3b67a87d7ca0884b545180f12d6b6ab4f4")
    spki = seq(seq(oid("1.2.840.10045.2.1"), oid("1.2.156.10197.1.301")), der(0x03, b"\0" + point))
    sm2_sm3 = seq(oid("1.2.156.10197.1.501"))
    validity = seq(der(0x17, b"200101000000Z"), der(0x17, b"491231000000Z"))
    extension = seq(oid("1.2.3.4"), octets(b"x" * extension_length))
    tbs = seq(explicit0(integer(2)), integer(7), sm2_sm3, name, validity, name, spki, der(0xA3, seq(extension)))
    certificate = seq(tbs, sm2_sm3, der(0x03, b"\0" + bytes(8)))
    cert_bag = seq(oid("1.2.840.113549.1.12.10.1.3"),
                   explicit0(seq(oid("1.2.840.113549.1.9.22.1"), explicit0(octets(certificate)))))
    key_bag = seq(oid("1.2.840.113549.1.12.10.1.2"), explicit0(scrypt(1 << 20, 8, 1, 16)))
    auth_safe = seq(seq(DATA, explicit0(octets(seq(cert_bag)))), seq(DATA, explicit0(octets(seq(key_bag)))))
    return seq(integer(3), seq(DATA, explicit0(octets(auth_safe))))


def main():
    folder = sys.argv[1]
    scrypt_args = "scrypt 1048576 8 1 16 32"
    files = [
        ("kdf-pbkdf2-worst.der", "PBKDF2-HMAC-SHA-512/224, 10^7 iterations, AES-256, 60 MiB salt",
         pbkdf2(10_000_000, 60 * MIB, "1.2.840.113549.2.12"), f"pbkdf2 sha512_224 10000000 {60 * MIB} 32"),
        ("kdf-pbes1-md2-worst.der", "PBES1 MD2-DES, 10^6 hashes, 50 MiB salt",
         pbes1("1.2.840.113549.1.5.1", 1_000_000, 50 * MIB), f"pbes1 md2 1000000 14 {50 * MIB}"),
        ("kdf-pbes1-md2-hostile.der", "PBES1 MD2-DES, 10^6 hashes, 60 MiB salt (refused)",
         pbes1("1.2.840.113549.1.5.1", 1_000_000, 60 * MIB), f"pbes1 md2 1000000 14 {60 * MIB}"),
        ("kdf-scrypt-n-worst.der", "scrypt N = 2^20, r = 8, p = 2",
         scrypt(1 << 20, 8, 2, 16), "scrypt 1048576 8 2 16 32"),
        ("kdf-scrypt-p-worst.der", "scrypt N = 2, r = 1, p = 2^22, 60 MiB salt",
         scrypt(2, 1, 1 << 22, 60 * MIB), f"scrypt 2 1 4194304 {60 * MIB} 32"),
        ("kdf-scrypt-p-hostile.der", "scrypt N = 2, r = 1, p = 2^23, 1 MiB salt (refused)",
         scrypt(2, 1, 1 << 23, MIB), f"scrypt 2 1 8388608 {MIB} 32"),
        ("kdf-scrypt-r-hostile.der", "scrypt N = 2, r = 2^22, p = 2 (refused)",
         scrypt(2, 1 << 22, 2, 16), "scrypt 2 4194304 2 16 32"),
    ]
    for name, label, data, estimate in files:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(f"{name}|{label}|{estimate}|key-privkey")
    salted = scrypt(1 << 20, 8, 1, 62 * MIB)
    with open(os.path.join(folder, "kdf-scrypt-n-62m-salt.der"), "wb") as f:
        f.write(salted)
    # A DER file is held once, as the one item recognised in it.
    for command, copies in [("key-privkey", 1), ("show", 1)]:
        print(f"kdf-scrypt-n-62m-salt.der|scrypt N = 2^20, r = 8, p = 1, 62 MiB salt, {command}"
              f"|scrypt 1048576 8 1 {62 * MIB} 32 {copies * len(salted)}|{command}")
    for name, ber in [("pfx-scrypt-64m.p12", False), ("pfx-scrypt-64m-ber.p12", True)]:
        data = pfx(64 * MIB, ber)
        assert len(data) == 64 * MIB, len(data)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        form = "BER" if ber else "DER"
        # BER: the DER of the PFX, of its authenticated safe and of the safe
        # contents are held besides the file (each about its size).
        layers = 3 if ber else 0
        for command, copies in [("pfx-info", 1 + layers), ("show", 1 + layers)]:
            print(f"{name}|PFX of 64 MiB in {form}, scrypt N = 2^20, r = 8, p = 1, {command}"
                  f"|{scrypt_args} {copies * len(data)}|{command}")
    data = pfx_with_certificate(58 * MIB)
    with open(os.path.join(folder, "pfx-scrypt-cert-58m.p12"), "wb") as f:
        f.write(data)
    print(f"pfx-scrypt-cert-58m.p12|PFX with a 58 MiB certificate, then scrypt N = 2^20, r = 8, p = 1, pfx-info"
          f"|{scrypt_args} {len(data)}|pfx-info")


if __name__ == "__main__":
    main()
