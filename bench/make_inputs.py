#!/usr/bin/env python3
"""Writes the benchmark's generated inputs into a folder.

  sample-key.pem        the sample container's scalar as a plain PKCS#8 SM2 key
  sans-N.der            a certificate with N DNS names in its subjectAltName
  attrs-N.der           a certificate whose subject has N attributes
  huge-KIND-K.der       a certificate whose one extension is K KiB (256, 1024) of the
                        smallest entries its kind has: KIND keyusage (bits all set),
                        san (empty DNS names), policies (policies with a one-octet OID),
                        notices (one user notice of one-octet notice numbers),
                        constraints (permitted subtrees of empty DNS names), unknown
                        (an extension of an OID the tool does not know)
  pem-text-M.pem        M MiB of ordinary text, then one certificate block
  pem-hostile-M.pem     M MiB of BEGIN lines that never end, then one block

The certificates carry the sample's SM2 public key and a dummy signature (the
tool decodes certificates; it does not verify them).
Usage: make_inputs.py FOLDER SAMPLE_CERT_DER SAMPLE_SCALAR_HEX
"""
import base64
import os
import sys

from der import der, seq, oid


def utf8(s):
    return der(0x0C, s.encode())


def first_element(data, start=0):
    """(tag, header length, body length) of the DER element at start."""
    tag, n = data[start], data[start + 1]
    if n < 0x80:
        return tag, 2, n
    k = n & 0x7F
    return tag, 2 + k, int.from_bytes(data[start + 2:start + 2 + k], "big")


def children(data):
    """The elements inside a SEQUENCE body, as raw bytes."""
    out, i = [], 0
    while i < len(data):
        _, h, n = first_element(data, i)
        out.append(data[i:i + h + n])
        i += h + n
    return out


def body(element):
    _, h, n = first_element(element)
    return element[h:h + n]


SM2_SIGN = oid("1.2.156.10197.1.501")
CN, O = oid("2.5.4.3"), oid("2.5.4.10")


def name(attrs):
    return seq(*[der(0x31, seq(t, utf8(v))) for t, v in attrs])


def certificate(spki, subject, extensions=b""):
    validity = seq(der(0x17, b"250101000000Z"), der(0x17, b"350101000000Z"))
    tbs = [der(0xA0, der(0x02, b"\x02")), der(0x02, b"\x01\x23"), seq(SM2_SIGN),
           name([(CN, "tavrik bench CA")]), validity, subject, spki]
    if extensions:
        tbs.append(der(0xA3, seq(extensions)))
    return seq(seq(*tbs), seq(SM2_SIGN), der(0x03, b"\x00" + seq(der(0x02, b"\x01"), der(0x02, b"\x01"))))


def huge_extension(kind, size):
    """One extension of `size` octets of its kind's smallest entries."""
    if kind == "keyusage":
        return seq(oid("2.5.29.15"), der(0x04, der(0x03, b"\x00" + b"\xff" * size)))
    if kind == "san":
        return seq(oid("2.5.29.17"), der(0x04, seq(b"\x82\x00" * (size // 2))))
    if kind == "policies":
        return seq(oid("2.5.29.32"), der(0x04, seq(seq(oid("1.2")) * (size // 5))))
    if kind == "notices":
        numbers = seq(der(0x02, b"\x01") * (size // 3))
        notice = seq(seq(utf8("tavrik bench"), numbers))
        qualifier = seq(oid("1.3.6.1.5.5.7.2.2"), notice)
        return seq(oid("2.5.29.32"), der(0x04, seq(seq(oid("1.2"), seq(qualifier)))))
    if kind == "constraints":
        return seq(oid("2.5.29.30"), der(0x04, seq(der(0xA0, seq(b"\x82\x00") * (size // 4)))))
    return seq(oid("1.2.3.4.5.6.7"), der(0x04, b"\x00" * size))


HUGE_KINDS = ("keyusage", "san", "policies", "notices", "constraints", "unknown")


def pem(der_bytes):
    b = base64.b64encode(der_bytes).decode()
    lines = [b[i:i + 64] for i in range(0, len(b), 64)]
    return ("-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) + "\n-----END CERTIFICATE-----\n").encode()


def main():
    folder, cert_path, scalar_hex = sys.argv[1:4]
    sample = open(cert_path, "rb").read()
    tbs = children(body(children(body(sample))[0]))
    spki = tbs[6]  # version, serial, signature, issuer, validity, subject, key

    # The sample's scalar as PKCS#8: version 0, id-ecPublicKey with the SM2 curve, ECPrivateKey.
    d = bytes.fromhex(scalar_hex)
    ec_key = seq(der(0x02, b"\x01"), der(0x04, d))
    pkcs8 = seq(der(0x02, b"\x00"), seq(oid("1.2.840.10045.2.1"), oid("1.2.156.10197.1.301")), der(0x04, ec_key))
    b = base64.b64encode(pkcs8).decode()
    with open(os.path.join(folder, "sample-key.pem"), "w") as f:
        f.write("-----BEGIN PRIVATE KEY-----\n" + "\n".join(b[i:i + 64] for i in range(0, len(b), 64))
                + "\n-----END PRIVATE KEY-----\n")

    subject = name([(CN, "tavrik bench")])
    for n in (2500, 5000, 10000, 20000):
        names = b"".join(der(0x82, f"host{i}.example.com".encode()) for i in range(n))
        san = seq(oid("2.5.29.17"), der(0x04, seq(names)))
        open(os.path.join(folder, f"sans-{n}.der"), "wb").write(certificate(spki, subject, san))
        attrs = name([(O, f"attribute {i}") for i in range(n)])
        open(os.path.join(folder, f"attrs-{n}.der"), "wb").write(certificate(spki, attrs))

    for kind in HUGE_KINDS:
        for kib in (256, 1024):
            cert = certificate(spki, subject, huge_extension(kind, kib * 1024))
            open(os.path.join(folder, f"huge-{kind}-{kib}.der"), "wb").write(cert)

    block = pem(sample)
    text_line = b"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod.\n"
    hostile_line = b"-----BEGIN CERTIFICATE-----\nMIIB-----\n"
    for mib in (2.5, 5, 10):
        size = int(mib * 1024 * 1024)
        for kind, line in (("text", text_line), ("hostile", hostile_line)):
            filler = line * ((size - len(block)) // len(line))  # whole lines: the block starts a line
            with open(os.path.join(folder, f"pem-{kind}-{mib:g}.pem"), "wb") as f:
                f.write(filler + block)


if __name__ == "__main__":
    main()
