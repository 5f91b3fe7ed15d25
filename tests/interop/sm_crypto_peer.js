// The sm-crypto side of tests/interop/check_interop.py: one request a line
// on standard input (words separated by tabs), one JSON answer a line.
//
//   public-of D        {"point": the public key sm-crypto derives from scalar D}
//   generate           {"d": ..., "point": ...} of a key pair it makes
//   compress POINT     {"compressed": POINT in sm-crypto's compressed form}
//
// Usage: node sm_crypto_peer.js NODE_MODULES
// (SM2 signatures and ciphertexts in its raw layouts are requests to come.)
'use strict';
const path = require('path');
const readline = require('readline');
const { sm2 } = require(path.join(process.argv[2], 'sm-crypto'));

function answer(words) {
  switch (words[0]) {
    case 'public-of': return { point: sm2.getPublicKeyFromPrivateKey(words[1]) };
    case 'generate': {
      const pair = sm2.generateKeyPairHex();
      return { d: pair.privateKey, point: pair.publicKey };
    }
    case 'compress': return { compressed: sm2.compressPublicKeyHex(words[1]) };
    default: throw new Error('unknown request ' + words[0]);
  }
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  let out;
  try {
    out = answer(line.split('\t'));
  } catch (e) {
    out = { error: String(e && e.message ? e.message : e) };
  }
  process.stdout.write(JSON.stringify(out) + '\n');
});
