// The command handlers. Each takes the option values and returns what it
// found (facts/findings.h); the command line renders that as the command's
// text or as JSON, and the status is 1 exactly when the findings end in an
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facts/findings.h"

// The option values, as given or defaulted.
struct Options {
  // The four options of every command.
  std::string filePath;
  std::string password;        // the build's default password unless -p was given
  bool passwordGiven = false;  // -p was given (an empty one included)
  std::string keyHex;
  std::string outputFormat = "hex";
  // Options that only the newer commands read.
  std::optional<std::string> issuerPath;  // --issuer
  std::optional<std::string> certPath;    // --cert
  std::optional<std::string> sm2Id;       // --sm2-id ("" is the empty identifier)
  std::optional<std::string> keyPath;     // --key of show and export: a key file
  std::optional<std::string> certPass;    // --cert-pass: --cert's password, when it is not -p
  std::optional<std::string> issuerPass;  // --issuer-pass: --issuer's password, when it is not -p
  std::optional<std::string> to;          // --to
  std::optional<std::string> outPass;     // --out-pass
  std::optional<std::string> scheme;      // --scheme
  std::optional<std::string> iter;        // --iter
  std::optional<std::string> index;       // --index: which of a file's private keys (1 for the first)
  std::optional<std::string> name;        // --name of export: the friendly name of a PFX's key
  std::optional<std::string> at;          // --at of cert-verify: the time of the check, as typed
  bool signaturesOnly = false;            // --signatures-only of cert-verify: the verdict of the signatures alone
  // keygen and csr.
  std::optional<std::string> curve;       // --curve of keygen: sm2, p256 or p384
  std::optional<std::string> subject;     // --subject of csr, as typed
  std::optional<std::string> san;         // --san of csr: the subject alternative names, as typed
  bool der = false;                       // --der of csr: the request as DER, not PEM
  // The SM2 commands' options (sm2-sign, sm2-verify, sm2-encrypt, sm2-decrypt, sm2-convert, sm2-digest).
  std::optional<std::string> pubPath;      // --pub: a file holding the public key
  std::optional<std::string> inPath;       // --in: the data, read as a stream
  std::optional<std::string> dataText;     // --data: the data as its UTF-8 bytes
  std::optional<std::string> dataHex;      // --data-hex
  std::optional<std::string> digestHex;    // --digest: e given
  std::optional<std::string> sigValue;     // --sig: VALUE or @FILE
  std::optional<std::string> cipherValue;  // --cipher: VALUE or @FILE
  std::optional<std::string> sigForm;      // --sig-form of sm2-sign: der or rs
  std::optional<std::string> layout;       // --layout of sm2-encrypt and sm2-decrypt
  std::optional<std::string> from;         // --from of sm2-convert
  bool noPrefix = false;                   // --no-prefix: C1 without its 04
  bool raw = false;                        // --raw: the result's bytes alone

  // scan's options (and --at, above: the time expiry is judged at).
  std::vector<std::string> paths;         // the PATH operands, in order
  std::vector<std::string> passwords;     // every -p, in order: each is tried (the only option kept every time it is given)
  bool recursive = false;                 // --recursive: the folders below the folders given too
  bool all = false;                       // --all: files of no known kind listed too
  std::optional<std::string> expiring;    // --expiring DAYS, as typed
  std::optional<std::string> kdfBudget;   // --kdf-budget SECONDS, as typed
};

Findings cmdSM2Info(const Options& options);
Findings cmdSM2PubKey(const Options& options);
Findings cmdSM2PrivKey(const Options& options);
Findings cmdCertPubKey(const Options& options);
Findings cmdKeyPrivKey(const Options& options);
Findings cmdDerivePubKey(const Options& options);
Findings cmdKeyMatch(const Options& options);
Findings cmdCertInfo(const Options& options);
Findings cmdCertVerify(const Options& options);
Findings cmdPfxInfo(const Options& options);
Findings cmdShow(const Options& options);
Findings cmdExport(const Options& options);
Findings cmdKeygen(const Options& options);
Findings cmdCsr(const Options& options);
Findings cmdSm2Sign(const Options& options);
Findings cmdSm2Verify(const Options& options);
Findings cmdSm2Encrypt(const Options& options);
Findings cmdSm2Decrypt(const Options& options);
Findings cmdSm2Convert(const Options& options);
Findings cmdSm2Digest(const Options& options);
Findings cmdScan(const Options& options);

// export's default iteration count of PBKDF2 and the PKCS#12 MAC: what
// OWASP asks of PBKDF2-HMAC-SHA256 (2023), well inside what tavrik reads.
inline constexpr uint64_t kDefaultExportIterations = 600'000;

// The refusal of export's text output when it would write binary bytes (DER,
// PKCS#12) to a terminal; nullopt for the other forms. The command line asks
// before the handler runs, only when standard output is a terminal and the
// output is not -o json (which writes no bytes of the key).
std::optional<Error> exportBinaryOutput(const Options& options);
// The same refusals of keygen (its --to, as export's) and csr (--der).
std::optional<Error> keygenBinaryOutput(const Options& options);
std::optional<Error> csrBinaryOutput(const Options& options);

// The SM2 commands' refusal of --raw (the result's bytes) on a terminal;
// nullopt without --raw. Asked, like exportBinaryOutput, before the handler.
std::optional<Error> sm2RawOutput(const Options& options);
// Whether an SM2 command's output is data (--raw): a failure then writes
// nothing to standard output.
bool sm2RawOutputIsData(const Options& options);

// The findings of a PKCS#12 file: `f` with the file's facts added.
Findings pfxFindings(Findings f, Pkcs12File file);

// Findings that end at `error`: the command failed with these words.
Findings failed(Findings findings, Error error);
// The error of a missing required option, with the command's own words.
Error missingOption(std::string words);
// Empty findings, with the -f path when one was given.
Findings findingsOfFile(const Options& options);

// The same for a command that takes its key as -k or -f: a key typed in hex
// is the input (keyFromHex) and no file is named.
Findings findingsOfKeyInput(const Options& options);
