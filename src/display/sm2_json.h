// The SM2 commands' members of the JSON document (docs/json.md): sm2Sign,
// sm2Verify, sm2Encrypt, sm2Decrypt, sm2Convert, sm2Digest.
#pragma once

#include "facts/findings.h"
#include "text/json.h"

// The member of the SM2 command whose facts the findings hold, if any.
void writeSm2Json(JsonWriter& json, const Findings& findings);
