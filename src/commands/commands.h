// The command handlers. Each takes the option values, writes its output to
// `out` and returns the process exit status (0 or 1).
#pragma once

#include <string>

// The four option values, as given or defaulted (the password of the build,
// the output word "hex").
struct Options {
  std::string filePath;
  std::string password;
  std::string keyHex;
  std::string outputFormat;
};

int cmdSM2Info(const Options& options, std::string& out);
int cmdSM2PubKey(const Options& options, std::string& out);
int cmdSM2PrivKey(const Options& options, std::string& out);
int cmdCertPubKey(const Options& options, std::string& out);
int cmdKeyPrivKey(const Options& options, std::string& out);
int cmdDerivePubKey(const Options& options, std::string& out);
