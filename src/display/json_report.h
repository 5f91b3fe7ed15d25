// The findings of a command as one JSON document (docs/json.md). Every name
// and type written here is part of a published format: add, never rename.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "facts/findings.h"
#include "text/json.h"

// The whole document, ending in a line feed.
std::string renderJson(const Findings& findings);

// The stable identifier of an error kind ("malformed-certificate").
std::string_view errorCode(ErrorKind kind);

// The sections, for documents of other commands that hold the same facts.
void writeCertificateJson(JsonWriter& json, const CertificateFacts& certificate);
void writePublicKeyJson(JsonWriter& json, const PublicKeyFacts& key);
void writeErrorJson(JsonWriter& json, const Error& error);
// The `kind` code of an input ("sm2-container", "public-key").
std::string_view materialCode(MaterialKind kind);

// scan's JSON Lines: a one-line document for each entry listed, then one for
// the summary (or the error of a run refused before it walked).
std::string renderScanJsonLines(const Findings& findings);
