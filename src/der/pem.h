// PEM text (RFC 7468): encoding and finding well-formed blocks; and the one
// place that tells how a file holds its DER (a PEM block, base64 text, or the
// bytes themselves).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"

// "-----BEGIN label-----", base64 in lines of 64, "-----END label-----",
// each line ending in a line feed.
std::string pemEncode(std::string_view label, Bytes der);

// An RFC 1421 encapsulated header line of a block ("Proc-Type: 4,ENCRYPTED"):
// the name before the first colon, the value after it with blanks and tabs
// trimmed from both ends.
struct PemHeader {
  std::string name;
  std::string value;
};

struct PemBlock {
  std::string label;
  SecureBytes body;  // decoded; a key's PEM body is a secret
  std::vector<PemHeader> headers;  // the header lines between BEGIN and the body, in order
};

// The decoded body of the first well-formed PEM block in `content`, of any
// label; nullopt when there is none.
std::optional<SecureBytes> firstPemBlock(Bytes content);

// The well-formed PEM blocks of `content` in order, by the same search rules:
// at most `limit` of them; `more` says that the content holds another after
// the last one returned.
struct PemBlocks {
  std::vector<PemBlock> blocks;
  bool more = false;
};
PemBlocks pemBlocks(Bytes content, size_t limit);

// How a file holds its DER.
enum class FileForm { pem, base64, der };

struct DecodedFile {
  SecureBytes der;
  FileForm form = FileForm::der;
  std::string label;  // the PEM block's label
};

// The file's text with its line feeds and carriage returns removed and
// Unicode white space trimmed from both ends, decoded as base64; nullopt
// when it is no base64 text.
std::optional<SecureBytes> base64TextOf(Bytes file);

// The first that applies: the body of the first well-formed PEM block; when
// `base64Text` is set, the file's text with its line feeds and carriage
// returns removed and Unicode white space trimmed from both ends, decoded as
// base64; the file's bytes unchanged.
DecodedFile decodeFile(SecureBytes file, bool base64Text);
