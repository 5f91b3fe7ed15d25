// Where the newer commands take a key from: a file of any kind the program
// reads (-f, recognised by its content) or a scalar typed in hex (-k).
#pragma once

#include "commands/commands.h"
#include "keys/key_material.h"

// The file named by -f, recognised and opened with -p (or the default
// password); errors as openKeyMaterial gives them.
Result<KeyMaterial> keyMaterialOfFile(const std::string& path, const Options& options);

// The private key of -k (an SM2 scalar in hex, as derive-pubkey takes it) or
// of the file named by -f. A file without a private key gives an error of
// kind wrongKeyType naming what it holds.
Result<ECPrivateKey> privateKeyOf(const Options& options);
