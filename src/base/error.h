// Error values that travel up through the loaders; each layer adds its words.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

// What kind of failure an error is, for callers that act on it (scripts read
// it as the JSON "code"); the message says the rest. Readers set the kinds
// they know; a fault in an input's bytes is `malformed` until the loader of
// that format names the format (`Error::within`).
enum class ErrorKind : uint8_t {
  malformed,             // the bytes break the format being read
  malformedCertificate,  // ... an X.509 certificate
  malformedContainer,    // ... a .sm2 container
  malformedKey,          // ... a private key file (PKCS#8, SEC 1, encrypted PKCS#8)
  malformedPkcs12,       // ... a PKCS#12 file
  malformedPublicKey,    // ... a public key (SubjectPublicKeyInfo, hex point)
  malformedEnvelope,     // ... a GM/T 0009 enveloped key
  fileUnreadable,        // the file could not be opened or read
  decryptionFailed,      // a wrong password or damaged ciphertext: the two look alike
  wrongPassword,         // a password that a MAC says is wrong
  wrongKeyType,          // a key of another algorithm or curve than the command takes
  keyMismatch,           // two keys that must be one pair are not
  limitExceeded,         // the input asks for more work or memory than allowed
  unsupported,           // a well-formed input using an algorithm the program lacks
  missingOption,         // a required option was not given
  invalidArgument,       // an option's value is not acceptable
  verificationFailed,    // a signature does not verify
  notFound,              // what was looked for is not in the input
  unrecognised,          // no reader takes the file
  internal,              // a libcrypto call failed for a reason of its own
  outOfMemory,
  // Requests and bundles (keys/pkcs10, keys/pkcs7).
  malformedRequest,      // ... a PKCS#10 certification request
  malformedBundle,       // ... a PKCS#7 or GM/T 0010 certificate bundle
};

// Why a file could not be read, where the reading knows it.
enum class FileFault : uint8_t {
  none,
  notFound,      // no such file (or folder on its path)
  isDirectory,   // a folder, not a file
  noPermission,  // not allowed to read it
  tooLarge,      // over the input limit
  other,
};

struct Error {
  std::string message;  // every layer's words, the reader's last
  ErrorKind kind = ErrorKind::malformed;
  // What the newer commands say first, in Chinese: what happened and what to
  // do (commands/error_texts.h); the message follows it as the detail. Empty
  // where the message alone is the report (the 1.0 commands, and errors whose
  // words need none).
  std::string summary = {};
  FileFault fileFault = FileFault::none;  // with kind fileUnreadable or limitExceeded: why, ...
  std::string path = {};                  // ... and which file

  // The same error, a plain `malformed` one named as a fault of `format`.
  Error within(ErrorKind format) && {
    if (kind == ErrorKind::malformed) kind = format;
    return std::move(*this);
  }
};

// The result of a function that can fail: a value, or the error. Discarding
// one is a compile error.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> e) : std::expected<T, Error>(std::move(e)) {}
};

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::malformed) {
  return std::unexpected(Error{std::move(message), kind});
}

inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// "prefix: cause" — the cause's message is kept whole after the prefix, and
// its kind, summary and file with it.
inline Error wrap(std::string_view prefix, const Error& cause) {
  Error e = cause;
  e.message = std::string(prefix) + ": " + cause.message;
  return e;
}

// A library call that fails for a fault of the library itself: not of the
// input and not for want of memory (that is std::bad_alloc). No caller can do
// anything about it, so it is thrown, and the command line reports it with
// the call.
struct InternalFailure {
  std::string call;  // "EC_POINT_mul"
};
