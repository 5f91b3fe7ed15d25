// OpenSSL set-up: no configuration file, no environment.
#pragma once

// Initialises libcrypto without loading any configuration. Idempotent; every
// platform unit calls it before its first OpenSSL call.
void initCrypto();
