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

Prints one line per file, "FILE|LABEL|ESTIMATE ARGUMENTS", where the last
field is what bench/kdf_estimate takes to compute the tool's own estimate.

Usage: make_kdf_inputs.py FOLDER
"""
import os
import sys

from der import integer, octets, oid, seq

MIB = 1024 * 1024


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


def main():
    folder = sys.argv[1]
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
        print(f"{name}|{label}|{estimate}")


if __name__ == "__main__":
    main()
