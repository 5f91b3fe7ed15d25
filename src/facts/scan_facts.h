// What scan found: each entry of the walk with the facts of what it holds
// (never its bytes), the relations between the keys and certificates of all
// the files, and the totals. Plain data, bounded per entry whatever the
// size of the file; display/scan_text.cpp and display/scan_json.cpp write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "crypto/curves.h"
#include "keys/recognise.h"
#include "os/walk.h"
#include "text/datetime.h"
#include "x509/name.h"

// What is kept of a name: its first attributes, each value's first bytes
// (cut between characters).
inline constexpr size_t kMaxScanNameAttributes = 32;
inline constexpr size_t kMaxScanNameValue = 256;
// What is kept of a serial number: its first content octets.
inline constexpr size_t kMaxScanSerialOctets = 64;

// A certificate or a key of the scan: the entry that holds it and its place
// among that entry's certificates (or keys).
struct ScanItemRef {
  size_t entry = 0;  // index into ScanFacts::entries
  size_t item = 0;   // index into the entry's certificates, or keys (a lone public key: 0)
  friend bool operator==(const ScanItemRef&, const ScanItemRef&) = default;
};

// The items of the scan that share a public key with one item: how many,
// and the first of them in walk order.
struct ScanMatches {
  size_t count = 0;
  std::vector<ScanItemRef> first;  // at most kMaxScanMatchesListed
};
inline constexpr size_t kMaxScanMatchesListed = 8;

enum class ScanKeyType : uint8_t { ec, rsa, dsa, ed25519, other };

// A public key as scan tells keys apart: an elliptic-curve key by its curve
// and the SM3 digest of its uncompressed point (04 || X || Y), which is what
// pairs keys with certificates across files; other keys by their type only.
struct ScanKey {
  ScanKeyType type = ScanKeyType::other;
  std::optional<Curve> curve = {};
  std::vector<uint8_t> fingerprint = {};  // ec: SM3(04 || X || Y); empty otherwise
};

// How a certificate's signature fared under the key of its issuer.
enum class ScanSignature : uint8_t {
  valid,         // with the default SM2 identifier 1234567812345678 (other schemes take none)
  validGivenId,  // an SM2 signature that verifies with the identifier of --sm2-id, not with the default
  validEmptyId,  // an SM2 signature that verifies with the empty identifier only (as some writers sign)
  invalid,      // under none of the keys of the certificates named as its issuer
  unsupported,  // a scheme the program does not verify (SignatureCheck::unsupported)
  notChecked,   // the certificate was too large to keep for the check (kMaxScanKeptCertificate)
};

struct ScanCertificate {
  DistinguishedName subject;  // kept as kMaxScanNameAttributes and kMaxScanNameValue say
  DistinguishedName issuer;
  bool namesCut = false;                // either name lost attributes or bytes
  std::vector<uint8_t> serialNumber;    // the INTEGER's content octets, the first kMaxScanSerialOctets
  bool serialCut = false;
  DateTime notBefore;
  DateTime notAfter;
  int64_t secondsLeft = 0;  // until notAfter from the time of the scan; negative once it has passed
  bool expired = false;
  bool notYetValid = false;
  bool expiring = false;    // not expired, and notAfter within the scan's expiring days
  bool isCA = false;        // basic constraints cA
  std::vector<uint8_t> sm3;  // SM3 of the certificate's DER
  ScanKey key;
  // The relations, found once every file is read. The issuer: a
  // certificate of the scan whose subject is this one's issuer name (the
  // first whose key verifies the signature, itself first when it names
  // itself; else the first of them); none when the scan holds none.
  std::optional<ScanItemRef> issuerCertificate;
  ScanSignature signature = ScanSignature::notChecked;  // with issuerCertificate
  bool selfSigned = false;  // issuerCertificate is the certificate itself, and its key verifies it (either identifier)
  ScanMatches keys;         // the private keys of the scan with this public key
};

// A private key, or a public key alone, with the certificates that have it.
struct ScanKeyFacts {
  ScanKey key;
  ScanMatches certificates = {};
};

enum class ScanStatus : uint8_t {
  opened,        // read and opened: its certificates and keys are listed
  unrecognised,  // read: of no kind the program reads (listed with --all)
  skipped,       // not read: the walk's reason (WalkSkip)
  failed,        // not read, or not opened: its error
  overBudget,    // sealed, not opened: the scan's budget of key derivation did not cover it
};

// What opened a sealed file.
enum class ScanPassword : uint8_t {
  none,             // not sealed (or not opened)
  defaultPassword,  // the build's default: a container's or key file's first guess
  absent,           // a PKCS#12 file, with no password
  empty,            // ... with the empty one
  given,            // the -p numbered passwordIndex
};

struct ScanEntry {
  std::string path;  // as the walk joined it (WalkEntry::path)
  ScanStatus status = ScanStatus::failed;
  std::optional<MaterialKind> kind;  // once read: what it was recognised as (unknown for no known kind)
  WalkSkip skip = WalkSkip::other;   // skipped: why
  std::string linkTarget;            // ... a symbolic link's text
  uint64_t size = 0;                 // the bytes read, or the walked size of a file too large
  ScanPassword password = ScanPassword::none;
  size_t passwordIndex = 0;  // ScanPassword::given: which -p, from 1
  std::vector<ScanCertificate> certificates;
  bool moreCertificates = false;  // a bundle of more than kMaxBundleItems
  std::vector<ScanKeyFacts> keys;  // its elliptic-curve private keys
  size_t otherKeys = 0;            // private keys of other kinds (a PKCS#12 file's RSA key)
  std::optional<ScanKeyFacts> publicKey;  // a public key alone (SubjectPublicKeyInfo, an envelope's)
  uint64_t derivationWork = 0;     // the key-derivation work granted to it from the budget, in work units
  std::optional<Error> error;      // failed and overBudget: why, explained
};

struct ScanTotals {
  size_t entries = 0;
  size_t opened = 0, unrecognised = 0, skipped = 0, failed = 0, overBudget = 0;
  size_t certificates = 0, expired = 0, expiring = 0, notYetValid = 0;
  size_t certificatesWithKey = 0, certificatesWithoutKey = 0;
  size_t issuersFound = 0, issuersNotInScan = 0, selfSigned = 0;
  size_t signaturesInvalid = 0, signaturesUnsupported = 0, signaturesNotChecked = 0, signaturesEmptyId = 0;
  size_t signaturesGivenId = 0;
  size_t privateKeys = 0, keysWithCertificate = 0, keysWithoutCertificate = 0, otherKeys = 0;
  size_t publicKeys = 0;
};

struct ScanFacts {
  std::vector<std::string> paths;  // as given
  bool recursive = false;
  bool all = false;                // --all: entries of no known kind are listed
  DateTime checkedAt;              // the time expiry is judged at: --at's, else the start of the scan, in UTC
  bool checkedAtGiven = false;
  int64_t expiringDays = 30;       // --expiring's, else the days within which a certificate is marked
  bool expiringGiven = false;
  size_t passwords = 0;            // how many -p were given
  std::optional<std::string> sm2Id;  // --sm2-id: the SM2 identifier tried after the default
  uint64_t derivationBudget = 0;   // work units (--kdf-budget's seconds · 10^9)
  uint64_t derivationGranted = 0;  // ... granted to the files
  size_t foldersNotEntered = 0;    // without --recursive
  size_t pathsNotWalked = 0;       // paths given that do not exist or cannot be read (status 1)
  std::vector<ScanEntry> entries;  // in walk order
  ScanTotals totals;
};
