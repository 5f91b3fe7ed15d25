// The SM2 key that the command tests use: a key made by `openssl genpkey
// -algorithm EC -pkeyopt ec_paramgen_curve:SM2`, with the point and the PEM
// block that `openssl pkey -pubout` gives for it.
#pragma once

#include <string>

namespace known {

inline const std::string kD = "7F8C2DBF3FFB3C9941A229206B032F8E3D24515532A3718CC60B25A59B5D7CB8";
inline const std::string kPoint =
    "04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD7768FBB777F1F10BE21C04CC408308188EB2E"
    "291C6C3B67A87D7CA0884B545180F12D6B6AB4F4";
inline const std::string kPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoEcz1UBgi0DQgAE0JqMDDDrmdzshJHXUnUt8ZBjcwv5\n"
    "jyAI/Nd2j7t3fx8QviHATMQIMIGI6y4pHGw7Z6h9fKCIS1RRgPEta2q09A==\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace known
